#!/usr/bin/python3
"""The page's #check in a headless browser: check_test.py SITE [ENGINE].

Each prompt is answered once row 17 shows it: keys as the browser sends
them, the click as a touch on the cell the prompt names, y to the questions
(one of them with the check's own y button); then the question after the
end, and the report read from the page's text. Once with every answer as
asked (every check as expected), once with x for Up (one less). The exit
status is 0 when every check held."""

import asyncio
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Server  # noqa: E402

SITE = (sys.argv + [""])[1]
ENGINE = (sys.argv + ["", ""])[2] or "chromium"
if ENGINE == "firefox":
    from bidi import Browser  # noqa: E402
else:
    from devtools import Browser  # noqa: E402

# Key name, DOM code, Windows virtual key.
KEYS = {
    "ArrowUp": ("ArrowUp", 38), "ArrowDown": ("ArrowDown", 40), "ArrowLeft": ("ArrowLeft", 37),
    "ArrowRight": ("ArrowRight", 39), "Home": ("Home", 36), "PageUp": ("PageUp", 33),
    "PageDown": ("PageDown", 34), "Insert": ("Insert", 45), "Delete": ("Delete", 46), "F1": ("F1", 112),
    "Escape": ("Escape", 27),
}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


async def press(browser, name):
    if name in KEYS:
        code, vk = KEYS[name]
        await browser.key(name, code, vk)
    elif name.isalpha():
        await browser.key(name, "Key" + name.upper(), ord(name.upper()), text=name)
    else:
        await browser.key(name, "Equal" if name == "+" else "", ord(name), text=name)


PROMPT = ("(() => { const c = quorlPage.cells(); let t = ''; for (let i = 0; i < 80; ++i)"
          " t += String.fromCodePoint(c[16 * 80 + i] & 0xffff); return t.trim(); })()")

# (the prompt, or the start of a click's; the answer: a key, "click", or
# "button y" for the check's own button)
ANSWERS = [
    ("Press Up", "ArrowUp"), ("Press Down", "ArrowDown"), ("Press Left", "ArrowLeft"),
    ("Press Right", "ArrowRight"), ("Press PgUp", "PageUp"), ("Press PgDn", "PageDown"),
    ("Press Ins", "Insert"), ("Press Del", "Delete"), ("Press Home", "Home"), ("Press F1", "F1"),
    ("Press +", "+"), ("Click the knob of switch 4 at row ", "click"),
    ("Do the box lines of the panel join, with no gaps? [y/n]", "y"),
    ("Does the row below show 16 different colours? [y/n]", "y"),
    ("Are the title's row and the readout's row blue all the way across? [y/n]", "button y"),
    ("Press Esc", "Escape"),
]


async def centre(browser, selector):
    return await browser.evaluate("(() => { const b = document.querySelector(%r).getBoundingClientRect();"
                                  " return [b.left + b.width / 2, b.top + b.height / 2]; })()" % selector)


# The centre of a screen cell in CSS pixels of the page, through the strips
# the page shows; None where no strip shows it.
async def cell_centre(browser, row, column):
    g = await browser.evaluate("quorlPage.geometry()")
    for strip in g["strips"]:
        if strip["first"] <= row <= strip["last"] and strip["from"] <= column <= strip["to"]:
            x = g["left"] + strip["x"] + (column - strip["from"] + 0.5) * strip["size"]
            y = g["top"] + strip["y"] + (row - strip["first"] + 0.5) * 2 * strip["size"]
            return x / g["ratio"], y / g["ratio"]
    return None


async def answer_prompts(browser, answers, close_up):
    for prompt, answer in answers:
        expression = "%s.startsWith(%r)" % (PROMPT, prompt) if answer == "click" else "%s === %r" % (PROMPT, prompt)
        try:
            await browser.wait_for(expression, 10)
        except Exception:
            check(False, "prompt %r never showed; row 17: %r" % (prompt, await browser.evaluate(PROMPT)))
            return False
        if close_up:
            said = await browser.evaluate("document.getElementById('check-prompt').textContent")
            check(said.startswith(prompt), "close up, the bar says the prompt %r: %r" % (prompt, said))
        if answer == "click":
            shown = await browser.evaluate(PROMPT)
            found = re.search(r"at row (\d+), column (\d+)$", shown)
            row, column = int(found.group(1)), int(found.group(2))
            at = await cell_centre(browser, row, column)
            if not check(at is not None, "the cell the click prompt names, row %d, column %d, is shown" % (row, column)):
                return False
            await browser.touch(*at)
        elif answer == "button y":
            x, y = await centre(browser, "#check-answers button[aria-label=Yes]")
            await browser.touch(x, y)
        else:
            await press(browser, answer)
    return True


async def run_check(up, status_line, up_line, tally, size=(1300, 900, 1)):
    browser = await Browser().start(width=size[0], height=size[1], ratio=size[2], touch=True)
    try:
        await browser.navigate(server.url + "index.html#check")
        answers = list(ANSWERS)
        answers[0] = ("Press Up", up)
        await browser.wait_for("document.getElementById('check-prompt') !== null", 10)
        close_up = await browser.evaluate("quorlPage.geometry().closeUp")
        check(close_up == (size[0] < 600), "%dx%d: the view the page chooses, close up: %s" % (size[0], size[1], close_up))
        if not await answer_prompts(browser, answers, close_up):
            return
        try:
            await browser.wait_for("document.getElementById('check-question') !== null", 10)
        except Exception:
            check(False, "no question after the end")
            return
        question = await browser.evaluate("document.getElementById('check-question').textContent")
        check(question.startswith("Is the screen blank, with Start again on it and no keys below? [y/n]"),
              "the question after the end: %r" % question)
        ended = await browser.evaluate("[document.getElementById('again').hidden, document.getElementById('keys').hidden]")
        check(ended == [False, True], "the page has ended as the program ends it: %s" % ended)
        await press(browser, "y")
        try:
            await browser.wait_for("document.getElementById('check-text') !== null", 10)
        except Exception:
            check(False, "no report on the page")
            return
        shown = await browser.evaluate("(() => { const t = document.getElementById('check-text');"
                                       " return [t.value, t.readOnly, document.querySelector('#check-report h2').textContent]; })()")
        text, read_only, title = shown
        lines = text.rstrip("\n").split("\n")
        check(read_only, "the report is read-only text")
        check(title == status_line, "the report's title: %r" % title)
        check(lines[-1] == tally, "the tally: %r\n%s" % (lines[-1], text))
        check(up_line in lines, "%r in\n%s" % (up_line, text))
        for start in ("quorl-switches: ", "engine: Mozilla/5.0 ", "viewport: %dx" % size[0], "pixel ratio: %d" % size[2],
                      "touch: at most ", "sound: ", "glyphs: line and block glyphs drawn as rectangles",
                      "page: http"):
            check(any(line.startswith(start) for line in lines), "a line %r in\n%s" % (start, text))
        for line in ('Down: as expected ({key "ArrowDown" code "ArrowDown"}: Down)',
                     'Ins: as expected ({key "Insert" code "Insert"}: Ins)',
                     'F1: as expected ({key "F1" code "F1"}: F1)',
                     'Esc: as expected ({key "Escape" code "Escape"}: Esc)',
                     "Blue rows: as expected ({the check's button \"Yes\"}: 'y')",
                     "Screen after Esc: as expected (\"y\": 'y')"):
            check(line in lines, "%r in\n%s" % (line, text))
        click = [line for line in lines if line.startswith("Click on switch 4: ")]
        check(click and re.match(r"Click on switch 4: as expected \(\{touch at \d+,\d+ px\}: a press at row 11, "
                                 r"column 38, on switch 4\)$", click[0]), "the click: %s" % click)
        # The copy button copies, or says how to.
        x, y = await centre(browser, "#check-copy")
        await browser.touch(x, y)
        try:
            await browser.wait_for("document.querySelector('#check-report span').textContent !== ''", 5)
        except Exception:
            check(False, "the copy button says nothing")
    finally:
        await browser.close()


async def case_check():
    await run_check("ArrowUp", "Check report: every check as expected",
                    'Up: as expected ({key "ArrowUp" code "ArrowUp"}: Up)', "17 of 17 as expected")
    await run_check("x", "Check report", "Up: {key \"x\" code \"KeyX\"}: 'x', not Up", "16 of 17 as expected")
    # A phone upright: the switches close up, each prompt said in the bar,
    # the click a tap on the panel's strip.
    await run_check("ArrowUp", "Check report: every check as expected",
                    'Up: as expected ({key "ArrowUp" code "ArrowUp"}: Up)', "17 of 17 as expected", (390, 844, 3))


if __name__ == "__main__":
    server = Server(SITE)
    try:
        asyncio.run(asyncio.wait_for(case_check(), 120))
    finally:
        try:
            server.stop()
        except Exception:
            pass
    print("check: %s" % ("FAILED" if failures else "passed"))
    sys.exit(1 if failures else 0)
