# One place for the warning flags every target of the project gets.
function(quorl_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                         -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast)
  if(QUORL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
