// The page's side of #check, put in front of the program after the page's
// own script (console/web/page/page.js): what came from the browser for
// each prompt (keys, taps, buttons), described as the report shows it;
// buttons for the answers a phone has no key for; the facts only the
// browser knows; the question left for after the end; and the report, in
// a text to copy.
var quorlCheck = (function () {
  "use strict";

  let arrived = [];
  let bar = null;

  function quoted(text) {
    return JSON.stringify(String(text));
  }

  function modifierNames(event) {
    return (event.shiftKey ? "Shift+" : "") + (event.ctrlKey ? "Ctrl+" : "") + (event.altKey ? "Alt+" : "") +
      (event.metaKey ? "Meta+" : "");
  }

  function record(text) {
    if (bar) arrived.push(text);
  }

  // Seen before the page's own handlers, as the browser gave them.
  addEventListener("keydown", (event) => {
    if (!event.isTrusted) return;  // a button of the check's own, recorded as such
    record("{key " + modifierNames(event) + quoted(event.key) + " code " + quoted(event.code) +
           (event.repeat ? " repeat" : "") + "}");
  }, true);
  addEventListener("pointerdown", (event) => {
    const target = event.target;
    if (target instanceof HTMLButtonElement && target.dataset.key) {
      record("{" + event.pointerType + " on the button " + quoted(target.dataset.key) + "}");
    } else if (target instanceof HTMLCanvasElement) {
      record("{" + event.pointerType + " at " + Math.round(event.clientX) + "," + Math.round(event.clientY) + " px}");
    }
  }, true);

  function makeButton(label, title, action) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = label;
    button.setAttribute("aria-label", title);
    button.addEventListener("click", action);
    return button;
  }

  // A key the page's own handler takes as typed.
  function typeKey(key) {
    dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
  }

  const style = "min-width: 3.4em; min-height: 44px; font: inherit; font-size: 18px; color: #fff; " +
    "background: #0000aa; border: 2px solid #aaa; border-radius: 4px; touch-action: manipulation;";

  // The answers a phone has no key for: y and n to the questions, and
  // Space for a key it lacks.
  function start() {
    bar = document.createElement("div");
    bar.id = "check-answers";
    bar.setAttribute("role", "group");
    bar.setAttribute("aria-label", "Answers to the check");
    bar.style.cssText = "display: flex; flex-wrap: wrap; gap: 6px; justify-content: center; padding: 8px; background: #000;";
    // No destructuring here: the build's script minifier does not parse it.
    for (const answer of [["y", "Yes", "y"], ["n", "No", "n"], ["No such key", "A key I do not have", " "]]) {
      const label = answer[0], title = answer[1], key = answer[2];
      const button = makeButton(label, title, () => {
        record("{the check's button " + quoted(title) + "}");
        typeKey(key);
      });
      button.style.cssText = style;
      bar.appendChild(button);
    }
    said = document.createElement("p");
    said.id = "check-prompt";
    said.setAttribute("aria-live", "polite");
    said.style.cssText = "flex-basis: 100%; margin: 0; color: #fff; text-align: center; white-space: pre-line;";
    bar.prepend(said);
    const keys = document.getElementById("keys");
    keys.parentNode.insertBefore(bar, keys.nextSibling);
  }

  // Close up, the screen's prompt and hint rows (17 and 18) are not shown:
  // the bar says them as text, which wraps to any width.
  let said = null;
  const show = quorlPage.show;
  quorlPage.show = (frame, border) => {
    show(frame, border);
    if (!said) return;
    let text = "";
    if (quorlPage.geometry().closeUp) {
      for (let i = 16 * 80; i < 18 * 80; ++i) text += (i % 80 ? "" : "\n") + String.fromCodePoint(frame[i] & 0xffff);
    }
    said.textContent = text.replace(/ +/g, " ").trim();
  };

  function takeArrived() {
    const text = arrived.join(" ");
    arrived = [];
    return text;
  }

  function overlay(id) {
    const box = document.createElement("section");
    box.id = id;
    box.style.cssText = "position: absolute; left: 0; right: 0; top: 0; bottom: 80px; overflow: auto; padding: 12px; " +
      "color: #fff; background: #000; display: flex; flex-direction: column; gap: 8px;";
    document.getElementById("display").appendChild(box);
    return box;
  }

  // The question left for after the end, once the page shows its end: the
  // answer is y or n, by key or button; null when none came in time.
  function ask(question, milliseconds) {
    if (bar) bar.hidden = true;
    const box = overlay("check-question");
    box.style.top = "auto";
    box.style.background = "#0000aa";
    const text = document.createElement("p");
    text.textContent = question;
    text.style.margin = "0";
    box.appendChild(text);
    return new Promise((resolve) => {
      let timer = 0;
      const answer = (value) => {
        clearTimeout(timer);
        removeEventListener("keydown", onKey, true);
        box.remove();
        resolve(value);
      };
      const onKey = (event) => {
        if (event.key.length === 1) answer(event.key);
        else if (event.key === "Enter") answer("");
      };
      addEventListener("keydown", onKey, true);
      const row = document.createElement("div");
      row.style.cssText = "display: flex; gap: 6px;";
      for (const value of ["y", "n"]) {
        const button = makeButton(value, value === "y" ? "Yes" : "No", () => answer(value));
        button.style.cssText = style;
        row.appendChild(button);
      }
      box.appendChild(row);
      row.firstChild.focus();
      timer = setTimeout(() => answer(null), milliseconds);
    });
  }

  function facts() {
    const lines = [];
    const fact = (name, value) => lines.push(name + "\t" + value);
    fact("engine", navigator.userAgent);
    if (navigator.userAgentData) {
      fact("brands", navigator.userAgentData.brands.map((b) => b.brand + " " + b.version).join(", ") +
           "; platform " + navigator.userAgentData.platform + (navigator.userAgentData.mobile ? ", mobile" : ""));
    }
    const visual = window.visualViewport;
    fact("viewport", innerWidth + "x" + innerHeight + " CSS px" +
         (visual ? "; visual " + Math.round(visual.width) + "x" + Math.round(visual.height) + " at scale " + visual.scale : "") +
         "; screen " + screen.width + "x" + screen.height +
         (screen.orientation ? ", " + screen.orientation.type : ""));
    fact("pixel ratio", String(window.devicePixelRatio || 1));
    const media = (query) => matchMedia(query).matches;
    fact("touch", "at most " + (navigator.maxTouchPoints || 0) + " touch points; pointer " +
         (media("(pointer: coarse)") ? "coarse" : media("(pointer: fine)") ? "fine" : "none") +
         ", hover " + (media("(hover: hover)") ? "yes" : "no"));
    const Context = window.AudioContext || window.webkitAudioContext;
    fact("sound", (Context ? "WebAudio" : "no WebAudio") + "; " + quorlPage.tones.length +
         " tones played during the check (the first key or tap starts the sound)");
    const g = quorlPage.geometry();
    fact("glyphs", "line and block glyphs drawn as rectangles, the rest in a " + g.fontSize.toFixed(1) +
         " CSS px font at least; " + (g.closeUp ? "the switches up close" : "the whole screen") + ", strips " +
         g.strips.map((s) => "rows " + s.first + "-" + s.last + " columns " + s.from + "-" + s.to + " in cells of " +
                      s.size + "x" + 2 * s.size).join(", ") + " device px; switches " + g.target.toFixed(1) + " CSS px wide");
    fact("page", location.protocol.replace(":", "") + (media("(display-mode: standalone)") ? ", installed" : "") +
         "; language " + navigator.language);
    return lines.join("\n");
  }

  // The report where the screen was, with a button to copy it.
  function report(text, allAsExpected) {
    if (bar) bar.remove();
    bar = null;
    const box = overlay("check-report");
    const title = document.createElement("h2");
    title.textContent = allAsExpected ? "Check report: every check as expected" : "Check report";
    title.style.cssText = "margin: 0; font-size: 18px;";
    const area = document.createElement("textarea");
    area.id = "check-text";
    area.readOnly = true;
    area.value = text;
    area.setAttribute("aria-label", "The check's report");
    area.style.cssText = "flex: 1; min-height: 8em; font: 13px/1.3 monospace; color: #fff; background: #000; " +
      "border: 1px solid #aaa; white-space: pre; overflow: auto;";
    const copied = document.createElement("span");
    copied.setAttribute("aria-live", "polite");
    const copy = makeButton("Copy the report", "Copy the report", () => {
      const done = () => { copied.textContent = "Copied."; };
      const fallback = () => {
        area.focus();
        area.select();
        copied.textContent = document.execCommand("copy") ? "Copied." : "Select the text and copy it.";
      };
      if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).then(done, fallback);
      else fallback();
    });
    copy.id = "check-copy";
    copy.style.cssText = style + " align-self: flex-start;";
    box.append(title, area, copy, copied);
    quorlCheck.text = text;
  }

  return { start, takeArrived, ask, facts, report, held: "", text: null };
})();
