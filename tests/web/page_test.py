#!/usr/bin/python3
"""The web page in a headless browser: page_test.py SITE SINGLE_PAGE GOLDEN CASE [ENGINE].

ENGINE is chromium (the default, over DevTools) or firefox (over WebDriver
BiDi); a check that one engine cannot make is made in the other only.

SITE is the built site folder, SINGLE_PAGE the one-file page, GOLDEN the
folder of golden screens and sheets. Each CASE runs in a browser of its
own; the exit status is 0 when every check held."""

import asyncio
import json
import os
import re
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Server  # noqa: E402

SITE, SINGLE_PAGE, GOLDEN = (sys.argv + ["", "", ""])[1:4]
ENGINE = (sys.argv + [""] * 6)[5] or "chromium"
if ENGINE == "firefox":
    from bidi import Browser  # noqa: E402
else:
    from devtools import Browser  # noqa: E402
CHROMIUM = ENGINE == "chromium"
VGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]

# Key name, DOM code, Windows virtual key.
KEYS = {
    "ArrowUp": ("ArrowUp", 38), "ArrowDown": ("ArrowDown", 40), "ArrowLeft": ("ArrowLeft", 37),
    "ArrowRight": ("ArrowRight", 39), "Home": ("Home", 36), "PageUp": ("PageUp", 33),
    "PageDown": ("PageDown", 34), "Insert": ("Insert", 45), "Delete": ("Delete", 46), "F1": ("F1", 112),
    "Escape": ("Escape", 27), "Backspace": ("Backspace", 8), "F2": ("F2", 113),
}

failures = []
ALT, CTRL = 1, 2  # DevTools' modifier bits


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


async def press(browser, name):
    if name in KEYS:
        code, vk = KEYS[name]
        await browser.key(name, code, vk)
    else:
        await browser.key(name, "Key" + name.upper() if name.isalpha() else "", ord(name.upper()), text=name)


def golden_screen():
    with open(os.path.join(GOLDEN, "startup.screen"), encoding="utf-8") as file:
        rows = file.read().split("\n")[:25]
    with open(os.path.join(GOLDEN, "startup_colour.colors"), encoding="utf-8") as file:
        lines = file.read().split("\n")
    border = int(lines[0].split()[1])
    colours = [line.split() for line in lines[1:26]]
    return rows, colours, border


def cell_text(cells, row, first, last):
    return "".join(chr(cells[(row - 1) * 80 + column - 1] & 0xFFFF) for column in range(first, last + 1))


async def reloaded_by(browser, action):
    """Runs `action`, which makes the page load again, and waits for the
    new page's first frame."""
    await browser.evaluate("window.quorlOldPage = true")
    await browser.evaluate(action)
    await browser.wait_for("typeof quorlOldPage == 'undefined' && typeof quorlPage == 'object' && quorlPage.stats.frames > 0")


async def settle(browser):
    """Until the program has taken every input and drawn its frame."""
    await browser.wait_for("quorlPage.inputsWaiting() == 0")
    await browser.evaluate("new Promise(r => requestAnimationFrame(() => setTimeout(r, 0)))")


def compare_with_golden(cells, border, what):
    rows, colours, golden_border = golden_screen()
    check(border == golden_border, what + ": border %d, golden %d" % (border, golden_border))
    for row in range(1, 26):
        text = cell_text(cells, row, 1, 80)
        check(text == rows[row - 1].ljust(80), what + ": row %d is %r" % (row, text))
        fg = "".join("%X" % ((cells[(row - 1) * 80 + c] >> 16) & 15) for c in range(80))
        bg = "".join("%X" % ((cells[(row - 1) * 80 + c] >> 20) & 15) for c in range(80))
        check([fg, bg] == colours[row - 1], what + ": colours of row %d" % row)


# Per cell of the canvas, every exact colour its pixels show, as 0xRRGGBB.
CELL_COLOURS = """(rgba, width, height) => {
  const g = quorlPage.geometry(), s = g.strips[0], x0 = g.left + s.x, y0 = g.top + s.y, w = s.size, h = 2 * s.size;
  const cells = [];
  for (let row = 0; row < 25; ++row) for (let column = 0; column < 80; ++column) {
    const seen = new Set();
    for (let y = 0; y < h; ++y) for (let x = 0; x < w; ++x) {
      const at = ((y0 + row * h + y) * width + x0 + column * w + x) * 4;
      seen.add((rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]);
    }
    cells.push(Array.from(seen));
  }
  const corner = (rgba[0] << 16) | (rgba[1] << 8) | rgba[2];
  return {cells, corner, x0, y0};
}"""


# In the page: the box of cell (row, column) in device pixels of the
# capture, or null where no strip shows it.
CELL_BOX = """(g, row, column) => {
  for (const s of g.strips) if (row >= s.first && row <= s.last && column >= s.from && column <= s.to)
    return [g.left + s.x + (column - s.from) * s.size, g.top + s.y + (row - s.first) * 2 * s.size, s.size, 2 * s.size];
  return null; }"""

def packed(index):
    red, green, blue = VGA[index]
    return (red << 16) | (green << 8) | blue


async def case_startup():
    browser = await Browser().start(width=1300, height=900)
    try:
        await browser.navigate(server.url + "index.html")
        cells, border = await browser.evaluate("quorlPage.cells()"), await browser.evaluate("quorlPage.border()")
        compare_with_golden(cells, border, "start-up model")
        shown = await browser.screenshot(CELL_COLOURS)
        check(shown["corner"] == packed(1), "the margin shows the blue border: %06X" % shown["corner"])
        check(shown["x0"] > 0, "the screen is centred with a margin")
        wrong = []
        for index, colours in enumerate(shown["cells"]):
            glyph, fg, bg = cells[index] & 0xFFFF, (cells[index] >> 16) & 15, (cells[index] >> 20) & 15
            full = glyph == 0x2588
            if (not full and packed(bg) not in colours) or (glyph not in (0x20, 0) and packed(fg) not in colours):
                wrong.append((index // 80 + 1, index % 80 + 1, chr(glyph), ["%06X" % c for c in colours][:4]))
        check(not wrong, "every cell shows its exact colours on screen: %s" % wrong[:5])
        # In a wide, low window and a narrow, high one, all 25 rows show,
        # centred both ways.
        for width, height in ((1800, 620), (900, 1200)):
            g = await metrics(browser, width, height, 1, mobile=False)
            whole = g["strips"][0]
            right = g["backing"][0] - (whole["x"] + 80 * whole["size"])
            bottom = g["backing"][1] - (whole["y"] + 50 * whole["size"])
            check(not g["closeUp"] and whole["x"] >= 0 and right >= 0 and abs(whole["x"] - right) <= 1 and whole["y"] >= 0
                  and bottom >= 0 and abs(whole["y"] - bottom) <= 1,
                  "%dx%d: the whole screen inside the window, centred: left %d right %d top %d bottom %d"
                  % (width, height, whole["x"], right, whole["y"], bottom))
            shown = await browser.screenshot(CELL_COLOURS)
            wrong = [index for index, colours in enumerate(shown["cells"])
                     if packed((cells[index] >> 20) & 15) not in colours and cells[index] & 0xFFFF != 0x2588]
            check(not wrong, "%dx%d: every row shows: %s" % (width, height, sorted({i // 80 + 1 for i in wrong})))
    finally:
        await browser.close()


# (key, readout value, mode word, jump digits) after the key.
KEY_SCRIPT = [
    ("ArrowUp", "  1 ", "Decimal", "32"), ("ArrowRight", "  2 ", "Decimal", "32"),
    ("ArrowLeft", "  1 ", "Decimal", "32"), ("ArrowDown", "  0 ", "Decimal", "32"),
    ("ArrowDown", "255 ", "Decimal", "32"), ("Home", "  0 ", "Decimal", "32"),
    ("PageUp", " 32 ", "Decimal", "32"), ("PageDown", "  0 ", "Decimal", "32"),
    ("Insert", "  0 ", "Decimal", "64"), ("PageUp", " 64 ", "Decimal", "64"),
    ("Delete", " 64 ", "Decimal", "32"), ("Delete", " 64 ", "Decimal", "16"),
    ("PageDown", " 48 ", "Decimal", "16"), ("F1", "30   ", "  Hex  ", "16"),
    ("+", " 48 ", "Decimal", "16"), ("x", " 48 ", "Decimal", "16"), ("Backspace", " 48 ", "Decimal", "16"),
    ("F2", " 48 ", "Decimal", "16"),
]


# What the live region says after the first of these keys in KEY_SCRIPT
# (the words of the last change).
SPOKEN = {
    "Insert": "PgUp and PgDn jump by 64.", "Delete": "PgUp and PgDn jump by 32.",
    "PageDown": "Node address 0, hexadecimal 0. Switches ON: 1, 2, 3, 4, 5, 6, 7, 8. OFF: none.",
    "F1": "The address shows in hexadecimal.", "+": "The address shows in decimal.",
}


async def case_keys():
    browser = await Browser().start()
    try:
        await browser.navigate(server.url + "index.html")
        await browser.evaluate("window.seen = []; addEventListener('keydown', e => seen.push([e.key, e.defaultPrevented]))")
        spoken = dict(SPOKEN)
        for key, value, mode, jump in KEY_SCRIPT:
            await press(browser, key)
            await settle(browser)
            cells = await browser.evaluate("quorlPage.cells()")
            shown = (cell_text(cells, 20, 50, 49 + len(value)), cell_text(cells, 20, 39, 45), cell_text(cells, 24, 31, 32),
                     cell_text(cells, 25, 31, 32))
            check(shown == (value, mode, jump, jump), "after %s: %r" % (key, shown))
            words = await browser.evaluate("document.getElementById('readout').textContent")
            if key in spoken:
                check(words == spoken.pop(key), "after %s the live region says %r" % (key, words))
        sheet = await browser.evaluate("document.getElementById('sheet').textContent")
        check("Node address 48, hexadecimal 30" in sheet, "the sheet follows the address")
        tones = await browser.wait_for("quorlPage.tones.length >= 3 && quorlPage.tones.length", 5)
        check(tones == 3, "x, Backspace and F2 beep, nothing else: %d tones" % tones)
        seen = dict(await browser.evaluate("seen"))
        for key in ("F1", "Home", "PageDown", "Backspace", "ArrowUp"):
            check(seen.get(key) is True, "the browser does not act on %s" % key)
        # Keys of two code points (a lam-alef, an e with a combining accent)
        # are keys the PC has not: they beep (sent as the page's own events:
        # DevTools empties a key of more than one code point). Alt+Tab
        # reaches the program and beeps too.
        for text in ("\u0644\u0627", "e\u0301"):
            await browser.evaluate("dispatchEvent(new KeyboardEvent('keydown', {key: %s, bubbles: true}))" % json.dumps(text))
        await browser.key("Tab", "Tab", 9, modifiers=ALT)
        tones = await browser.wait_for("quorlPage.tones.length >= 6 && quorlPage.tones.length", 5)
        check(tones == 6, "two-code-point keys and Alt+Tab beep: %d tones in all" % tones)
        # Enter and Space on a focused button press it, once each. (Keys
        # sent over BiDi press no button in Firefox, not even on a page of
        # one plain button: the driver's limit, so Chromium alone checks.)
        await browser.evaluate("document.querySelector('#keys button[data-key=ArrowUp]').focus()")
        before = int(readout(await browser.evaluate("quorlPage.cells()")))
        for key in ("Enter", " "):
            if key == "Enter":
                await browser.key("Enter", "Enter", 13, text="\r")
            else:
                await browser.key(" ", "Space", 32, text=" ")
            await settle(browser)
        after = int(readout(await browser.evaluate("quorlPage.cells()")))
        check(after == before + 2 or not CHROMIUM, "Enter and Space on the Up button: %d, then %d" % (before, after))
        # Ctrl+[ is Esc on the PC: it ends the program.
        await browser.key("[", "BracketLeft", 219, modifiers=CTRL)
        check(await browser.wait_for("quorlPage.over()", 5), "Ctrl+[ ends the program")
    finally:
        await browser.close()


# Frequency and length of the page's square wave rendered offline at 48 kHz.
OFFLINE_TONE = """(async () => {
  const rate = 48000, context = new OfflineAudioContext(1, rate * 0.3, rate);
  quorlPage.squareWave(context, context.destination, %d, %f, 0.05);
  const samples = (await context.startRendering()).getChannelData(0);
  let first = -1, last = -1, rises = [];
  for (let i = 0; i < samples.length; ++i) if (samples[i] !== 0) { if (first < 0) first = i; last = i; }
  for (let i = first + 1; i <= last; ++i) if (samples[i - 1] < 0 && samples[i] >= 0) rises.push(i);
  return {start: first / rate, length: (last - first + 1) / rate,
          hertz: (rises.length - 1) * rate / (rises[rises.length - 1] - rises[0])};
})()"""


async def case_tones():
    browser = await Browser().start()
    try:
        # The first screen opens no sound device (it costs the main thread
        # tens of milliseconds); the first sign of a user, a pointer moving
        # over the page, does, before any key.
        await browser.navigate(server.url + "index.html")
        await asyncio.sleep(0.3)
        check(await browser.evaluate("quorlPage.stats.audioMade === undefined"), "no audio context for the first screen")
        await browser.mouse_over(200, 200)
        try:
            await browser.wait_for("quorlPage.stats.audioMade > 0", 5)
        except browser.Error:
            pass
        check(await browser.evaluate("quorlPage.stats.audioMade > 0 && quorlPage.inputsWaiting() === 0 && quorlPage.tones.length === 0"),
              "a pointer moving over the page makes the audio context, before any key")
        await browser.navigate(server.url + "index.html")
        burst = 40
        for _ in range(burst):
            await press(browser, "x")
        # The queue is full now; the page must still answer and paint.
        painted = await browser.evaluate("new Promise(r => requestAnimationFrame(() => r(true)))")
        check(painted is True and await browser.evaluate("quorlPage.tones.length") < burst,
              "the page paints while tones wait")
        await browser.wait_for("quorlPage.tones.length >= %d" % burst, 10)
        await press(browser, "Escape")
        await browser.wait_for("quorlPage.over()", 10)
        tones = await browser.evaluate("quorlPage.tones")
        ended = await browser.evaluate("quorlPage.stats.ended")
        check(len(tones) == burst, "%d keys, %d tones" % (burst, len(tones)))
        check(all(t["hertz"] == 125 and t["milliseconds"] == 110 for t in tones), "every tone 125 Hz for 110 ms")
        gaps = [b["at"] - a["at"] for a, b in zip(tones, tones[1:])]
        # Each starts when the last has ended (the audio clock's own times),
        # and none waits long for its turn (a loaded machine may delay one).
        in_turn = [round(g, 4) for g in gaps if not 0.110 - 1e-6 <= g < 0.4]
        check(not in_turn, "tones one after another, none bunched: %s" % in_turn)
        check(ended >= tones[-1]["requested"] + 110 - 2, "the exit waits for the last tone")
        # Sound that starts late (the browser still unlocking it) loses no
        # tone and bunches none: those asked for meanwhile play in turn.
        await browser.before_load("""(() => { const Real = AudioContext; window.AudioContext = function () {
            const context = new Real(); let running = false;
            Object.defineProperty(context, 'state', {get: () => running ? 'running' : 'suspended'});
            context.resume = () => new Promise(r => setTimeout(() => { running = true; r(); }, 400));
            return context; }; })()""")
        await browser.navigate(server.url + "index.html")
        for _ in range(3):
            await press(browser, "x")
        late = await browser.wait_for("quorlPage.tones.length >= 3 && quorlPage.tones", 5)
        played = [t["requested"] for t in late]
        check(len(late) == 3 and max(played) - min(played) < 50
              and all(abs(b["at"] - a["at"] - 0.110) < 1e-6 for a, b in zip(late, late[1:])),
              "tones asked for before sound runs play in turn: %s" % late)
        measured = await browser.evaluate(OFFLINE_TONE % (tones[0]["hertz"], tones[0]["milliseconds"] / 1000))
        check(abs(measured["hertz"] - 125) < 0.5 and abs(measured["length"] - 0.110) <= 1 / 48000
              and abs(measured["start"] - 0.05) <= 1 / 48000, "the rendered tone: %s" % measured)
    finally:
        await browser.close()


async def readout_after(browser, fragment):
    await browser.navigate(server.url + "index.html" + fragment)
    await settle(browser)
    cells = await browser.evaluate("quorlPage.cells()")
    return cell_text(cells, 20, 39, 45), cell_text(cells, 20, 50, 54), cell_text(cells, 11, 22, 58)


FRAGMENTS = [
    ("#2%0000", " 0 ", ["control character"]),
    ("#%00", " 0 ", ["control character"]),
    ("#7%0A", " 0 ", ["control character"]),
    ("#print=", " 0 ", ["#print=", "#print=1-16"]),
    ("#print=300", " 0 ", ["300", "too large"]),
    ("#--help", " 0 ", ["#print="]),
    ("#-x", " 0 ", ["#print="]),
    ("#2%7F", " 0 ", ["control character"]),
    ("#print=" + ",".join(["200"] * 33097), " 0 ", ["too long", "#print="]),
    ("#" + "9" * 4097, " 0 ", ["too long"]),
    ("#0x11", "11 ", None),
]


async def case_fragment():
    browser = await Browser().start()
    try:
        decimal = await readout_after(browser, "#200")
        check(decimal[:2] == ("Decimal", "200  "), "#200: %r" % (decimal,))
        for fragment in ("#0xC8", "#C8h"):
            hexadecimal = await readout_after(browser, fragment)
            check(hexadecimal[:2] == ("  Hex  ", "C8   "), "%s: %r" % (fragment, hexadecimal))
            check(hexadecimal[2] == decimal[2], "%s draws the knobs of 200" % fragment)
        zero = await readout_after(browser, "")
        check(zero[2] != decimal[2], "200's knobs differ from 0's")
        bad = await readout_after(browser, "#256")
        notice = await browser.evaluate("document.getElementById('notice').textContent")
        check(bad[1].startswith(" 0 ") and "256" in notice, "#256: %r, notice %r" % (bad, notice))
        # (fragment, address it starts at, words the notice must hold or None
        # for no notice)
        for fragment, start, notice_words in FRAGMENTS:
            shown = await readout_after(browser, fragment)
            notice = await browser.evaluate("document.getElementById('notice').textContent")
            check(shown[1].startswith(start), "%s starts at %r: %r" % (fragment, start, shown[1]))
            if notice_words is None:
                check(notice == "", "%s brings no notice: %r" % (fragment, notice))
            else:
                check(all(w in notice for w in notice_words) and "--" not in notice,
                      "%s: the notice %r says %s in the page's words" % (fragment, notice, notice_words))
        # A fragment of exactly 64 bytes keeps its last byte.
        long_list = "#print=" + "0," * 28 + "17"
        assert len(long_list) == 65
        await readout_after(browser, long_list)
        sheet = await browser.evaluate("document.getElementById('sheet').textContent")
        check(sheet.count("Node address 0,") == 28 and "Node address 17," in sheet, "a 64-byte fragment is read whole")
        await readout_after(browser, "#print%3D200")
        sheet = await browser.evaluate("document.getElementById('sheet').textContent")
        check("Node address 200," in sheet and sheet.count("Node address") == 1, "#print%3D200 is #print=200")
        await reloaded_by(browser, "location.hash = '#7'")
        await settle(browser)
        check(cell_text(await browser.evaluate("quorlPage.cells()"), 20, 50, 53) == "  7 ", "a new fragment starts again")
    finally:
        await browser.close()


# Whether rows and lines run without a seam at this pixel density: every
# pixel of the blank cells of row 20 left of the readout blue; the panel's
# top line (in the frame's colour, given first) unbroken from column 21 to
# 60, and across the rows, the frame's left line from row 9 to 14 (or where
# the view leaves the frame's sides out, switch 1's left side from row 11
# to 12, in the body's grey).
SEAMS = """(rgba, width, height) => {
  const g = quorlPage.geometry(), cellBox = %s;
  const at = (x, y) => { const i = (y * width + x) * 4; return (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]; };
  const white = %d, blue = %d, grey = 0xAAAAAA;
  let blank = true;
  const first = cellBox(g, 20, 19), last = cellBox(g, 20, 23);
  for (let y = first[1]; y < first[1] + first[3]; ++y)
    for (let x = first[0]; x < last[0] + last[2]; ++x) if (at(x, y) !== blue) blank = false;
  const row8 = cellBox(g, 8, 21), end8 = cellBox(g, 8, 60);
  let top = false;
  for (let y = row8[1]; y < row8[1] + row8[3]; ++y) {
    let whole = true; for (let x = row8[0]; x < end8[0] + end8[2]; ++x) if (at(x, y) !== white) whole = false;
    if (whole) top = true;
  }
  const side = cellBox(g, 10, 20) ? [20, 9, 14, white] : [22, 11, 12, grey];
  const upper = cellBox(g, side[1], side[0]), lower = cellBox(g, side[2], side[0]);
  let left = false;
  for (let x = upper[0]; x < upper[0] + upper[2]; ++x) {
    let whole = true; for (let y = upper[1]; y < lower[1] + lower[3]; ++y) if (at(x, y) !== side[3]) whole = false;
    if (whole) left = true;
  }
  return {blank, top, left, backing: g.backing[0] === Math.round(g.css[0] * g.ratio) && g.backing[1] === Math.round(g.css[1] * g.ratio)};
}"""

# How many separate strokes of its line colour each double-line cell shows,
# counted across its lines through the middle of the cell: the frame's
# left side (row 10, column 20, where the view shows it) and top (row 8,
# column 30), a switch body's left side (row 11, column 22) and top (row
# 10, column 23).
DOUBLES = """(rgba, width, height) => {
  const g = quorlPage.geometry(), cellBox = %s;
  const at = (x, y) => { const i = (y * width + x) * 4; return (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]; };
  // [strokes, pixels before the first, pixels after the last]
  const strokes = (row, column, colour, across) => {
    const box = cellBox(g, row, column);
    if (!box) return null;
    const size = across ? box[2] : box[3];
    let count = 0, inside = false, first = -1, last = -1;
    for (let i = 0; i < size; ++i) {
      const x = box[0] + (across ? i : Math.floor(box[2] / 2)), y = box[1] + (across ? Math.floor(box[3] / 2) : i);
      const on = at(x, y) === colour;
      if (on && !inside) ++count;
      if (on && first < 0) first = i;
      if (on) last = i;
      inside = on;
    }
    return [count, first, size - 1 - last];
  };
  return {frameSide: strokes(10, 20, %d, true), frameTop: strokes(8, 30, %d, false),
          bodySide: strokes(11, 22, %d, true), bodyTop: strokes(10, 23, %d, false), cell: g.strips.map(s => s.size)};
}""" % (CELL_BOX, 0x000000, 0x000000, 0xAAAAAA, 0xAAAAAA)


async def tap_cell(browser, row, column):
    """A tap in the middle of the cell, where the view shows it."""
    centre = await cell_centre(browser, row, column)
    if centre:
        await browser.touch(*centre)


async def tap_button(browser, key):
    box = await browser.evaluate("(() => { const b = document.querySelector('#keys button[data-key=%s]').getBoundingClientRect();"
                                 " return [b.left + b.width / 2, b.top + b.height / 2]; })()" % key)
    await browser.touch(box[0], box[1])


def readout(cells):
    return cell_text(cells, 20, 50, 53)


async def wait_readout(browser, value, timeout=10.0):
    """Until row 20 shows `value` at column 50 (a program still busy with
    beeps takes a while), then the value and the jump digits."""
    expression = ("(() => { const c = quorlPage.cells(); let t = ''; for (let i = 0; i < %d; ++i)"
                  " t += String.fromCodePoint(c[19 * 80 + 49 + i] & 0xffff); return t === %s; })()") % (len(value), json.dumps(value))
    try:
        await browser.wait_for(expression, timeout)
    except Exception:
        pass
    cells = await browser.evaluate("quorlPage.cells()")
    return readout(cells), cell_text(cells, 24, 31, 32)


async def metrics(browser, width, height, ratio, mobile=True):
    await browser.set_metrics(width, height, ratio, mobile)
    await browser.wait_for("(() => { const g = quorlPage.geometry(); return window.innerWidth === %d &&"
                           " g.backing[0] === Math.round(g.css[0] * devicePixelRatio) &&"
                           " g.backing[1] === Math.round(g.css[1] * devicePixelRatio); })()" % width)
    await browser.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
    return await browser.evaluate("quorlPage.geometry()")


# Phones held upright: CSS width, height, ratio.
UPRIGHT = [(390, 844, 3), (360, 740, 3)]

# (where, what, readout after): taps on the keys and on cells (row, column).
TAPS = [
    ("button", "ArrowUp", "  1 "), ("button", "PageUp", " 33 "), ("cell", (12, 58), "161 "),
    ("cell", (12, 23), "160 "), ("cell", (12, 48), "128 "), ("cell", (11, 38), "136 "),
    ("cell", (13, 25), "137 "), ("cell", (13, 26), "139 "), ("cell", (9, 60), " 11 "),
    ("cell", (14, 21), " 10 "), ("cell", (8, 33), " 10 "), ("cell", (15, 33), " 10 "),
    ("cell", (12, 20), " 10 "), ("cell", (20, 52), " 10 "), ("button", "Home", "  0 "),
]


async def case_touch():
    for width, height, ratio in UPRIGHT:
        browser = await Browser().start(width=width, height=height, ratio=ratio, touch=True)
        try:
            await browser.navigate(server.url + "index.html")
            g = await metrics(browser, width, height, ratio)
            check(g["closeUp"] and g["fontSize"] >= 12 and g["target"] >= 44,
                  "%dx%d upright: close up %s, text %.1f px, targets %.1f px wide" % (width, height, g["closeUp"], g["fontSize"], g["target"]))
            view = await browser.evaluate("[document.getElementById('view-name').textContent,"
                                          " document.getElementById('screen').getAttribute('aria-label')]")
            check(view[0] == "Switches up close" and "close up" in view[1], "the page names the view: %r" % view)
            cells = await browser.evaluate("quorlPage.cells()")
            seams = await browser.screenshot(SEAMS % (CELL_BOX, packed((cells[7 * 80 + 20] >> 16) & 15), packed(1)))
            check(seams["blank"] and seams["top"] and seams["left"] and seams["backing"],
                  "no seams at %dx close up: %s" % (ratio, seams))
            for kind, what, value in TAPS:
                if kind == "button":
                    await tap_button(browser, what)
                else:
                    await tap_cell(browser, *what)
                await settle(browser)
                shown = (readout(await browser.evaluate("quorlPage.cells()")),
                         cell_text(await browser.evaluate("quorlPage.cells()"), 24, 31, 32))
                check(shown == (value, "32"), "%dx%d: after a tap on %s %s: %r" % (width, height, kind, what, shown))
            check(await browser.evaluate("quorlPage.tones.length") == 0, "taps beep not")
            # A tap while beeps wait, with keys typed before and after it
            # (more than the buffer keeps), flips exactly its switch.
            for _ in range(40):
                await press(browser, "x")
            await tap_cell(browser, 12, 58)
            for _ in range(20):
                await press(browser, "x")
            shown = await wait_readout(browser, "128 ", 15)
            check(shown == ("128 ", "32"), "a tap while beeps wait flips switch 8 alone: %r" % (shown,))
            # The whole screen is one tap away, and back.
            await tap_button_id(browser, "view-change")
            g = await metrics(browser, width, height, ratio)
            view = await browser.evaluate("document.getElementById('view-name').textContent")
            check(not g["closeUp"] and g["strips"][0]["from"] == 1 and g["strips"][0]["x"] >= 0 and view == "Whole screen",
                  "the whole screen on request: %s, %r" % (g["closeUp"], view))
            await tap_button_id(browser, "view-change")
            check((await metrics(browser, width, height, ratio))["closeUp"], "and close up again")
        finally:
            await browser.close()

    browser = await Browser().start(width=390, height=844, ratio=3, touch=True)
    try:
        await browser.navigate(server.url + "index.html")
        # Held, a button repeats after half a second, ten a second; let go,
        # it stops.
        box = await button_centre(browser, "ArrowUp")
        await browser.touch_start(box[0], box[1])
        await asyncio.sleep(2.0)
        await browser.touch_end()
        presses = await browser.evaluate("quorlPage.presses.slice()")
        gaps = [b - a for a, b in zip(presses, presses[1:])]
        check(14 <= len(presses) <= 18 and 450 <= gaps[0] <= 800 and sorted(gaps[1:])[len(gaps[1:]) // 2] <= 130,
              "held 2 s, a button steps 16 times: %d, gaps %s" % (len(presses), [round(x) for x in gaps]))
        await asyncio.sleep(0.3)
        check(len(await browser.evaluate("quorlPage.presses")) == len(presses), "let go, it stops")
        # Dragged off, it stops too: a finger past each edge, where the
        # browser keeps the pointer captured and takes no pan from it (no
        # pointerleave or pointercancel comes), and the mouse, which no
        # button captures; a finger moved inside goes on.
        await browser.evaluate("document.querySelectorAll('#keys button').forEach(b => { b.style.touchAction = 'none';"
                               " b.addEventListener('pointerdown', e => { if (e.pointerType === 'touch') b.setPointerCapture(e.pointerId); }); })")
        edges = await browser.evaluate("(() => { const b = document.querySelector('#keys button[data-key=ArrowDown]')"
                                       ".getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; })()")
        middle = ((edges[0] + edges[2]) / 2, (edges[1] + edges[3]) / 2)
        moves = [("finger", (edges[0] - 2, middle[1]), False), ("finger", (edges[2] + 1, middle[1]), False),
                 ("finger", (middle[0], edges[1] - 2), False), ("finger", (middle[0], edges[3] + 1), False),
                 ("finger", (middle[0] + 3, middle[1] + 3), True), ("mouse", (middle[0], edges[1] - 30), False)]
        for by, to, repeats in moves:
            if by == "finger":
                await browser.touch_start(*middle)
            else:
                await browser.mouse_press(*middle)
            await asyncio.sleep(0.1)
            if by == "finger":
                await browser.touch_move(*to)
            else:
                await browser.mouse_move(*to)
            before = len(await browser.evaluate("quorlPage.presses"))
            await asyncio.sleep(0.8)
            after = len(await browser.evaluate("quorlPage.presses"))
            if by == "finger":
                await browser.touch_end()
            else:
                await browser.mouse_release(*to)
            check((after > before) == repeats, "a %s moved to %s of the button %s %s: %d, then %d presses"
                  % (by, [round(c) for c in to], [round(c) for c in edges], "repeats" if repeats else "stops", before, after))
        names = await browser.evaluate("Array.from(document.querySelectorAll('#keys button'), b => [b.tagName, b.getAttribute('aria-label'), b.tabIndex])")
        check(len(names) == 9 and all(n[0] == "BUTTON" and n[1] and n[2] == 0 for n in names), "nine named buttons: %s" % names)
        # Sideways: close up too, each switch's target at least 44 px wide.
        for width, height in ((844, 390), (740, 360)):
            g = await metrics(browser, width, height, 3)
            check(g["closeUp"] and g["target"] >= 44, "%dx%d sideways: close up, targets %.1f px wide" % (width, height, g["target"]))
            before = readout(await browser.evaluate("quorlPage.cells()"))
            await tap_cell(browser, 12, 23)
            await settle(browser)
            after = readout(await browser.evaluate("quorlPage.cells()"))
            check(int(after) == int(before) ^ 1, "sideways a tap flips switch 1: %r, then %r" % (before, after))
        # A window too low for the screen says so.
        await metrics(browser, 360, 120, 3)
        small = await browser.evaluate("getComputedStyle(document.getElementById('small')).display")
        check(small == "block", "a window 120 px high tells the user: %s" % small)
    finally:
        await browser.close()


# Phones and tablets held upright, as CSS width, height and pixel ratio;
# each is tried sideways too. Then windows with the browser's own bars.
PHONES = [
    ("iPhone SE", 320, 568, 2), ("iPhone SE 2", 375, 667, 2), ("iPhone 8 Plus", 414, 736, 3),
    ("iPhone X", 375, 812, 3), ("iPhone XR", 414, 896, 2), ("iPhone XS Max", 414, 896, 3),
    ("iPhone 13", 390, 844, 3), ("iPhone 15", 393, 852, 3), ("iPhone 14 Plus", 428, 926, 3),
    ("iPhone 15 Plus", 430, 932, 3), ("iPhone 16 Pro", 402, 874, 3), ("Galaxy S9", 360, 740, 4),
    ("Galaxy S21", 360, 800, 3), ("Galaxy S21 Ultra", 384, 854, 3.75), ("Galaxy A51", 412, 914, 2.625),
    ("Pixel 5", 393, 851, 2.75), ("Pixel 7", 412, 915, 2.625), ("Moto G4", 360, 640, 3),
    ("Galaxy Fold", 280, 653, 3), ("Surface Duo", 540, 720, 2.5), ("Pixel 3 XL", 411, 846, 3.5),
]
TABLETS = [
    ("Nexus 7", 600, 960, 2), ("iPad mini", 768, 1024, 2), ("iPad", 810, 1080, 2), ("iPad Air", 820, 1180, 2),
    ("iPad Pro 11", 834, 1194, 2), ("Galaxy Tab S7", 800, 1280, 2), ("iPad Pro 12.9", 1024, 1366, 2),
]
WITH_BARS = [
    ("iPhone SE, Safari", 320, 460, 2), ("iPhone SE 2, Safari", 375, 553, 2), ("iPhone 13, Safari", 390, 664, 3),
    ("Galaxy S21, Chrome", 360, 668, 3), ("Pixel 7, Chrome", 412, 839, 2.625),
    ("iPhone SE sideways, Safari", 568, 212, 2), ("iPhone 13 sideways, Safari", 844, 340, 3),
    ("Galaxy S9 sideways, Chrome", 740, 308, 4), ("iPad split view", 507, 1024, 2),
]


def sizes(upright):
    """The 56 sizes, upright or sideways, with the windows with bars."""
    found = []
    for name, width, height, ratio in PHONES + TABLETS:
        found.append((name, width, height, ratio) if upright else (name + " sideways", height, width, ratio))
    return found + [size for size in WITH_BARS if (size[1] < size[2]) == upright]


# What the view shows, read from the page: the geometry, the view bar's and
# the keys' boxes, and every cell that a user needs while stepping that no
# strip shows or that lies outside the canvas.
VIEW_FACTS = """(() => {
  const g = quorlPage.geometry(), box = (id) => { const b = document.getElementById(id).getBoundingClientRect();
    return [b.left, b.top, b.right, b.bottom]; };
  const cellBox = %s, missing = [];
  const wanted = [[9, 14, 21, 60], [20, 20, 24, 54], [24, 25, 19, 63]];
  for (const w of wanted) for (let row = w[0]; row <= w[1]; ++row) for (let column = w[2]; column <= w[3]; ++column) {
    const b = cellBox(g, row, column);
    if (!b || b[0] < g.left || b[1] < g.top || b[0] + b[2] > g.left + g.backing[0] || b[1] + b[3] > g.top + g.backing[1])
      missing.push([row, column]);
  }
  const buttons = Array.from(document.querySelectorAll('#keys button'), (b) => { const r = b.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom]; });
  return {g, bar: box('view'), barChange: box('view-change'), display: box('display'), keys: box('keys'), buttons,
          missing: missing.slice(0, 5), viewport: [innerWidth, innerHeight]};
})()""" % CELL_BOX


async def cell_centre(browser, row, column):
    box = await browser.evaluate("(%s)(quorlPage.geometry(), %d, %d)" % (CELL_BOX, row, column))
    if not box:
        return None
    ratio = await browser.evaluate("devicePixelRatio")
    return (box[0] + box[2] / 2) / ratio, (box[1] + box[3] / 2) / ratio


async def address(browser):
    await settle(browser)
    return int(readout(await browser.evaluate("quorlPage.cells()")))


async def check_size(browser, name, width, height, ratio, table):
    phone = any(name.startswith(p[0]) for p in PHONES) and "," not in name
    # (A new ratio at the same size gives the page no event when emulated:
    # the page loads afresh at each size.)
    await browser.set_metrics(width, height, ratio, True)
    await browser.navigate(server.url + "index.html#165")
    g = await metrics(browser, width, height, ratio)
    facts = await browser.evaluate(VIEW_FACTS)
    g = facts["g"]
    what = "%s %dx%d at %g" % (name, width, height, ratio)
    table.append((name, width, height, ratio, "close up" if g["closeUp"] else "whole", g["target"], g["fontSize"]))
    if phone and 360 <= min(width, height) <= 599:
        check(g["target"] >= 44 and g["fontSize"] >= 12,
              "%s: targets %.1f px wide (44 wanted), text %.1f px (12 wanted)" % (what, g["target"], g["fontSize"]))
    check(not facts["missing"], "%s: cells not shown: %s" % (what, facts["missing"]))
    # The close-up has its bar, whose button shows in the window; the whole
    # screen chosen by itself has none.
    bar, change, port = facts["bar"], facts["barChange"], facts["viewport"]
    bar_shown = bar[3] > bar[1]
    check(bar_shown == g["closeUp"] and (not bar_shown or (change[0] >= 0 and change[1] >= 0 and change[2] <= port[0] + 0.5
                                                          and change[3] <= port[1] + 0.5)),
          "%s: the view bar shows with the close-up, its button in the window: %s, %s" % (what, g["closeUp"], change))
    # Every key in the window, none over the screen; sideways on a phone
    # the keys stand beside the screen.
    display = facts["display"]
    outside = [b for b in facts["buttons"] if b[0] < -0.5 or b[1] < -0.5 or b[2] > port[0] + 0.5 or b[3] > port[1] + 0.5
               or (b[0] < display[2] - 0.5 and b[2] > display[0] + 0.5 and b[1] < display[3] - 0.5 and b[3] > display[1] + 0.5)]
    check(not outside, "%s: keys outside the window or over the screen: %s" % (what, outside))
    if width > height and height <= 500:
        check(facts["keys"][0] >= display[2] - 0.5, "%s: the keys beside the screen: keys %s, screen %s" % (what, facts["keys"], display))
    # Each switch's tap flips its bit alone; taps on the frame and between
    # the parts of the view press nothing.
    value = 165
    for number in range(1, 9):
        await browser.touch(*(await cell_centre(browser, 12, 18 + 5 * number)))
        value ^= 1 << (number - 1)
        now = await address(browser)
        if not check(now == value, "%s: a tap on switch %d: %d, %d wanted" % (what, number, now, value)):
            value = now
    panel = next(s for s in g["strips"] if s["first"] <= 9 <= s["last"])
    for row, column in ((8, 30), (15, 45), (10, 20), (13, 61)):
        centre = await cell_centre(browser, row, column)
        if centre:
            await browser.touch(*centre)
    below = next((s for s in g["strips"] if s["first"] > panel["last"]), None)
    gap = (panel["y"] + 16 * panel["size"], below["y"] if below else 0)
    if gap[1] - gap[0] >= 2:
        await browser.touch((g["left"] + panel["x"] + 20 * panel["size"]) / ratio, (g["top"] + (gap[0] + gap[1]) / 2) / ratio)
    now = await address(browser)
    check(now == value, "%s: taps on the frame and between the parts press nothing: %d, %d wanted" % (what, now, value))
    shots = os.environ.get("QUORL_WEB_SHOTS")
    if shots:
        import base64
        os.makedirs(shots, exist_ok=True)
        with open(os.path.join(shots, "%s-%s-%dx%d.png" % (ENGINE, name.replace(" ", "_").replace(",", ""), width, height)), "wb") as file:
            file.write(base64.b64decode(await browser.capture()))


async def sizes_case(upright):
    browser = await Browser().start(width=390, height=844, ratio=3, touch=True)
    table = []
    try:
        for size in sizes(upright):
            await check_size(browser, *size, table)
    finally:
        await browser.close()
    for row in table:
        print("%-28s %4dx%-4d %5.3g  %-8s targets %5.1f  text %5.1f" % row)


async def case_upright():
    await sizes_case(True)


async def case_sideways():
    await sizes_case(False)


async def case_presses():
    """A press on the screen acts as a button does: the primary button or
    one finger, let go on the switch it went down on."""
    browser = await Browser().start(width=390, height=844, ratio=3, touch=True)
    try:
        await browser.navigate(server.url + "index.html#165")
        switch = [await cell_centre(browser, 12, 18 + 5 * number) for number in range(0, 9)]
        frame = await cell_centre(browser, 8, 30)
        # (what, how, switches flipped)
        async def right(): await browser.mouse_press(*switch[1], 2); await browser.mouse_release(*switch[1])
        async def middle(): await browser.mouse_press(*switch[2], 1); await browser.mouse_release(*switch[2])
        async def click(): await browser.mouse_press(*switch[3]); await browser.mouse_release(*switch[3])
        async def mouse_drag(): await browser.mouse_press(*switch[4]); await browser.mouse_move(*switch[5]); await browser.mouse_release(*switch[5])
        async def two(): await browser.two_finger_tap(switch[5], switch[6])
        async def drag(): await browser.touch_start(*switch[6]); await browser.touch_move(*switch[7]); await browser.touch_end()
        async def away_and_back():
            await browser.touch_start(*switch[7]); await browser.touch_move(*switch[8]); await browser.touch_move(*switch[7])
            await browser.touch_end()
        async def wobble():
            await browser.touch_start(*switch[8]); await browser.touch_move(switch[8][0] + 3, switch[8][1] + 4); await browser.touch_end()
        async def onto(): await browser.touch_start(*frame); await browser.touch_move(*switch[1]); await browser.touch_end()
        async def mouse_back():
            await browser.mouse_press(*switch[2]); await browser.mouse_move(*switch[3]); await browser.mouse_move(*switch[2])
            await browser.mouse_release(*switch[2])
        value = 165
        for name, how, flips in [("a right click", right, []), ("a middle click", middle, []), ("a click", click, [3]),
                                 ("a mouse drag to the next switch", mouse_drag, []), ("a two-finger tap", two, []),
                                 ("a finger dragged to the next switch", drag, []), ("a finger off and back", away_and_back, []),
                                 ("a finger moved within its switch", wobble, [8]), ("a finger from the frame onto a switch", onto, []),
                                 ("the mouse off its switch and back", mouse_back, [])]:
            await how()
            for number in flips:
                value ^= 1 << (number - 1)
            now = await address(browser)
            if not check(now == value, "%s: address %d, %d wanted" % (name, now, value)):
                value = now
    finally:
        await browser.close()


# Phones and windows, at pixel ratios 1 to 3.5: every double line shows
# two strokes, close up and whole.
DENSITIES = [(360, 740, r) for r in (1, 1.5, 2, 2.625, 3, 3.5)] + [(412, 915, r) for r in (1, 1.5, 2.625, 3.5)] + \
            [(844, 390, r) for r in (1, 1.5, 2, 3)] + [(740, 360, 1.5), (375, 667, 2)] + [(1280, 800, r) for r in (1, 1.25, 1.5)]

# Every pixel of the canvas outside the view's strips in the border's
# colour: nothing of a cell the view leaves out shows in the margins. (A
# pixel's width next to each strip and at the canvas's edges may blend
# where an emulated fractional ratio makes the browser scale the canvas.)
OUTSIDE = """(rgba, width, height) => {
  const g = quorlPage.geometry(), border = %d, found = [];
  const near = (x, y) => x < 1 || y < 1 || x >= g.backing[0] - 1 || y >= g.backing[1] - 1 ||
    g.strips.some(s => x >= s.x - 1 && x < s.x + (s.to - s.from + 1) * s.size + 1
                       && y >= s.y - 1 && y < s.y + (s.last - s.first + 1) * 2 * s.size + 1);
  for (let y = 0; y < g.backing[1] && found.length < 5; ++y) for (let x = 0; x < g.backing[0] && found.length < 5; ++x) {
    if (near(x, y)) continue;
    const i = ((g.top + y) * width + g.left + x) * 4;
    if (((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]) !== border) found.push([x, y]);
  }
  return found;
}"""


def centred(strokes, exact):
    """Each double line two strokes and, where the canvas is not scaled
    (`exact`), centred in its cell to the pixel, the odd pixel after it."""
    return all(value is None or (value[0] == 2 and (not exact or 0 <= value[2] - value[1] <= 1))
               for key, value in strokes.items() if key != "cell")


def unscaled(g):
    """Whether the canvas lies on whole device pixels, so that the capture
    shows its pixels as they are."""
    return all(abs(c * g["ratio"] - round(c * g["ratio"])) < 0.01 for c in g["css"] + g["place"])


async def case_lines():
    browser = await Browser().start(width=390, height=844, ratio=3, touch=True)
    try:
        # A new pixel ratio at the same size, twice: the backing store
        # follows each. (Chromium's emulation gives the page no event for
        # it: Firefox alone checks.)
        await browser.navigate(server.url + "index.html")
        if not CHROMIUM:
            for ratio in (2, 1.5):
                g = await metrics(browser, 390, 844, ratio)
                check(g["backing"] == [round(g["css"][0] * ratio), round(g["css"][1] * ratio)],
                      "at ratio %g the backing store %s follows, for %s CSS pixels" % (ratio, g["backing"], g["css"]))
        exact = 0
        for width, height, ratio in DENSITIES:
            # (A new ratio at the same size gives Chromium's page no event
            # when emulated: the page loads afresh at each.)
            await browser.set_metrics(width, height, ratio, width < 1000)
            await browser.navigate(server.url + "index.html")
            await press(browser, "F1")
            await settle(browser)
            g = await metrics(browser, width, height, ratio, mobile=width < 1000)
            strokes = await browser.screenshot(DOUBLES)
            what = "%dx%d at %g (%s)" % (width, height, ratio, "close up" if g["closeUp"] else "whole")
            check(centred(strokes, unscaled(g)) and (strokes["frameSide"] is not None or g["closeUp"]),
                  "%s: double lines as two strokes, centred: %s" % (what, strokes))
            exact += unscaled(g) and min(strokes["cell"]) >= 12
            outside = await browser.screenshot(OUTSIDE % packed(1))
            check(not outside, "%s: only the border outside the view: %s" % (what, outside))
        # Cells of 3 device pixels (the whole screen asked for in a small
        # window) still draw every line a pixel thick.
        await browser.set_metrics(480, 260, 1, False)
        await browser.navigate(server.url + "index.html")
        await tap_button_id(browser, "view-change")
        g = await metrics(browser, 480, 260, 1, mobile=False)
        strokes = await browser.screenshot(DOUBLES)
        check(exact >= 3, "%d unscaled views with lines two pixels thick or more" % exact)
        check(not g["closeUp"] and g["strips"][0]["size"] == 3 and centred(strokes, unscaled(g)),
              "the whole screen in cells of %d pixels: double lines as two strokes: %s" % (g["strips"][0]["size"], strokes))
    finally:
        await browser.close()


async def button_centre(browser, key):
    return await browser.evaluate("(() => { const b = document.querySelector('#keys button[data-key=%s]').getBoundingClientRect();"
                                  " return [b.left + b.width / 2, b.top + b.height / 2]; })()" % key)


async def tap_button_id(browser, name):
    box = await browser.evaluate("(() => { const b = document.getElementById('%s').getBoundingClientRect();"
                                 " return [b.left + b.width / 2, b.top + b.height / 2]; })()" % name)
    await browser.touch(box[0], box[1])


async def case_escape():
    browser = await Browser().start()
    try:
        await browser.navigate(server.url + "index.html")
        for key in ("ArrowUp", "F1", "Insert", "Escape"):
            await press(browser, key)
        await browser.wait_for("quorlPage.over()")
        cells = await browser.evaluate("quorlPage.cells()")
        check(all(c == (0x20 | 7 << 16) for c in cells), "the cleared screen is blank grey on black")
        check(await browser.evaluate("quorlPage.border()") == 0, "the border is black")
        corner = (await browser.screenshot(CELL_COLOURS))["corner"]
        check(corner == packed(0), "the margin shows black: %06X" % corner)
        # Nothing on the page names the address any more, no key is left
        # but Start again, and the live region is empty.
        left = await browser.evaluate("""(() => {
          const shown = Array.from(document.querySelectorAll('button, [aria-live]')).filter(e => e.offsetParent !== null);
          return {text: document.body.innerText + ' ' + document.getElementById('sheet').textContent,
                  spoken: document.getElementById('readout').textContent,
                  buttons: shown.filter(e => e.tagName === 'BUTTON').map(e => e.textContent)}; })()""")
        check("Node address" not in left["text"] and not any(c.isdigit() for c in left["text"]) and left["spoken"] == ""
              and left["buttons"] == ["Start again"], "after Esc only Start again is left: %s" % left)
        await browser.set_metrics(1000, 700, 1, False)
        await browser.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        label = await browser.evaluate("document.getElementById('screen').getAttribute('aria-label')")
        check("switch" not in label.lower() and "ended" in label, "after Esc, and a new size, the canvas says %r" % label)
        again = await browser.evaluate("(() => { const b = document.getElementById('again');"
                                       " return [b.hidden, document.activeElement === b]; })()")
        check(again == [False, True], "Start again shows, with the focus: %s" % again)
        await press(browser, "ArrowUp")
        check(await browser.evaluate("quorlPage.inputsWaiting()") == 0, "keys after the end are not taken")
        await reloaded_by(browser, "document.getElementById('again').click()")
        compare_with_golden(await browser.evaluate("quorlPage.cells()"), await browser.evaluate("quorlPage.border()"),
                            "after Start again")
    finally:
        await browser.close()


async def case_offline():
    global server
    browser = await Browser().start()
    try:
        await browser.navigate(server.url + "index.html")
        await browser.wait_for("navigator.serviceWorker.controller !== null || "
                               "navigator.serviceWorker.ready.then(() => navigator.serviceWorker.controller !== null)")
        await browser.wait_for("navigator.serviceWorker.controller !== null")
        fetched = [path for path in server.requests if path.split("?")[0] in ("/", "/index.html")]
        # (The worker's copy may come from the browser's own cache.)
        check(len(fetched) <= 2 and "/" not in fetched,
              "the page fetched by the visit and at most once by the worker, not as / too: %s" % fetched)
        server.stop()
        for address in ("index.html#9", "#9"):
            await browser.navigate(server.url + address)
            await settle(browser)
            cells = await browser.evaluate("quorlPage.cells()")
            check(cell_text(cells, 20, 50, 53) == "  9 ", "with the server gone %s opens from the cache" % address)
        check(await browser.evaluate("caches.keys()") != [], "a named cache")
        if CHROMIUM:  # (Firefox reads no manifest)
            manifest = await browser.call("Page.getAppManifest")
            check(manifest.get("url", "").endswith("manifest.webmanifest") and not manifest.get("errors"),
                  "the manifest is found and parses: %s" % manifest.get("errors"))
    finally:
        await browser.close()
        server = Server(SITE)


async def case_single_file():
    browser = await Browser().start(width=1300, height=900)
    try:
        await browser.navigate("file://" + os.path.abspath(SINGLE_PAGE))
        compare_with_golden(await browser.evaluate("quorlPage.cells()"), await browser.evaluate("quorlPage.border()"),
                            "the single page")
        await press(browser, "PageUp")
        await settle(browser)
        check(cell_text(await browser.evaluate("quorlPage.cells()"), 20, 50, 53) == " 32 ", "keys work from file://")
        check(not browser.exceptions, "no script errors: %s" % browser.exceptions)
    finally:
        await browser.close()


# The sheet printed on A4: the pages it takes, each holding whole blocks
# (five of the ten-line blocks a page, the title first).
PRINTED_PAGES = [("#print=1-16", 4), ("#print=0-255", 52)]
BLOCK_LINES = 10


PDF_TOKEN = re.compile(rb"\((?:\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>|\[|\]|/[^\s/\[\]()<>]+|[-+]?(?:\d+\.?\d*|\.\d+)|[A-Za-z*'\"]+")


def text_lines(content):
    """How many lines of text a page's content stream draws: the distinct
    heights at which its text is shown, after the text matrix moves (Tm,
    Td, TD, T*)."""
    heights, stack = set(), []
    a = b = c = d = e = f = leading = 0.0
    for token in PDF_TOKEN.findall(content):
        if token[:1] in b"-+.0123456789":
            stack.append(float(token))
            continue
        if token[:1] in b"(<[]/":
            stack.append(token)
            continue
        numbers = [x for x in stack if isinstance(x, float)]
        if token == b"BT":
            a, b, c, d, e, f = 1.0, 0.0, 0.0, 1.0, 0.0, 0.0
        elif token == b"Tm" and len(numbers) >= 6:
            a, b, c, d, e, f = numbers[-6:]
        elif token in (b"Td", b"TD") and len(numbers) >= 2:
            tx, ty = numbers[-2:]
            if token == b"TD":
                leading = -ty
            e, f = e + tx * a + ty * c, f + tx * b + ty * d
        elif token == b"TL" and numbers:
            leading = numbers[-1]
        elif token in (b"T*", b"'", b'"'):
            e, f = e - leading * c, f - leading * d
        if token in (b"Tj", b"TJ", b"'", b'"'):
            heights.add(round(f, 1))
        stack = []
    return len(heights)


def pdf_page_lines(pdf):
    """The number of text lines on each page of a PDF, read from its
    compressed content streams (one a page holds text)."""
    lines = []
    for stream in re.findall(rb"stream\r?\n(.*?)\r?\nendstream", pdf, re.S):
        try:
            content = zlib.decompress(stream)
        except zlib.error:
            continue
        if b"BT" in content:
            lines.append(text_lines(content))
    return lines


def check_printed(pdf, fragment, pages):
    lines = pdf_page_lines(pdf)
    counted = len(lines)
    split = [n for i, n in enumerate(lines) if (n - (1 if i == 0 else 0)) % BLOCK_LINES != 0]
    check(counted == pages and not split,
          "%s prints on %d pages (%d wanted), lines a page %s: no block split" % (fragment, counted, pages, lines))


NPM = os.environ.get("QUORL_WEB_NPM", "")


async def axe_violations(browser):
    with open(os.path.join(NPM, "node_modules", "axe-core", "axe.min.js"), encoding="utf-8") as file:
        await browser.evaluate(file.read() + ";0")
    return await browser.evaluate("axe.run(document, {resultTypes: ['violations']}).then(r => r.violations.map("
                                  "v => [v.id, v.nodes.map(n => n.target.join(' ')).slice(0, 3)]))")


async def case_axe():
    """axe-core's rules on the page upright and sideways on a phone, on a
    desktop, and after Esc."""
    for width, height, ratio, mobile in ((390, 844, 3, True), (360, 740, 3, True), (844, 390, 3, True), (1280, 860, 1, False)):
        browser = await Browser().start(width=width, height=height, ratio=ratio, touch=mobile)
        try:
            await browser.navigate(server.url + "index.html")
            await press(browser, "ArrowUp")
            await settle(browser)
            found = await axe_violations(browser)
            check(not found, "%dx%d: axe-core finds %s" % (width, height, found))
            if not mobile:
                await press(browser, "Escape")
                await browser.wait_for("quorlPage.over()")
                found = await axe_violations(browser)
                check(not found, "after Esc axe-core finds %s" % found)
        finally:
            await browser.close()


async def case_lighthouse():
    """Lighthouse's accessibility, best practices and SEO scores, mobile and
    desktop, against Debian's Chromium, and no layout shift. (Its
    performance score is a timing: bench/web measures it.)"""
    import subprocess
    import tempfile
    for preset in ("mobile", "desktop"):
        with tempfile.TemporaryDirectory(prefix="quorl-lighthouse-") as folder:
            report = os.path.join(folder, "report.json")
            command = ["node", os.path.join(NPM, "node_modules", "lighthouse", "cli", "index.js"), server.url + "index.html",
                       "--quiet", "--output=json", "--output-path=" + report,
                       "--chrome-path=" + os.environ.get("QUORL_CHROMIUM", "/usr/bin/chromium"),
                       "--chrome-flags=--headless --disable-gpu --no-first-run" + (" --no-sandbox" if os.geteuid() == 0 else "")]
            if preset == "desktop":
                command.append("--preset=desktop")
            finished = await asyncio.get_running_loop().run_in_executor(
                None, lambda: subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=100))
            if not check(finished.returncode == 0 and os.path.exists(report),
                         "%s: lighthouse ran: %s" % (preset, finished.stdout.decode(errors="replace")[-400:])):
                continue
            with open(report, encoding="utf-8") as file:
                result = json.load(file)
            scores = {name: category["score"] for name, category in result["categories"].items()}
            check(len(scores) == 4 and all(scores[name] == 1 for name in ("accessibility", "best-practices", "seo")),
                  "%s: scores %s" % (preset, scores))
            shift = result["audits"]["cumulative-layout-shift"]["numericValue"]
            check(shift == 0, "%s: layout shift %s" % (preset, shift))
            failing = [name for name, audit in result["audits"].items()
                       if audit.get("score") is not None and audit["score"] < 1 and audit.get("scoreDisplayMode") in ("binary", "numeric")]
            print("%s: scores %s, layout shift %s, audits below 1: %s" % (preset, scores, shift, failing))
            for name in failing:
                print("  %s: %s" % (name, result["audits"][name].get("displayValue")))


async def print_media(browser, printing):
    if CHROMIUM:
        await browser.call("Emulation.setEmulatedMedia", {"media": "print" if printing else ""})


# Where the printed sheet's first frame has its left side: the box of the
# first and of the last character of that side, in CSS pixels.
FRAME_SIDE = """(() => {
  const block = Array.from(document.getElementById('sheet').children).find(d => d.textContent.includes('\u2551'));
  const text = block.firstChild, lines = text.data.split('\\n');
  const at = (line) => { let offset = 0; for (let i = 0; i < line; ++i) offset += lines[i].length + 1;
    const range = document.createRange(); range.setStart(text, offset); range.setEnd(text, offset + 1);
    const box = range.getBoundingClientRect(); return [box.left, box.top, box.right, box.bottom]; };
  const first = lines.findIndex(l => l.startsWith('\u2551')), last = lines.length - 1 - lines.slice().reverse().findIndex(l => l.startsWith('\u2551'));
  return [at(first), at(last)];
})()"""

# In the capture: whether the two strokes of that side are dark at every
# pixel row from the first character's top to the last's bottom.
UNBROKEN = """(rgba, width, height) => {
  const side = %s, ratio = %g;
  const dark = (x, y) => { const i = (y * width + x) * 4; return rgba[i] + rgba[i + 1] + rgba[i + 2] < 3 * 128; };
  const left = Math.round(side[0][0] * ratio), right = Math.round(side[0][2] * ratio);
  const top = Math.round(side[0][1] * ratio), bottom = Math.round(side[1][3] * ratio) - 1;
  const middle = Math.round((side[0][1] + side[0][3]) / 2 * ratio);
  const strokes = [];
  for (let x = left, inside = false; x < right; ++x) {
    const on = dark(x, middle);
    if (on && !inside) strokes.push([x, x]);
    if (on) strokes[strokes.length - 1][1] = x;
    inside = on;
  }
  const gaps = [];
  for (const stroke of strokes) {
    const x = Math.round((stroke[0] + stroke[1]) / 2);
    for (let y = top; y <= bottom; ++y) if (!dark(x, y)) gaps.push([x, y]);
  }
  return {strokes: strokes.length, gaps: gaps.slice(0, 5), rows: bottom - top};
}"""


async def case_print():
    # The frames' double lines run unbroken down the printed sheet, as
    # print styles show it at about 600 dots an inch (Chromium alone
    # emulates print media).
    if CHROMIUM:
        browser = await Browser().start(width=420, height=320, ratio=6.25)
        try:
            await browser.navigate(server.url + "index.html#print=200")
            await print_media(browser, True)
            side = await browser.evaluate(FRAME_SIDE)
            unbroken = await browser.screenshot(UNBROKEN % (json.dumps(side), 6.25))
            check(unbroken["strokes"] == 2 and not unbroken["gaps"] and unbroken["rows"] > 400,
                  "the printed frame's left side, two strokes unbroken: %s" % unbroken)
        finally:
            await browser.close()
    browser = await Browser().start()
    try:
        # The sheet as print styles show it (Chromium alone emulates print
        # media; both engines print the PDF below).
        await browser.navigate(server.url + "index.html#print=200,0-1,255")
        await print_media(browser, True)
        shown = await browser.evaluate("""(() => {
          const sheet = getComputedStyle(document.getElementById('sheet'));
          const hidden = ['display', 'keys'].every(id => getComputedStyle(document.getElementById(id)).display === 'none');
          return {text: document.getElementById('sheet').textContent, display: sheet.display, colour: sheet.color,
                  background: getComputedStyle(document.body).backgroundColor, hidden};
        })()""")
        with open(os.path.join(GOLDEN, "sheet_utf8.txt"), encoding="utf-8") as file:
            golden = file.read()
        check(shown["text"] == golden, "the printed sheet is --print's: %r" % shown["text"][:200])
        if CHROMIUM:
            check(shown["display"] == "block" and shown["hidden"], "only the sheet prints: %s" % shown)
            check(shown["colour"] == "rgb(0, 0, 0)" and shown["background"] == "rgb(255, 255, 255)", "black on white")
        await print_media(browser, False)
        await browser.navigate(server.url + "index.html#0x11")
        text = await browser.evaluate("document.getElementById('sheet').textContent")
        check("Node address 17, hexadecimal 11\n" in text and text.count("Node address") == 1, "the sheet of the address shown")
        for fragment, pages in PRINTED_PAGES:
            await browser.navigate(server.url + "index.html" + fragment)
            pdf = await browser.print_pdf()
            check_printed(pdf, fragment, pages)
    finally:
        await browser.close()


CASES = {name[5:]: function for name, function in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    server = Server(SITE)
    try:
        asyncio.run(asyncio.wait_for(CASES[sys.argv[4]](), 120))
    finally:
        try:
            server.stop()
        except Exception:
            pass
    print("%s: %s" % (sys.argv[4], "FAILED" if failures else "passed"))
    sys.exit(1 if failures else 0)
