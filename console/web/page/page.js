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
  let cellWidth = 8, cellHeight = 16;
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

  function tile(value) {
    let drawn = tiles.get(value);
    if (drawn) return drawn;
    drawn = document.createElement("canvas");
    drawn.width = cellWidth;
    drawn.height = cellHeight;
    const pen = drawn.getContext("2d");
    const glyph = value & 0xffff, fg = palette[(value >> 16) & 15], bg = palette[(value >> 20) & 15];
    pen.fillStyle = bg;
    pen.fillRect(0, 0, cellWidth, cellHeight);
    pen.fillStyle = fg;
    // (No destructuring here: Emscripten 3.1's minifier mangles it.)
    if (LINES[glyph]) {
      const x = linePlaces(cellWidth, 8, 2), y = linePlaces(cellHeight, 16, 6);
      for (const box of LINES[glyph]) pen.fillRect(x[box[0]], y[box[1]], x[box[2]] - x[box[0]], y[box[3]] - y[box[1]]);
    } else if (BLOCKS[glyph]) {
      const x = [0, Math.round(cellWidth / 2), cellWidth], y = [0, Math.round(cellHeight / 2), cellHeight];
      for (const box of BLOCKS[glyph]) pen.fillRect(x[box[0]], y[box[1]], x[box[2]] - x[box[0]], y[box[3]] - y[box[1]]);
    } else if (glyph !== 32 && glyph !== 0 && glyph !== 0xa0) {
      pen.font = fontSize() + "px 'DejaVu Sans Mono', Menlo, Consolas, monospace";
      pen.textAlign = "center";
      pen.textBaseline = "middle";
      pen.fillText(String.fromCodePoint(glyph), cellWidth / 2, cellHeight / 2);
    }
    tiles.set(value, drawn);
    return drawn;
  }

  // The text's size in the cell, in device pixels.
  function fontSize() {
    return Math.min(cellHeight * 0.8, cellWidth / 0.6);
  }

  function paint(index) {
    const column = index % COLUMNS;
    if (closeUp && (column < CLOSE_FIRST - 1 || column >= CLOSE_FIRST - 1 + CLOSE_COLUMNS)) return;
    context.drawImage(tile(cells[index]), originX + (index % COLUMNS) * cellWidth,
                      originY + Math.floor(index / COLUMNS) * cellHeight);
  }

  function paintAll() {
    context.fillStyle = palette[border] || "#000";
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (shown) for (let i = 0; i < cells.length; ++i) paint(i);
  }

  // The canvas covers the display area with a backing store of exactly its
  // device pixels (as the browser reports them), so nothing is resampled.
  // The cells take whole device pixels each, the same for every cell, in
  // the PC's 1:2 shape, centred on a whole device pixel in the border.
  // Close up, the columns around the switch panel, the readout and the
  // jump legend (19 to 62) fill the width instead of all 80: the same
  // cells, larger, for a window too narrow for the whole screen to be read.
  const CLOSE_FIRST = 19, CLOSE_COLUMNS = 44;
  let originX = 0, originY = 0, closeUp = false;
  function layout(width, height) {
    if (width === canvas.width && height === canvas.height && tiles.size > 0 && laidClose === closeUp) return;
    laidClose = closeUp;
    canvas.width = width;
    canvas.height = height;
    const columns = closeUp ? CLOSE_COLUMNS : COLUMNS;
    cellWidth = Math.max(1, Math.min(Math.floor(width / columns), Math.floor(height / (2 * ROWS))));
    cellHeight = 2 * cellWidth;
    originX = Math.floor((width - cellWidth * columns) / 2) - (closeUp ? (CLOSE_FIRST - 1) * cellWidth : 0);
    originY = Math.max(0, Math.floor((height - cellHeight * ROWS) / 2));
    if (!closeUp) originX = Math.max(0, originX);
    tiles = new Map();
    paintAll();
  }
  let laidClose = false;

  // A narrow window shows the switches close up unless asked for the
  // whole screen; its bar names the view and offers the other.
  const narrow = window.matchMedia("(max-width: 599px)");
  let wholeAsked = false;
  function chooseView() {
    closeUp = narrow.matches && !wholeAsked;
    document.getElementById("view-name").textContent = closeUp ? "Switches up close" : "Whole screen";
    document.getElementById("view-change").textContent = closeUp ? "Whole screen" : "Switches up close";
    if (document.getElementById("again").hidden) {
      canvas.setAttribute("aria-label", "The program's screen" + (closeUp ? ", close up" : "") +
                          ": the eight address switches of a Quorl adapter. Tap a switch to flip it.");
    }
  }
  document.getElementById("view-change").addEventListener("click", () => {
    wholeAsked = closeUp;
    chooseView();
    layoutFromCss();
  });
  narrow.addEventListener("change", () => {
    chooseView();
    layoutFromCss();
  });
  chooseView();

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
    if (first) {
      stats.firstFullScreen = performance.now();
      setTimeout(() => { if (!audio) makeAudio(); }, 0);
    }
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

  canvas.addEventListener("pointerdown", (event) => {
    const box = canvas.getBoundingClientRect(), ratio = canvas.width / box.width;
    const column = Math.floor(((event.clientX - box.left) * ratio - originX) / cellWidth) + 1;
    const row = Math.floor(((event.clientY - box.top) * ratio - originY) / cellHeight) + 1;
    if (column < 1 || column > COLUMNS || row < 1 || row > ROWS) return;
    event.preventDefault();
    push({ row, column });
  });

  // ---- the speaker ----

  // Browsers start audio only after a gesture: the first key or tap
  // resumes the context. It is made once the first screen shows, so that
  // the sound device is already opening (which takes Firefox up to two
  // seconds) while the page waits for that first key. Tones started before it runs wait, then
  // sound one after the other at their own lengths; every tone starts when
  // the last ends.
  let audio = null;
  let waitingTones = [];
  let lastToneEnds = 0;
  const tones = [];

  function makeAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (Context) audio = new Context();
  }

  function unlockAudio() {
    if (!audio) makeAudio();
    if (audio && audio.state !== "running") audio.resume().then(playWaiting, () => {});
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
    document.getElementById("view").hidden = true;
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

  function setPalette(rgb) {
    palette = [];
    for (let i = 0; i < 16; ++i) palette.push("rgb(" + rgb[3 * i] + "," + rgb[3 * i + 1] + "," + rgb[3 * i + 2] + ")");
  }

  // Where the cells are, in device pixels of the page, and which columns
  // show.
  function geometry() {
    const box = canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
    return { left: Math.round(box.left * ratio) + originX, top: Math.round(box.top * ratio) + originY,
             width: cellWidth * COLUMNS, height: cellHeight * ROWS, cellWidth, cellHeight, ratio,
             firstColumn: closeUp ? CLOSE_FIRST : 1, lastColumn: closeUp ? CLOSE_FIRST + CLOSE_COLUMNS - 1 : COLUMNS,
             closeUp, fontSize: fontSize() / ratio,
             backing: [canvas.width, canvas.height], css: [box.width, box.height] };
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

  layoutFromCss();
  watchSize();
  watchRatio();

  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }

  return {
    show, tone, ended, waitInput, nextInput, describe, sheet, fragmentError, palette: setPalette,
    squareWave, geometry, stats, tones, cells: () => Array.from(cells), border: () => border,
    over: () => over, inputsWaiting: () => inputs.length, presses,
  };
})();
