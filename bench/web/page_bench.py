#!/usr/bin/python3
"""The web page's figures in headless Chromium, each beside an empty page
measured the same way: page_bench.py SITE EMPTY_PAGE [JSON_OUT].

- bytes: every response the page loads (and the service worker's
  script), gzipped (-9) as a server would send it;
- first full screen: navigation start to the end of the first frame of
  80x25 cells on the canvas, median of 9 fresh navigations;
- the same first full screen on a phone held upright (390x844 at 3x,
  the switches close up);
- a key: keydown to its changed cells drawn, and to the next animation
  frame (the frame that shows them), median over a 40-key script;
- the first key's tone: keydown to the tone's start, in Chromium and in
  Firefox ESR (with a PulseAudio null sink), the key the page's first
  input, and after the mouse has moved over the page (the first sign of a
  user, which makes the page's audio context);
- the whole site: every file of the site folder once, gzipped;
- Lighthouse's performance score, mobile and desktop, where the npm tools
  are in the build folder (tests/web/install-npm-tools)."""

import asyncio
import gzip
import json
import os
import statistics
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
from devtools import Browser, Server  # noqa: E402

SITE, EMPTY = sys.argv[1], sys.argv[2]
OUT = sys.argv[3] if len(sys.argv) > 3 else None
RUNS = 9
KEYS = [("ArrowUp", 38), ("PageUp", 33), ("F1", 112), ("Insert", 45), ("ArrowDown", 40),
        ("Delete", 46), ("PageDown", 34), ("Home", 36)] * 5

# For the page: when its keydown came and when the frame of that key was
# drawn and then shown.
PAGE_HOOKS = """(() => {
  addEventListener("keydown", () => { window.keyAt = performance.now(); window.changedAt = 0; window.frameAt = 0; }, {capture: true});
  const show = quorlPage.show;
  quorlPage.show = function () {
    show.apply(this, arguments);
    window.changedAt = performance.now();
    requestAnimationFrame(() => { window.frameAt = performance.now(); });
  };
})()"""
EMPTY_HOOKS = """addEventListener("keydown", () => { window.keyAt = performance.now(); window.changedAt = 0; window.frameAt = 0; },
                                 {capture: true})"""


def gzipped(folder, path):
    with open(os.path.join(folder, urllib.parse.unquote(path.lstrip("/")) or "index.html"), "rb") as file:
        return len(gzip.compress(file.read(), 9, mtime=0))


async def first_screen_on_phone(url):
    browser = await Browser().start(width=390, height=844, ratio=3, touch=True)
    try:
        starts = []
        for _ in range(RUNS):
            await browser.navigate(url)
            starts.append(await browser.evaluate("quorlPage.stats.firstFullScreen"))
        return statistics.median(starts)
    finally:
        await browser.close()


async def first_tone(url, engine, moved):
    """The first key's tone: from the keydown to the tone's start, median
    of 5 fresh browsers (Firefox with a PulseAudio null sink), the key a
    second after the first screen, as a hand's first key comes; where
    `moved`, the mouse moved over the page half a second before it."""
    if engine == "firefox":
        import bidi
        if not os.path.exists(bidi.FIREFOX):
            return None
        make = bidi.Browser
    else:
        make = Browser
    delays = []
    for _ in range(5):
        browser = await make().start()
        try:
            await browser.navigate(url)
            if moved:
                await asyncio.sleep(0.5)
                await browser.mouse_over(200, 200)
                await asyncio.sleep(0.5)
            else:
                await asyncio.sleep(1)
            await browser.evaluate("window.keyAt = 0; addEventListener('keydown', () => { if (!keyAt) keyAt = performance.now(); }, true)")
            await browser.key("x", "KeyX", 88, text="x")
            await browser.wait_for("quorlPage.tones.length > 0", 10)
            delays.append(await browser.evaluate("quorlPage.tones[0].requested - keyAt"))
        finally:
            await browser.close()
    return statistics.median(delays), min(delays), max(delays)


def lighthouse_performance(url, preset):
    tool = os.path.join(os.path.dirname(SITE), "npm", "node_modules", "lighthouse", "cli", "index.js")
    if not os.path.exists(tool):
        return None
    with tempfile.TemporaryDirectory(prefix="quorl-lighthouse-") as folder:
        report = os.path.join(folder, "report.json")
        command = ["node", tool, url, "--quiet", "--only-categories=performance", "--output=json",
                   "--output-path=" + report, "--chrome-path=" + os.environ.get("QUORL_CHROMIUM", "/usr/bin/chromium"),
                   "--chrome-flags=--headless --disable-gpu --no-first-run" + (" --no-sandbox" if os.geteuid() == 0 else "")]
        if preset == "desktop":
            command.append("--preset=desktop")
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=True)
        with open(report, encoding="utf-8") as file:
            return json.load(file)["categories"]["performance"]["score"]


async def measure(url, folder, ready, hooks):
    browser = await Browser().start(width=1300, height=900)
    try:
        starts = []
        for _ in range(RUNS):
            await browser.navigate(url, ready=ready)
            starts.append(await browser.evaluate(
                "typeof quorlPage == 'object' ? quorlPage.stats.firstFullScreen : window.firstFullScreen"))
        loaded = [params["response"]["url"] for method, params in browser.events
                  if method == "Network.responseReceived" and params["response"]["url"].startswith("http")]
        paths = {urllib.parse.urlparse(u).path for u in loaded}
        # The service worker's script, which the browser fetches for the worker.
        if os.path.exists(os.path.join(folder, "sw.js")):
            paths.add("/sw.js")
        # (A path the server has not, as the empty page's favicon.ico, was a 404.)
        paths = sorted(p for p in paths if os.path.exists(os.path.join(folder, urllib.parse.unquote(p.lstrip("/")) or "index.html")))
        await browser.evaluate(hooks)
        changed, framed = [], []
        for key, vk in KEYS:
            await browser.key(key, key, vk)
            await browser.wait_for("window.changedAt > 0 && window.frameAt > 0")
            changed.append(await browser.evaluate("window.changedAt - window.keyAt"))
            framed.append(await browser.evaluate("window.frameAt - window.keyAt"))
        return {
            "files": {p: gzipped(folder, p) for p in paths},
            "first_full_screen_ms": statistics.median(starts),
            "key_to_cells_ms": statistics.median(changed),
            "key_to_frame_ms": statistics.median(framed),
        }
    finally:
        await browser.close()


async def main():
    page_server, empty_server = Server(SITE), Server(os.path.dirname(EMPTY))
    try:
        page = await measure(page_server.url + "index.html", SITE,
                             "typeof quorlPage == 'object' && quorlPage.stats.frames > 0", PAGE_HOOKS)
        empty = await measure(empty_server.url + os.path.basename(EMPTY), os.path.dirname(EMPTY),
                              "window.firstFullScreen > 0", EMPTY_HOOKS)
        page["phone_first_full_screen_ms"] = await first_screen_on_phone(page_server.url + "index.html")
        page["first_tone_ms"] = {engine: await first_tone(page_server.url + "index.html", engine, False)
                                 for engine in ("chromium", "firefox")}
        page["first_tone_after_move_ms"] = {engine: await first_tone(page_server.url + "index.html", engine, True)
                                            for engine in ("chromium", "firefox")}
        page["lighthouse_performance"] = {preset: lighthouse_performance(page_server.url + "index.html", preset)
                                          for preset in ("mobile", "desktop")}
    finally:
        page_server.stop()
        empty_server.stop()
    page["bytes_gzipped"] = sum(page["files"].values())
    page["site_gzipped"] = {name: gzipped(SITE, name) for name in sorted(os.listdir(SITE))}
    empty["bytes_gzipped"] = sum(empty["files"].values())
    rows = [("what the page loads, gzipped", "%d B (%s)" % (page["bytes_gzipped"], ", ".join(
                 "%s %d" % (p.lstrip("/"), n) for p, n in page["files"].items())), "%d B" % empty["bytes_gzipped"], "<= 40 KB"),
            ("the whole site, each file once, gzipped", "%d B (%s)" % (sum(page["site_gzipped"].values()), ", ".join(
                 "%s %d" % item for item in page["site_gzipped"].items())), "", "<= 40,960 B"),
            ("navigation to the first full screen, median of %d" % RUNS, "%.1f ms" % page["first_full_screen_ms"],
             "%.1f ms" % empty["first_full_screen_ms"], "<= 100 ms"),
            ("the same, upright on a 390x844 phone at 3x", "%.1f ms" % page["phone_first_full_screen_ms"], "", "<= 100 ms"),
            ("first key to its tone, median of 5 (range), Chromium / Firefox", " / ".join(
                "%.0f ms (%.0f to %.0f)" % page["first_tone_ms"][e] if page["first_tone_ms"][e] else "-"
                for e in ("chromium", "firefox")), "", ""),
            ("the same, the mouse moved over the page first", " / ".join(
                "%.0f ms (%.0f to %.0f)" % page["first_tone_after_move_ms"][e] if page["first_tone_after_move_ms"][e] else "-"
                for e in ("chromium", "firefox")), "", ""),
            ("Lighthouse performance, mobile / desktop", " / ".join(
                "%s" % page["lighthouse_performance"][p] for p in ("mobile", "desktop")), "", "1.00"),
            ("key to its changed cells, median", "%.2f ms" % page["key_to_cells_ms"], "%.2f ms" % empty["key_to_cells_ms"], ""),
            ("key to the next painted frame, median", "%.1f ms" % page["key_to_frame_ms"],
             "%.1f ms" % empty["key_to_frame_ms"], "")]
    print("| figure | the page | empty page | target |\n| --- | --- | --- | --- |")
    for row in rows:
        print("| %s | %s | %s | %s |" % row)
    if OUT:
        with open(OUT, "w") as file:
            json.dump({"page": page, "empty": empty}, file, indent=2)


asyncio.run(main())
