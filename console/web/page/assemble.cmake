# Puts the web page together after the link (cmake -P): the page's files
# into the site folder, the service worker named after a hash of them, and
# the single-file page with the script, .wasm and all, inside the HTML.
set(FILES index.html quorl-switches.js quorl-switches.wasm manifest.webmanifest icon.svg icon.png)
foreach(name index.html manifest.webmanifest icon.svg)
  configure_file(${PAGE_DIR}/${name} ${SITE_DIR}/${name} COPYONLY)
endforeach()

set(CONTENT "")
set(LISTED "")
foreach(name ${FILES})
  file(SHA256 ${SITE_DIR}/${name} hash)
  string(APPEND CONTENT "${hash}")
  list(APPEND LISTED "\"${name}\"")
endforeach()
string(SHA256 CONTENT_HASH "${CONTENT}")
string(SUBSTRING "${CONTENT_HASH}" 0 12 CONTENT_HASH)
set(QUORL_WEB_VERSION "${VERSION}-${CONTENT_HASH}")
list(JOIN LISTED ", " QUORL_WEB_FILES)
configure_file(${PAGE_DIR}/sw.js.in ${SITE_DIR}/sw.js @ONLY)

# The single page has no manifest, icon file or service worker: none can
# load from file://.
file(READ ${PAGE_DIR}/index.html PAGE)
file(READ ${SINGLE_SCRIPT} SCRIPT)
string(REGEX REPLACE "[^\n]*<!--online-only-->\n" "" PAGE "${PAGE}")
string(REPLACE "</script" "<\\/script" SCRIPT "${SCRIPT}")
string(FIND "${PAGE}" "<script src=\"quorl-switches.js\"></script>" AT)
if(AT LESS 0)
  message(FATAL_ERROR "index.html does not load quorl-switches.js")
endif()
string(SUBSTRING "${PAGE}" 0 ${AT} BEFORE)
math(EXPR AFTER_AT "${AT} + 41")
string(SUBSTRING "${PAGE}" ${AFTER_AT} -1 AFTER)
file(WRITE ${SINGLE_PAGE} "${BEFORE}<script>${SCRIPT}</script>${AFTER}")
