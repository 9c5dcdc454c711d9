// The page's side of the web console device: draws the cells on the canvas,
// queues keys, taps and button presses for the program, plays its tones,
// and keeps the words for a screen reader and the sheet for Print.
// `quorlPage` is also what the tests and benchmarks read.
var quorlPage = (function () {
  "use strict";
  const COLUMNS = 80, ROWS = 25;
  const display = document.getElementById("display");
  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  let palette = [];
  let cells = new Uint32Array(COLUMNS * ROWS);
  let border = 0;
  let shown = false;
  let tiles = new Map();

  // Counters for the tests and benchmarks.
  const stats = { frames: 0, changedCells: 0, lastShow: 0, firstFullScreen: 0 };

  // ---- the screen ----

  // The line pieces and block glyphs, drawn as rectangles so that
  // neighbouring cells join without a seam at any scale. Each entry:
  // [left, top, right, bottom]. The lines are given on an 8x16 grid whose
  // line positions (2 to 5 across, 6 to 9 down) are placed at whole device
  // pixels: each line at least one pixel thick, with a gap of its own
  // thickness between the two lines of a double one, so that they never
  // merge at a small size or a fractional pixel ratio. Blocks are halves
  // and wholes of the cell.
  const LINES = {
    0x2550: [[0, 6, 8, 7], [0, 8, 8, 9]],                                     // ═
    0x2551: [[2, 0, 3, 16], [4, 0, 5, 16]],                                   // ║
    0x2554: [[2, 6, 8, 7], [2, 6, 3, 16], [4, 8, 8, 9], [4, 8, 5, 16]],       // ╔
    0x2557: [[0, 6, 5, 7], [4, 6, 5, 16], [0, 8, 3, 9], [2, 8, 3, 16]],       // ╗
    0x255A: [[2, 0, 3, 9], [2, 8, 8, 9], [4, 0, 5, 7], [4, 6, 8, 7]],         // ╚
    0x255D: [[4, 0, 5, 9], [0, 8, 5, 9], [2, 0, 3, 7], [0, 6, 3, 7]],         // ╝
    0x2500: [[0, 7, 8, 8]],                                                   // ─
    0x2502: [[3, 0, 4, 16]],                                                  // │
  };
  const BLOCKS = {
    0x2580: [[0, 0, 2, 1]],                                                   // ▀
    0x2584: [[0, 1, 2, 2]],                                                   // ▄
    0x2588: [[0, 0, 2, 2]],                                                   // █
    0x258C: [[0, 0, 1, 2]],                                                   // ▌
    0x2590: [[1, 0, 2, 2]],                                                   // ▐
  };

  // Grid line -> pixel, for a cell `size` pixels long whose lines are at
  // grid units `first` to `first + 3` of `units`.
  function linePlaces(size, units, first) {
    const thick = Math.max(1, Math.round(size / units));
    const start = Math.floor((size - 3 * thick) / 2);
    const places = { 0: 0 };
    places[units] = size;
    for (let i = 0; i < 4; ++i) places[first + i] = start + i * thick;
    return places;
  }

  function tile(value, width) {
    const key = width * 0x1000000 + value;
    let drawn = tiles.get(key);
    if (drawn) return drawn;
    const height = 2 * width;
    drawn = document.createElement("canvas");
    drawn.width = width;
    drawn.height = height;
    const pen = drawn.getContext("2d");
    const glyph = value & 0xffff, fg = palette[(value >> 16) & 15], bg = palette[(value >> 20) & 15];
    pen.fillStyle = bg;
    pen.fillRect(0, 0, width, height);
    pen.fillStyle = fg;
    // (No destructuring here: Emscripten 3.1's minifier mangles it.)
    if (LINES[glyph]) {
      const x = linePlaces(width, 8, 2), y = linePlaces(height, 16, 6);
      for (const box of LINES[glyph]) pen.fillRect(x[box[0]], y[box[1]], x[box[2]] - x[box[0]], y[box[3]] - y[box[1]]);
    } else if (BLOCKS[glyph]) {
      const x = [0, Math.round(width / 2), width], y = [0, width, height];
      for (const box of BLOCKS[glyph]) pen.fillRect(x[box[0]], y[box[1]], x[box[2]] - x[box[0]], y[box[3]] - y[box[1]]);
    } else if (glyph !== 32 && glyph !== 0 && glyph !== 0xa0) {
      pen.font = fontSize(width) + "px 'DejaVu Sans Mono', Menlo, Consolas, monospace";
      pen.textAlign = "center";
      pen.textBaseline = "middle";
      pen.fillText(String.fromCodePoint(glyph), width / 2, width);
    }
    tiles.set(key, drawn);
    return drawn;
  }

  // The text's size in a cell `width` device pixels wide: eight tenths of
  // its height, which leaves a monospace glyph (six tenths of the size
  // wide) inside the width.
  function fontSize(width) {
    return 1.6 * width;
  }

  // What the canvas shows: strips of the screen, each rows `first` to
  // `last` and columns `from` to `to`, its cells `size` device pixels wide
  // and twice that high (whole pixels, the same for every cell of the
  // strip), its top left cell at `x`, `y` of the canvas.
  let strips = [];

  function stripOf(row, column) {
    for (const strip of strips) {
      if (row >= strip.first && row <= strip.last && column >= strip.from && column <= strip.to) return strip;
    }
    return null;
  }

  function paint(index) {
    const row = Math.floor(index / COLUMNS) + 1, column = index % COLUMNS + 1, strip = stripOf(row, column);
    if (strip) {
      context.drawImage(tile(cells[index], strip.size), strip.x + (column - strip.from) * strip.size,
                        strip.y + (row - strip.first) * 2 * strip.size);
    }
  }

  function paintAll() {
    context.fillStyle = palette[border] || "#000";
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (shown) for (let i = 0; i < cells.length; ++i) paint(i);
  }

  // The cell under a point of the page (CSS pixels), as [row, column], or
  // null off the strips.
  function cellAt(clientX, clientY) {
    const box = canvas.getBoundingClientRect(), ratio = canvas.width / box.width;
    const x = (clientX - box.left) * ratio, y = (clientY - box.top) * ratio;
    for (const strip of strips) {
      const column = strip.from + Math.floor((x - strip.x) / strip.size);
      const row = strip.first + Math.floor((y - strip.y) / (2 * strip.size));
      if (stripOf(row, column) === strip) return [row, column];
    }
    return null;
  }

  // The whole screen: all 80x25 cells at the largest size that fits,
  // centred on a whole device pixel.
  function wholeView(width, height) {
    const size = Math.max(1, Math.min(Math.floor(width / COLUMNS), Math.floor(height / (2 * ROWS))));
    return [{ first: 1, last: ROWS, from: 1, to: COLUMNS, size, x: Math.max(0, Math.floor((width - size * COLUMNS) / 2)),
              y: Math.max(0, Math.floor((height - 2 * size * ROWS) / 2)) }];
  }

  // Close up, what a user needs while stepping, each part at the largest
  // size that fits: the switch panel (rows 8 to 15, columns 20 to 61, or
  // 21 to 60 without its sides where that makes the switches larger), then
  // the readout (row 20) and the jump legend (rows 24 and 25), columns 19
  // to 63, at the panel's size or the largest that fits the width. The
  // blank rows between them give up their height first: each gap is at
  // least half a text row. Where there is room for the screen's own rows
  // from the top, all show, as the screen has them.
  const TEXT_FROM = 19, TEXT_TO = 63, TEXT_COLUMNS = TEXT_TO - TEXT_FROM + 1;
  function closeView(width, height, ratio) {
    const widest = Math.floor(width / TEXT_COLUMNS);
    const fit = (columns) => {
      let size = Math.floor(width / columns);
      while (size > 1 && 16 * size + 8 * Math.min(size, widest) > height) --size;
      return Math.max(1, size);
    };
    const framed = fit(42), bare = fit(40);
    const size = framed >= bare || 5 * framed >= FINGER * ratio ? framed : bare;
    const side = size === framed ? 20 : 21, text = Math.max(1, Math.min(size, widest));
    const spare = Math.max(0, height - 16 * size - 6 * text);
    const top = spare >= 28 * text;
    const gap = top ? [8 * text, 6 * text] : [Math.min(8 * text, Math.floor(spare * 4 / 7)), Math.min(6 * text, Math.floor(spare * 3 / 7))];
    // Aligned column for column where both sizes are the same.
    const textX = Math.floor((width - TEXT_COLUMNS * text) / 2);
    const panelX = size === text ? textX + (side - TEXT_FROM) * text : Math.floor((width - (82 - 2 * side) * size) / 2);
    let y = Math.max(0, Math.floor((height - 16 * size - 6 * text - gap[0] - gap[1] - (top ? 14 * text : 0)) / 2));
    const view = [];
    const add = (first, last, from, to, cell, x) => {
      view.push({ first, last, from, to, size: cell, x, y });
      y += (last - first + 1) * 2 * cell;
    };
    if (top) add(1, 7, TEXT_FROM, TEXT_TO, text, textX);
    add(8, 15, side, 81 - side, size, panelX);
    y += gap[0];
    add(20, 20, TEXT_FROM, TEXT_TO, text, textX);
    y += gap[1];
    add(24, 25, TEXT_FROM, TEXT_TO, text, textX);
    return view;
  }

  // The whole screen where its switches are a finger's width (44 CSS
  // pixels: five cells) and so its text is large enough to read; else the
  // switches close up, with the bar that names the view and offers the
  // other. The canvas covers the display area with a backing store of
  // exactly its device pixels (as the browser reports them), so nothing is
  // resampled.
  const FINGER = 44;
  const view = document.getElementById("view");
  let closeUp = false, wholeAsked = false, laid = "";

  function chooseView(later) {
    const ratio = window.devicePixelRatio || 1, box = canvas.getBoundingClientRect(), bar = view.getBoundingClientRect();
    // The whole screen would have the bar's height too where it stands above.
    const above = bar.height > 0 && bar.left < box.right && bar.right > box.left ? bar.height : 0;
    const whole = wholeView(Math.round(box.width * ratio), Math.round((box.height + above) * ratio))[0].size * 5 >= FINGER * ratio;
    closeUp = !whole && !wholeAsked;
    const state = whole ? "off" : "on";
    // (From inside a resize observer the bar changes in the next frame,
    // which the observer then sees.)
    if (view.dataset.bar !== state) {
      if (later) requestAnimationFrame(() => { view.dataset.bar = state; });
      else view.dataset.bar = state;
    }
    document.getElementById("view-name").textContent = closeUp ? "Switches up close" : "Whole screen";
    document.getElementById("view-change").textContent = closeUp ? "Whole screen" : "Switches up close";
    if (!over) {
      canvas.setAttribute("aria-label", "The program's screen" + (closeUp ? ", close up" : "") +
                          ": the eight address switches of a Quorl adapter. Tap a switch to flip it.");
    }
  }

  function layout(width, height) {
    chooseView(true);
    const ratio = window.devicePixelRatio || 1, key = [width, height, ratio, closeUp].join();
    if (key === laid) return;
    laid = key;
    canvas.width = width;
    canvas.height = height;
    strips = closeUp ? closeView(width, height, ratio) : wholeView(width, height);
    tiles = new Map();
    paintAll();
  }

  document.getElementById("view-change").addEventListener("click", () => {
    wholeAsked = closeUp;
    layoutFromCss();
  });
  addEventListener("resize", () => chooseView(false));

  function layoutFromCss() {
    const ratio = window.devicePixelRatio || 1, box = canvas.getBoundingClientRect();
    layout(Math.round(box.width * ratio), Math.round(box.height * ratio));
  }

  function watchSize() {
    const observer = new ResizeObserver((entries) => {
      // The browser's own count of device pixels, where it has one and it
      // agrees with the CSS size times the ratio (an emulated ratio may
      // not reach it); else that product, rounded.
      const entry = entries[entries.length - 1], ratio = window.devicePixelRatio || 1;
      const device = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      const css = entry.contentRect;
      if (device && Math.abs(device.inlineSize - css.width * ratio) < 1 && Math.abs(device.blockSize - css.height * ratio) < 1) {
        layout(device.inlineSize, device.blockSize);
      } else {
        layoutFromCss();
      }
    });
    try {
      observer.observe(canvas, { box: "device-pixel-content-box" });
    } catch (e) {
      observer.observe(canvas);
    }
  }

  // Draws the cells that changed; everything when the border changes (at
  // the start and at the end), as the border surrounds them all.
  function show(frame, newBorder) {
    const whole = !shown || newBorder !== border;
    let changed = 0;
    for (let i = 0; i < frame.length; ++i) {
      if (!whole && cells[i] === frame[i]) continue;
      cells[i] = frame[i];
      if (!whole) paint(i);
      ++changed;
    }
    border = newBorder;
    const first = !shown;
    shown = true;
    if (whole) {
      display.style.background = palette[border];
      paintAll();
    }
    if (first) stats.firstFullScreen = performance.now();
    stats.frames += 1;
    stats.changedCells = changed;
    stats.lastShow = performance.now();
  }

  // ---- keys, buttons and taps ----

  const inputs = [];
  let wake = null;
  let over = false;

  function push(input) {
    if (over) return;
    unlockAudio();
    inputs.push(input);
    if (wake) wake();
  }

  function waitInput(milliseconds) {
    if (inputs.length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      let timer = 0;
      wake = () => { wake = null; clearTimeout(timer); resolve(); };
      if (milliseconds >= 0) timer = setTimeout(wake, milliseconds);
    });
  }

  function nextInput(name, size) {
    const input = inputs.shift();
    if (!input) return 0;
    if (input.key !== undefined) {
      stringToUTF8(input.key, name, size);
      return 1 | (input.modifiers << 8);
    }
    return 2 | (input.row << 8) | (input.column << 16);
  }

  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.ctrlKey ? 4 : 0);
  }

  // The browser's own keys that stay the browser's: Tab moves between the
  // buttons, Ctrl or Cmd with a character are its shortcuts (Print, copy,
  // zoom), F5, F11 and F12 reload, go full screen, open its tools. The
  // program still sees each (it beeps) except Tab and Cmd.
  function browserKeeps(event) {
    return (event.ctrlKey && event.key.length === 1) || ["F5", "F11", "F12"].includes(event.key);
  }

  addEventListener("keydown", (event) => {
    if (over || event.metaKey || event.isComposing) return;
    if (event.key === "Tab" && !event.ctrlKey && !event.altKey) return;
    const onButton = event.target instanceof HTMLButtonElement;
    if (onButton && (event.key === "Enter" || event.key === " ")) return;
    if (!browserKeeps(event)) event.preventDefault();
    push({ key: event.key, modifiers: modifiers(event) });
  });

  // Each button acts when touched (or pressed by the mouse), not when
  // released, and held it repeats as a PC key does (after half a second,
  // ten a second); from the keyboard (Enter or Space on it) on its click.
  let repeating = 0;
  function stopRepeat() {
    clearTimeout(repeating);
    clearInterval(repeating);
    repeating = 0;
  }
  const presses = [];
  for (const button of document.querySelectorAll("#keys button")) {
    const press = () => {
      presses.push(performance.now());
      push({ key: button.dataset.key, modifiers: 0 });
    };
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      stopRepeat();
      press();
      repeating = setTimeout(() => { repeating = setInterval(press, 100); }, 500);
    });
    for (const end of ["pointerup", "pointercancel", "pointerleave"]) button.addEventListener(end, stopRepeat);
    // A touch keeps its button captured, so no pointerleave comes when the
    // finger slides off: the move tells.
    button.addEventListener("pointermove", (event) => {
      const box = button.getBoundingClientRect();
      if (event.clientX < box.left || event.clientX >= box.right || event.clientY < box.top || event.clientY >= box.bottom) {
        stopRepeat();
      }
    });
    button.addEventListener("click", (event) => {
      if (event.detail === 0) push({ key: button.dataset.key, modifiers: 0 });
    });
  }

  // A press on the screen acts as a button does: the primary button or one
  // finger, let go on the press area it went down on without having left
  // it. Another button, a second finger, a move off the area or the
  // browser taking the gesture (a scroll) press nothing. The program names
  // its areas, one number a cell (0: none).
  let areas = new Uint8Array(COLUMNS * ROWS), pressed = null;
  const fingers = new Set();
  function areaAt(event) {
    const at = cellAt(event.clientX, event.clientY);
    return at ? areas[(at[0] - 1) * COLUMNS + at[1] - 1] : 0;
  }
  canvas.addEventListener("pointerdown", (event) => {
    fingers.add(event.pointerId);
    const at = cellAt(event.clientX, event.clientY), area = areaAt(event);
    pressed = fingers.size === 1 && event.button === 0 && area ? { id: event.pointerId, area, at } : null;
    if (!pressed) return;
    event.preventDefault();
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener("pointermove", (event) => {
    if (pressed && event.pointerId === pressed.id && areaAt(event) !== pressed.area) pressed = null;
  });
  canvas.addEventListener("pointerup", (event) => {
    fingers.delete(event.pointerId);
    if (pressed && event.pointerId === pressed.id && areaAt(event) === pressed.area) {
      push({ row: pressed.at[0], column: pressed.at[1] });
    }
    pressed = null;
  });
  canvas.addEventListener("pointercancel", (event) => {
    fingers.delete(event.pointerId);
    pressed = null;
  });

  // ---- the speaker ----

  // Browsers start audio only after a gesture: the first key or tap
  // resumes the context. Making it takes tens of milliseconds of the main
  // thread, so it is made neither on the way to the first screen nor on a
  // key's, but in a task of its own at the first sign of a user (the
  // pointer moving or touching, the focus, a key), so that the sound device
  // is already opening (which takes Firefox up to two seconds) while the
  // first key comes. Tones started before it runs wait, then sound one
  // after the other at their own lengths; every tone starts when the last
  // ends.
  let audio = null, unlocked = false;
  let waitingTones = [];
  let lastToneEnds = 0;
  const tones = [];
  const PRESENCE = ["pointermove", "pointerdown", "keydown", "focusin"];

  function makeAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!audio && Context) {
      audio = new Context();
      stats.audioMade = performance.now();
    }
    if (unlocked) unlockAudio();
  }
  function soon() {
    for (const type of PRESENCE) removeEventListener(type, soon, true);
    setTimeout(makeAudio, 0);
  }
  for (const type of PRESENCE) addEventListener(type, soon, true);

  function unlockAudio() {
    unlocked = true;
    // (A context made after a gesture may run already: then the tones
    // waiting for it play at once.)
    if (audio) audio.resume().then(playWaiting, () => {});
  }

  // A square wave of `hertz` from `at` for `seconds`, into `destination`:
  // the one recipe for the page's tones and for the tests' offline render.
  function squareWave(audioContext, destination, hertz, seconds, at) {
    const oscillator = audioContext.createOscillator();
    const volume = audioContext.createGain();
    oscillator.type = "square";
    oscillator.frequency.value = hertz;
    volume.gain.value = 0.15;
    oscillator.connect(volume);
    volume.connect(destination);
    oscillator.start(at);
    oscillator.stop(at + seconds);
  }

  function play(hertz, milliseconds) {
    const at = Math.max(audio.currentTime, lastToneEnds);
    squareWave(audio, audio.destination, hertz, milliseconds / 1000, at);
    lastToneEnds = at + milliseconds / 1000;
    tones.push({ hertz, milliseconds, at, requested: performance.now() });
  }

  function playWaiting() {
    const waiting = waitingTones;
    waitingTones = [];
    for (const waited of waiting) play(waited[0], waited[1]);
  }

  function tone(hertz, milliseconds) {
    if (audio && audio.state === "running") {
      playWaiting();
      play(hertz, milliseconds);
    } else if (waitingTones.length < 64) {
      waitingTones.push([hertz, milliseconds]);
    }
  }

  // ---- the rest of the page ----

  // The end: nothing on the page names the address any more, and the only
  // thing left to do is to start again.
  function ended() {
    over = true;
    stopRepeat();
    stats.ended = performance.now();
    describe("");
    sheet("");
    document.getElementById("keys").hidden = true;
    view.hidden = true;
    canvas.setAttribute("aria-label", "The program has ended.");
    const again = document.getElementById("again");
    again.hidden = false;
    again.focus();
  }

  document.getElementById("again").addEventListener("click", () => location.reload());
  // A new fragment is a new command line: the program starts again with it.
  addEventListener("hashchange", () => location.reload());

  function describe(words) {
    document.getElementById("readout").textContent = words;
  }

  // The sheet for Print: its title, then each address's block, kept whole
  // on a page; the blank lines between them stay text, so the sheet's text
  // is the program's sheet exactly.
  function sheet(text) {
    const printed = document.getElementById("sheet");
    printed.textContent = "";
    const blocks = text ? text.split("\n\n") : [];
    blocks.forEach((block, index) => {
      if (index > 0) printed.appendChild(document.createTextNode("\n\n"));
      const kept = document.createElement("div");
      kept.textContent = block;
      printed.appendChild(kept);
    });
  }

  function fragmentError(message) {
    document.getElementById("notice").textContent = message;
  }

  function pressAreas(cellAreas) {
    areas = Uint8Array.from(cellAreas);
  }

  function setPalette(rgb) {
    palette = [];
    for (let i = 0; i < 16; ++i) palette.push("rgb(" + rgb[3 * i] + "," + rgb[3 * i + 1] + "," + rgb[3 * i + 2] + ")");
  }

  // Where the cells are: the canvas's place in device pixels of the page,
  // the strips, and the least target and text size of the view in CSS
  // pixels.
  function geometry() {
    const box = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
    const panel = strips.find((strip) => strip.first <= 9 && strip.last >= 14);
    return { left: Math.round(box.left * ratio), top: Math.round(box.top * ratio), strips, ratio, closeUp,
             target: 5 * panel.size / ratio, fontSize: Math.min(...strips.map((strip) => fontSize(strip.size))) / ratio,
             backing: [canvas.width, canvas.height], css: [box.width, box.height], place: [box.left, box.top] };
  }

  // A new pixel ratio at the same CSS size (a window moved to another
  // screen, an emulated phone) does not always resize the box.
  function watchRatio() {
    const query = window.matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
    query.addEventListener("change", () => {
      layoutFromCss();
      watchRatio();
    }, { once: true });
  }

  chooseView(false);
  layoutFromCss();
  watchSize();
  watchRatio();

  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }

  return {
    show, tone, ended, waitInput, nextInput, describe, sheet, fragmentError, palette: setPalette, pressAreas,
    squareWave, geometry, stats, tones, cells: () => Array.from(cells), border: () => border,
    over: () => over, inputsWaiting: () => inputs.length, presses,
  };
})();
