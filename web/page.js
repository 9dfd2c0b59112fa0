// The page's side of the browser host: the console memory drawn as the PC's text screen on a
// canvas, the keyboard as PC key codes, the speaker through Web Audio, the printed pages, the
// disk's files and the learner's own folder kept in the browser's storage, the choice of the
// program (the displayer, or the editor at ?edit=NN or ?edit=FILE.PAS), and the test hook
// window.diskTest.
// Screen places given out are 1-based (column, row); cells are 0-based, 80 to a row, two bytes
// each (code page 437 character, attribute: foreground bits 0-3, background 4-6, blink 7).
"use strict";

(function () {
  // What a page that cannot start says instead of a black box: plainly, what is wrong and
  // what to do.
  function cannotStart(text) {
    const loading = document.getElementById("loading");
    loading.textContent = text;
    loading.className = "cannot-start";
  }
  // Opened straight from a folder: browsers refuse the page its own files there.
  if (location.protocol === "file:") {
    cannotStart("This page was opened as a file (file://), and browsers refuse such a page its own files, so the disk cannot start. " +
      "Serve the folder instead: in it, run \"python3 -m http.server\" and open http://localhost:8000/ (or put the folder on any web server).");
    return;
  }
  if (typeof diskGlyphBitmaps === "undefined") {
    cannotStart("The file glyphs.js is missing from the page's folder, so the screen cannot be drawn: copy the whole folder the build made (index.html, page.js, glyphs.js, disk.js, disk.wasm and disk/).");
    return;
  }

  const columns = 80, rows = 25, glyphWidth = 8, glyphHeight = 16;
  // The PC's 16 colours.
  const palette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  // The PC's display runs at 70 frames a second: blinking text changes every 16 frames, the
  // cursor every 8.
  const blinkHalfPeriodMs = 16000 / 70, cursorHalfPeriodMs = 8000 / 70;
  const printerNotReady = 152;
  const diskFolder = "/disk";
  // The learner's own folder: the editor's copies of listings and new files, kept apart from
  // the disk's originals (as 'tutorial-disk edit NN' copies a listing into the user's folder),
  // in a record of their own that restoring the disk's originals leaves alone.
  const ownFolder = "/yours";

  const glyphBits = Uint8Array.from(atob(diskGlyphBitmaps), (c) => c.charCodeAt(0));
  const codeOfUnicode = new Map();
  diskGlyphUnicode.forEach((u, code) => { if (code > 0 && !codeOfUnicode.has(u)) codeOfUnicode.set(u, code); });
  codeOfUnicode.set(0x20, 0x20);

  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d", { alpha: false });
  const image = context.createImageData(columns * glyphWidth, rows * glyphHeight);
  const pixels = new Uint32Array(image.data.buffer);
  const rgba = palette.map((c) => (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | (c >> 16)) >>> 0);

  const params = new URLSearchParams(location.search);
  // ?edit=NN (1-25) or ?edit=FILE.PAS: the editor on that listing in the learner's folder,
  // instead of the displayer. A name is one plain file name of that folder, no path.
  const editWord = params.has("edit") ? params.get("edit").trim() : null;
  const editing = editWord !== null;
  function editable(word) {
    if (/^\d+$/.test(word)) return /^(0?[1-9]|1\d|2[0-5])$/.test(word);
    return /^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$/.test(word);
  }

  // The page's state, in one place.
  const state = {
    started: false,        // the program's memory is there to draw
    taken: false,          // a program uses the console
    ended: null,           // the displayer's exit code once it has ended
    keys: [],              // PC key codes typed and not yet read (256 + scan code: extended)
    keyWake: null,         // the program's key wait, to wake when a key comes
    keyTimer: 0,           // its time-out, when it has one
    sleepWake: null,       // the program's sleep, to wake early on the break key
    sleepTimer: 0,
    waiting: false,        // the program waits for a key, its screen drawn
    bells: 0,
    tones: [],             // [hertz, start_ms, end_ms or null]
    printed: "",           // the printer's text so far, code page 437 as Unicode
    paper: "",             // what the panel holds: the text since it was last torn off
    drawPending: false,
    shown: new Uint32Array(columns * rows).fill(0xffffffff),  // what the canvas shows, per cell
    phaseTimer: 0,         // the next blink or cursor phase's drawing
    audio: null,           // the AudioContext, made on the first key or click
    oscillator: null,
    gain: null,
    audioClosedTold: false,
    storage: null,         // localStorage, or null when the browser refuses it
    seeds: new Map(),      // the disk's original files: name -> Uint8Array
    storageFullTold: false,
    refused: new Set(),
    missing: [],           // the disk's files that could not be fetched: "NAME (why)"    // "folder/name" of files the storage refused (full), until kept
    editName: null,        // the learner's file the editor has open, once known
    firstWaitMs: null,     // the page's time when the first screen waited for a key, drawn
    keyAt: null,           // when the last key was typed, until the screen after it is drawn
    keyToDrawMs: null,     // from the last key typed to its screen drawn
  };

  // ---------------------------------------------------------------------------------------
  // Messages: plain words in the page, never a failure of the disk.

  function tell(text) {
    if (window.diskTest && window.diskTest.messages().includes(text)) return;
    const item = document.createElement("li");
    item.textContent = text;
    document.getElementById("messages").appendChild(item);
  }

  // ---------------------------------------------------------------------------------------
  // The screen.

  function heap() { return Module.HEAPU8; }
  function cellsAddress() { return Module._web_cells(); }
  function cursorPlace() {
    const p = Module._web_cursor();
    return [heap()[p], heap()[p + 1]];
  }

  function scheduleDraw() {
    if (state.drawPending) return;
    state.drawPending = true;
    requestAnimationFrame(() => { state.drawPending = false; draw(performance.now()); });
  }

  // Higher contrast (an option, off so that the PC's colours stay): a colour on its background
  // below the 4.5:1 of the guidelines for text becomes white or black, whichever stands out more.
  function luminance(c) {
    const channel = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * channel(c >> 16) + 0.7152 * channel((c >> 8) & 0xff) + 0.0722 * channel(c & 0xff);
  }
  const contrastOf = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);
  const strongForeground = [];
  for (let attribute = 0; attribute < 128; ++attribute) {
    const fg = palette[attribute & 15], bg = palette[attribute >> 4];
    const best = contrastOf(0xffffff, bg) >= contrastOf(0x000000, bg) ? 15 : 0;
    strongForeground.push(rgba[contrastOf(fg, bg) >= 4.5 ? attribute & 15 : best]);
  }
  const contrastBox = document.getElementById("contrast");
  const contrastSetting = "tutorial-disk:" + location.pathname.replace(/[^/]*$/, "") + "|settings/contrast";
  try { contrastBox.checked = localStorage.getItem(contrastSetting) === "on"; } catch (error) { /* off */ }
  contrastBox.addEventListener("change", () => {
    try { localStorage.setItem(contrastSetting, contrastBox.checked ? "on" : "off"); } catch (error) { /* for this visit */ }
    state.shown.fill(0xffffffff);
    scheduleDraw();
  });

  function drawCell(index, code, attribute, visible, selected) {
    const x0 = (index % columns) * glyphWidth, y0 = Math.floor(index / columns) * glyphHeight;
    let fg = contrastBox.checked ? strongForeground[attribute & 0x7f] : rgba[attribute & 15], bg = rgba[(attribute >> 4) & 7];
    if (selected) [fg, bg] = [bg, fg];
    const glyph = code * glyphHeight;
    for (let y = 0; y < glyphHeight; ++y) {
      const bits = visible ? glyphBits[glyph + y] : 0;
      let p = (y0 + y) * columns * glyphWidth + x0;
      for (let x = 0; x < glyphWidth; ++x) pixels[p++] = bits & (0x80 >> x) ? fg : bg;
    }
  }

  // Draws the cells that changed since the last frame, the blinking ones at their phase and
  // the cursor as the PC's underline in its cell's colour. Nothing is drawn when nothing
  // changed; with blinking text or a cursor on the screen, the next phase is drawn in time.
  function draw(now) {
    if (!state.started) return;
    const mem = heap(), base = cellsAddress();
    const blinkOn = Math.floor(now / blinkHalfPeriodMs) % 2 === 0;
    const cursorOn = Math.floor(now / cursorHalfPeriodMs) % 2 === 0;
    const [cx, cy] = cursorPlace();
    const cursorIndex = state.taken && state.ended === null && cx < columns && cy < rows ? cy * columns + cx : -1;
    let changed = false, blinking = false;
    for (let i = 0; i < columns * rows; ++i) {
      const code = mem[base + 2 * i], attribute = mem[base + 2 * i + 1];
      const visible = !(attribute & 0x80) || blinkOn;
      if (attribute & 0x80) blinking = true;
      const underline = i === cursorIndex && cursorOn;
      const selected = screenSelection.has(i);
      const key = (selected ? 0x20000 : 0) | (underline ? 0x10000 : 0) | (visible ? 0 : 0x8000) | ((attribute & 0x7f) << 8) | code;
      if (state.shown[i] === key) continue;
      drawCell(i, code, attribute, visible, selected);
      if (underline) {
        const x0 = cx * glyphWidth, y0 = cy * glyphHeight;
        for (let y = glyphHeight - 2; y < glyphHeight; ++y)
          pixels.fill(contrastBox.checked ? strongForeground[attribute & 0x7f] : rgba[attribute & 15], (y0 + y) * columns * glyphWidth + x0, (y0 + y) * columns * glyphWidth + x0 + glyphWidth);
      }
      state.shown[i] = key;
      changed = true;
    }
    if (changed) context.putImageData(image, 0, 0);
    if (changed && state.keyAt !== null) {
      state.keyToDrawMs = performance.now() - state.keyAt;
      state.keyAt = null;
    }
    clearTimeout(state.phaseTimer);
    if (blinking || cursorIndex >= 0) {
      const toBlink = blinking ? blinkHalfPeriodMs - (now % blinkHalfPeriodMs) : Infinity;
      const toCursor = cursorIndex >= 0 ? cursorHalfPeriodMs - (now % cursorHalfPeriodMs) : Infinity;
      state.phaseTimer = setTimeout(scheduleDraw, Math.min(toBlink, toCursor) + 1);
    }
  }

  // Each of the PC's pixels a whole number of the screen's own (device) pixels, the device
  // pixel ratio counted (zoom, a 1.25x or 1.5x screen), the largest the room allows, at a whole
  // device pixel's place, so no stroke is thicker than another. Where even one device pixel a
  // PC pixel does not fit (under 640), a smooth scale, which keeps every glyph legible where
  // dropping rows and columns of pixels would not.
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const box = document.getElementById("screen-box");
    const room = box.clientWidth, height = Math.max(200, window.innerHeight - 40);
    const across = Math.floor(room * ratio / canvas.width), down = Math.floor(height * ratio / canvas.height);
    canvas.style.left = canvas.style.top = "0px";
    if (across >= 1) {
      const whole = Math.max(1, Math.min(across, down));
      // Layout sizes come in 64ths of a CSS pixel: the next one up, never a row short.
      const css = (device) => Math.ceil(device / ratio * 64) / 64 + "px";
      canvas.style.width = css(canvas.width * whole);
      canvas.style.height = css(canvas.height * whole);
      canvas.style.imageRendering = "pixelated";
      // At a whole device pixel: the centring may leave the box between two. A place in CSS
      // pixels is held in 64ths, so the nearest device pixel that is one of those is taken
      // (at 1.25x every fifth, at 1.5x every third).
      const place = canvas.getBoundingClientRect();
      const snapped = (at) => {
        for (let d = Math.ceil(at * ratio - 0.001); d < at * ratio + 64; ++d) {
          const css = d / ratio;
          if (Math.abs(css * 64 - Math.round(css * 64)) < 1e-6) return Math.round(css * 64) / 64 - at;
        }
        return 0;
      };
      canvas.style.left = snapped(place.left) + "px";
      canvas.style.top = snapped(place.top) + "px";
    } else {
      canvas.style.width = room + "px";
      canvas.style.height = room * canvas.height / canvas.width + "px";
      canvas.style.imageRendering = "auto";
    }
  }
  // A zoom changes the device pixel ratio (and, mostly, the window's size too).
  (function watchRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener("change", () => { fitScreen(); watchRatio(); }, { once: true });
  })();
  window.addEventListener("resize", fitScreen);

  // The screen as text, for a screen reader: its rows, and the rows changed since the last
  // wait for a key announced politely.
  function screenRows() {
    const mem = heap(), base = cellsAddress();
    const text = [];
    for (let y = 0; y < rows; ++y) {
      let line = "";
      for (let x = 0; x < columns; ++x) line += String.fromCodePoint(diskGlyphUnicode[mem[base + 2 * (y * columns + x)]]);
      text.push(line);
    }
    return text;
  }
  let rowsSaid = [];
  function sayScreen() {
    const now = screenRows().map((r) => r.replace(/\s+$/, ""));
    const changed = now.filter((r, y) => r !== rowsSaid[y] && r.trim() !== "");
    if (!changed.length && rowsSaid.length) return;
    rowsSaid = now;
    document.getElementById("screen-rows").textContent = now.join("\n");
    document.getElementById("screen-said").textContent = changed.join("\n");
  }

  // ---------------------------------------------------------------------------------------
  // The keyboard, as PC key codes. Scan codes of the extended keys:
  // The codes come from the platform's own table (keys.js, generated from key_codes.h).
  const { key_code: keyCode, scan_code: scanCode } = diskKeyCodes;
  const byName = (table, names) => Object.fromEntries(Object.entries(names).map(([key, name]) => [key, table[name]]));
  const scan = byName(scanCode, {
    Home: "home", ArrowUp: "up", PageUp: "page_up", ArrowLeft: "left", ArrowRight: "right", End: "end",
    ArrowDown: "down", PageDown: "page_down", Insert: "insert", Delete: "del",
  });
  const ctrlScan = byName(scanCode, {
    Home: "ctrl_home", PageUp: "ctrl_page_up", ArrowLeft: "ctrl_left", ArrowRight: "ctrl_right", End: "ctrl_end",
    PageDown: "ctrl_page_down",
  });
  const plainKeys = byName(keyCode, { Enter: "enter", Backspace: "backspace", Tab: "tab", Escape: "esc" });
  // Ctrl with these letters is the disk's (the break key, the line editing keys, the end of
  // the text); the browser keeps every other shortcut. The editor takes three more: Ctrl-G
  // (go to a line), Ctrl-Q (quit) and Ctrl-Y (redo), and has Ctrl-S (save) and Ctrl-Z (undo).
  const ctrlLetters = new Set(editing ? ["a", "c", "d", "f", "g", "q", "s", "y", "z"] : ["a", "c", "d", "f", "s", "z"]);

  // The key's PC code, or null for a key the disk leaves to the browser.
  function pcCode(e) {
    if (e.metaKey) return null;  // the system's and the browser's shortcuts
    // A character made with AltGr or Option (@ { } [ ] \ | ~ on many layouts) is the character
    // typed; Alt with a letter or a digit stays the browser's (its menus).
    if (e.altKey) {
      if ([...e.key].length !== 1 || /^[A-Za-z0-9]$/.test(e.key)) return null;
      const code = codeOfUnicode.get(e.key.codePointAt(0));
      return code === undefined ? -1 : code;
    }
    const f = /^F(\d+)$/.exec(e.key);
    if (f) {
      const n = Number(f[1]);
      if (n < 1 || n > 10) return null;  // F11 and F12 stay the browser's
      return 256 + (e.ctrlKey ? scanCode.ctrl_f1 : e.shiftKey ? scanCode.shift_f1 : scanCode.f1) + n - 1;
    }
    if (e.ctrlKey) {
      if (e.key in ctrlScan) return 256 + ctrlScan[e.key];
      const letter = e.key.length === 1 ? e.key.toLowerCase() : "";
      if (ctrlLetters.has(letter)) return letter.charCodeAt(0) - 96;
      return null;
    }
    if (e.key in scan) return 256 + scan[e.key];
    if (e.key === "Tab" && e.shiftKey) return 256 + scanCode.shift_tab;
    if (e.key in plainKeys) return plainKeys[e.key];
    if ([...e.key].length === 1) {
      const code = codeOfUnicode.get(e.key.codePointAt(0));
      return code === undefined ? -1 : code;  // -1: typed, but not on the PC's keyboard
    }
    return null;
  }

  // The screen has the keyboard when the canvas or the hidden field (a phone's keyboard and
  // input methods) has the focus; a key typed elsewhere on the page (no control focused) goes
  // to the screen too, except Ctrl-C, which then is the browser's copy.
  const typingField = document.getElementById("typing");
  const screenFocused = (target) => target === canvas || target === typingField;

  function keyDown(e) {
    const target = e.target;
    const onPage = target === document.body || target === document.documentElement;
    if (!screenFocused(target) && !onPage) return;
    if (target === typingField && (e.isComposing || e.key === "Unidentified" || e.key === "Process")) return;
    // Ctrl-M: the focus leaves the screen for the page's controls (Tab is the disk's).
    if (e.ctrlKey && !e.altKey && (e.key === "m" || e.key === "M")) {
      e.preventDefault();
      document.getElementById("printer-on").focus();
      return;
    }
    const code = pcCode(e);
    if (code === null) return;
    if (code === 3 && (onPage || screenSelection.text() !== "")) return;  // the browser's copy
    e.preventDefault();
    startAudio();
    if (code === 3) {
      if (state.ended === null) breakKey();
      return;
    }
    typeCode(code);
  }
  document.addEventListener("keydown", keyDown);

  // One PC code typed (-1: a character the PC's keyboard has not, dropped).
  function typeCode(code) {
    if (code === -1 || state.ended !== null) return;
    state.keyAt = performance.now();
    state.keys.push(code);
    rescueSoon();
    wakeForKey();
  }
  // Text as typed: each character its PC code, a line end Enter, a tab Tab.
  function typeText(text) {
    for (const c of text.replace(/\r\n?/g, "\n")) {
      if (c === "\n") typeCode(13);
      else if (c === "\t") typeCode(9);
      else {
        const code = codeOfUnicode.get(c.codePointAt(0));
        if (code !== undefined && code >= 32) typeCode(code);
      }
    }
  }

  // A paste goes through here alone. The text is sent as typed keys; once the editor takes a
  // paste as one piece (the terminal's bracketed paste), this is where it is framed so.
  function pasteText(text) {
    typeText(text);
  }
  document.addEventListener("paste", (e) => {
    const target = e.target;
    if (!screenFocused(target) && target !== document.body) return;
    e.preventDefault();
    startAudio();
    pasteText(e.clipboardData ? e.clipboardData.getData("text/plain") : "");
  });

  // The hidden field takes what a phone's keyboard and an input method give: the keys it
  // reports as keys (above), the characters it inserts, and a composition once it is done.
  typingField.addEventListener("input", (e) => {
    if (e.isComposing) return;
    if (e.inputType === "deleteContentBackward") typeCode(8);
    else if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") typeCode(13);
    else if (e.inputType === "insertFromPaste") { /* the paste event's */ }
    else if (e.data) typeText(e.data);
    typingField.value = "";
  });
  typingField.addEventListener("compositionend", (e) => {
    if (e.data) typeText(e.data);
    typingField.value = "";
  });

  // A tap on the screen gives a phone its keyboard (the hidden field); a click gives the
  // canvas the focus. A drag with the mouse selects the screen's text, copied with Ctrl-C.
  canvas.addEventListener("pointerdown", (e) => {
    startAudio();
    if (e.pointerType === "touch" || e.pointerType === "pen") {
      e.preventDefault();
      typingField.focus({ preventScroll: true });
      return;
    }
    canvas.focus();
    if (e.button === 0) screenSelection.begin(e);
  });
  canvas.addEventListener("pointermove", (e) => screenSelection.move(e));
  window.addEventListener("pointerup", () => screenSelection.end());
  document.addEventListener("copy", (e) => {
    const text = screenSelection.text();
    if (!text || !screenFocused(document.activeElement)) return;
    e.preventDefault();
    e.clipboardData.setData("text/plain", text);
  });

  // The screen's selection: cells from one place to another in reading order, shown inverted.
  const screenSelection = {
    from: null, to: null, dragging: false,
    cellAt(e) {
      const box = canvas.getBoundingClientRect();
      const x = Math.min(columns - 1, Math.max(0, Math.floor((e.clientX - box.left) / box.width * columns)));
      const y = Math.min(rows - 1, Math.max(0, Math.floor((e.clientY - box.top) / box.height * rows)));
      return y * columns + x;
    },
    begin(e) { this.from = this.to = this.cellAt(e); this.dragging = true; this.changed(); },
    move(e) { if (this.dragging) { this.to = this.cellAt(e); this.changed(); } },
    end() { this.dragging = false; if (this.from === this.to) this.clear(); },
    clear() { if (this.from !== null) { this.from = this.to = null; this.changed(); } },
    changed() { state.shown.fill(0xffffffff); scheduleDraw(); },
    has(i) {
      if (this.from === null || this.from === this.to) return false;
      return i >= Math.min(this.from, this.to) && i <= Math.max(this.from, this.to);
    },
    text() {
      if (this.from === null || this.from === this.to || !state.started) return "";
      const a = Math.min(this.from, this.to), b = Math.max(this.from, this.to);
      const screen = window.diskTest.screen().text.join("");
      const lines = [];
      for (let y = Math.floor(a / columns); y <= Math.floor(b / columns); ++y) {
        const start = Math.max(a, y * columns), end = Math.min(b, y * columns + columns - 1);
        lines.push([...screen].slice(start, end + 1).join("").replace(/\s+$/, ""));
      }
      return lines.join("\n");
    },
  };

  // The tap keys: what a phone's keyboard lacks.
  for (const b of document.querySelectorAll("#tap-keys button")) {
    b.addEventListener("pointerdown", (e) => e.preventDefault());  // the focus stays
    b.addEventListener("click", () => {
      startAudio();
      const code = b.dataset.key ? keyCode[b.dataset.key]
        : b.dataset.fkey ? 256 + scanCode.f1 + Number(b.dataset.fkey) - 1 : 256 + scanCode[b.dataset.scan];
      if (code === keyCode.break_key) breakKey(); else typeCode(code);
    });
  }

  function breakKey() {
    if (!state.started) return;
    heap().set([1, 0, 0, 0], Module._web_break_flag_address());
    wakeForKey();
    if (state.sleepWake) {
      clearTimeout(state.sleepTimer);
      const wake = state.sleepWake;
      state.sleepWake = null;
      wake(0);
    }
  }

  function wakeForKey() {
    clearTimeout(state.keyTimer);
    if (!state.keyWake) return;
    const wake = state.keyWake;
    state.keyWake = null;
    state.waiting = false;
    wake();
  }

  // ---------------------------------------------------------------------------------------
  // The speaker: a square wave at the asked frequency. Browsers let sound start only after
  // the learner has pressed something, so the audio starts on the first key or click; a page
  // without sound is never an error.

  function startAudio() {
    if (state.audio && state.audio.state !== "closed") {
      if (state.audio.state === "suspended") state.audio.resume().catch(() => {});
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      state.audio = new Context();
      state.gain = state.audio.createGain();
      state.gain.gain.value = 0.08;
      state.gain.connect(state.audio.destination);
    } catch (error) {
      state.audio = null;
    }
  }

  function audioUsable() {
    if (!state.audio) return false;
    if (state.audio.state === "closed") {
      if (!state.audioClosedTold) {
        state.audioClosedTold = true;
        tell("The page's sound was closed by the browser: the programs go on without sound until the next key starts it again.");
      }
      state.audio = null;
      state.oscillator = null;
      return false;
    }
    return true;
  }

  function stopOscillator() {
    if (!state.oscillator) return;
    try { state.oscillator.stop(); } catch (error) { /* already stopped */ }
    state.oscillator.disconnect();
    state.oscillator = null;
  }

  const host = {
    take() {
      state.taken = true;
      scheduleDraw();
    },
    frame() { scheduleDraw(); },
    bell() {
      state.bells += 1;
      if (!audioUsable()) return;
      try {
        const beep = state.audio.createOscillator();
        beep.type = "square";
        beep.frequency.value = 800;
        beep.connect(state.gain);
        beep.start();
        beep.stop(state.audio.currentTime + 0.1);
      } catch (error) { /* no sound */ }
    },
    keyTake() { return state.keys.length ? state.keys.shift() : -1; },
    keyCount() { return state.keys.length; },
    keyDrop() { state.keys.length = 0; },
    keyWait(timeout, wake) {
      if (state.keys.length || breakFlagSet()) { wake(); return; }
      keepFiles();
      draw(performance.now());
      sayScreen();
      if (state.firstWaitMs === null) state.firstWaitMs = performance.now();
      state.keyWake = wake;
      if (timeout >= 0) {
        state.keyTimer = setTimeout(wakeForKey, timeout);
      } else {
        state.waiting = true;
      }
    },
    sleep(ms, wake) {
      if (ms > 50) keepFiles();
      state.sleepWake = wake;
      state.sleepTimer = setTimeout(() => {
        state.sleepWake = null;
        wake(1);
      }, ms);
    },
    yieldNow(wake) { yieldChannel.wake = wake; yieldChannel.port2.postMessage(0); },
    tone(hertz) {
      const now = performance.now();
      const last = state.tones[state.tones.length - 1];
      if (last && last[2] === null) last[2] = now;
      state.tones.push([hertz, now, null]);
      if (!audioUsable()) return;
      try {
        if (!state.oscillator) {
          state.oscillator = state.audio.createOscillator();
          state.oscillator.type = "square";
          state.oscillator.connect(state.gain);
          state.oscillator.start();
        }
        state.oscillator.frequency.setValueAtTime(hertz, state.audio.currentTime);
      } catch (error) {
        stopOscillator();
      }
    },
    toneOff() {
      const last = state.tones[state.tones.length - 1];
      if (last && last[2] === null) last[2] = performance.now();
      stopOscillator();
    },
    print(bytes) {
      if (!document.getElementById("printer-on").checked) return printerNotReady;
      let text = "";
      for (const b of bytes) text += b < 128 ? String.fromCharCode(b) : String.fromCodePoint(diskGlyphUnicode[b]);
      state.printed += text;
      state.paper += text;
      const paper = document.getElementById("paper");
      paper.textContent += text.replace(/\r/g, "").replace(/\f/g, "\n" + "-".repeat(40) + "\n");
      paper.scrollTop = paper.scrollHeight;
      return 0;
    },
    programEnded() {},
  };

  function breakFlagSet() { return state.started && heap()[Module._web_break_flag_address()] !== 0; }

  // A yield that lets the page run and comes straight back (a timer would wait 4 ms or more).
  const yieldChannel = new MessageChannel();
  yieldChannel.port1.onmessage = () => {
    const wake = yieldChannel.wake;
    yieldChannel.wake = null;
    if (wake) wake();
  };

  // ---------------------------------------------------------------------------------------
  // The printed pages.

  document.getElementById("save-pages").addEventListener("click", () => {
    const blob = new Blob([state.paper], { type: "text/plain;charset=utf-8" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = "printed-pages.txt";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    canvas.focus();
  });
  document.getElementById("tear-off").addEventListener("click", () => {
    state.paper = "";
    document.getElementById("paper").textContent = "";
    canvas.focus();
  });
  document.getElementById("printer-on").addEventListener("change", () => canvas.focus());

  // ---------------------------------------------------------------------------------------
  // The disk's files: the originals fetched from the site's disk/ folder, the learner's
  // changes kept in the browser's storage and laid over them at start. Each file is a record
  // of its own (two tabs of the page change different files without losing either), under a
  // key of this page's folder (two copies of the disk on one site keep apart):
  //   tutorial-disk:<folder>|disk/NAME     a file of the disk's folder that differs from its
  //                                        original, a new one, or {deleted} for an original gone
  //   tutorial-disk:<folder>|yours/NAME    a file of the learner's folder
  // A record is {format: 2, stamp, data (base64)} or {format: 2, stamp, deleted: true}; its
  // stamp names the tab and the write, so that a tab sees when another wrote a file after it
  // last took it: another tab's change is taken at once (the storage event) unless this tab
  // has changed the same file, and then the learner is asked before either is written over.
  // What programs write is noted as they write it (the file system's writes, truncations,
  // renames and deletions), so a keep looks at the files changed, never at all of them.

  const pageFolder = location.pathname.replace(/[^/]*$/, "");
  const storePrefix = "tutorial-disk:" + pageFolder + "|";
  const recordKey = (folder, name) => storePrefix + folder.slice(1) + "/" + name;
  const asideKey = (key) => key.replace(storePrefix, storePrefix + "unreadable/");
  const tabId = Math.random().toString(36).slice(2, 10);
  let stampCount = 0;
  const folders = [diskFolder, ownFolder];

  function openStorage() {
    try {
      const s = window.localStorage;
      s.getItem(storePrefix);
      return s;
    } catch (error) {
      tell("This browser keeps no files for this page (its storage is refused, as in a private window): changes to files last until the page is closed.");
      return null;
    }
  }

  function toBase64(bytes) {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function fromBase64(text) { return Uint8Array.from(atob(text), (c) => c.charCodeAt(0)); }
  const plainName = (name) => typeof name === "string" && /^[^/]{1,64}$/.test(name) && name !== "." && name !== "..";

  // A stored record read: {stamp, data: bytes or null (deleted)}, or null when it cannot be
  // read (then put aside, never lost, and said).
  function parseRecord(key, text) {
    try {
      const record = JSON.parse(text);
      if (!record || record.format !== 2 || typeof record.stamp !== "string") throw new Error("not a record");
      if (record.deleted === true) return { stamp: record.stamp, data: null };
      if (typeof record.data !== "string") throw new Error("no data");
      return { stamp: record.stamp, data: fromBase64(record.data) };
    } catch (error) {
      try { state.storage.setItem(asideKey(key), text); } catch (e) { /* kept where it was */ }
      state.storage.removeItem(key);
      tell(key.startsWith(storePrefix + "disk/")
        ? "A file this browser kept for the disk (" + key.slice(storePrefix.length + 5) + ") could not be read, so the disk's original is used (the unreadable copy is kept aside)."
        : "One of your own files this browser kept (" + key.slice(storePrefix.length + 6) + ") could not be read, so it is left out (the unreadable copy is kept aside).");
      return null;
    }
  }

  // The records of one folder: name -> {stamp, data}.
  function storedFolder(folder) {
    const records = new Map();
    if (!state.storage) return records;
    const prefix = recordKey(folder, "");
    const keys = [];
    for (let i = 0; i < state.storage.length; ++i) {
      const key = state.storage.key(i);
      if (key.startsWith(prefix)) keys.push(key);
    }
    for (const key of keys) {
      const name = key.slice(prefix.length);
      const record = plainName(name) ? parseRecord(key, state.storage.getItem(key)) : null;
      if (record) records.set(name, record);
    }
    return records;
  }

  // Before each file had its own record, each folder was one record ("tutorial-disk/files",
  // "tutorial-disk/yours"): taken into the records of this page's folder once, then removed.
  function takeOldRecords() {
    const old = [[diskFolder, "tutorial-disk/files", "tutorial-disk/files.unreadable",
                  "The files this browser kept for the disk could not be read, so the disk's original files are used (the unreadable copy is kept aside)."],
                 [ownFolder, "tutorial-disk/yours", "tutorial-disk/yours.unreadable",
                  "Your own files this browser kept (the editor's copies) could not be read, so your folder starts empty (the unreadable copy is kept aside)."]];
    for (const [folder, key, aside, said] of old) {
      const text = state.storage.getItem(key);
      if (text === null) continue;
      try {
        const record = JSON.parse(text);
        if (!record || record.format !== 1 || typeof record.files !== "object" || !Array.isArray(record.deleted))
          throw new Error("not a record of files");
        const files = Object.entries(record.files).map(([name, data]) => {
          if (!plainName(name)) throw new Error("bad name");
          return [name, fromBase64(data)];
        });
        for (const [name, data] of files) writeRecord(recordKey(folder, name), data);
        for (const name of record.deleted) if (plainName(name)) writeRecord(recordKey(folder, name), null);
        state.storage.removeItem(key);
      } catch (error) {
        if (error && error.name === "QuotaExceededError") return;  // tried again at the next start
        try { state.storage.setItem(aside, text); } catch (e) { /* kept where it was */ }
        state.storage.removeItem(key);
        tell(said);
      }
    }
  }

  // Writes a record (data null: the file deleted) with a new stamp; gives the stamp. Throws
  // when the storage is full.
  function writeRecord(key, data) {
    const stamp = tabId + "." + ++stampCount;
    const record = data === null ? { format: 2, stamp, deleted: true } : { format: 2, stamp, data: toBase64(data) };
    state.storage.setItem(key, JSON.stringify(record));
    return stamp;
  }
  const storedStamp = (key) => {
    const text = state.storage.getItem(key);
    if (text === null) return null;
    try { return JSON.parse(text).stamp || null; } catch (error) { return null; }
  };

  const fileDirty = new Set();  // "folder/name" of files written since they were last kept
  const dirtyKey = (folder, name) => folder + "/" + name;

  // Notes the file a path names when it is in one of the kept folders.
  function noteChange(path) {
    if (typeof path !== "string") return;
    if (!path.startsWith("/")) path = FS.cwd().replace(/\/$/, "") + "/" + path;
    const parts = [];
    for (const part of path.split("/")) {
      if (part === "" || part === ".") continue;
      if (part === "..") parts.pop(); else parts.push(part);
    }
    if (parts.length === 2 && folders.includes("/" + parts[0])) fileDirty.add(dirtyKey("/" + parts[0], parts[1]));
  }

  // The file system's calls that change a file, watched. A stream opened for writing counts
  // as a change (a truncation or a new file), as does every write through it.
  function watchFileSystem() {
    const wrap = (name, pathsOf) => {
      const real = FS[name];
      FS[name] = function (...args) {
        const result = real.apply(this, args);
        for (const p of pathsOf(args, result)) noteChange(p);
        return result;
      };
    };
    wrap("open", (args, stream) => (stream && (stream.flags & 3) !== 0 ? [stream.path] : []));
    wrap("write", ([stream]) => [stream.path]);
    wrap("ftruncate", ([fd]) => { const s = FS.getStream(fd); return s ? [s.path] : []; });
    wrap("truncate", ([path]) => [typeof path === "string" ? path : FS.getPath(path)]);
    wrap("unlink", ([path]) => [path]);
    wrap("rename", ([from, to]) => [from, to]);
  }

  // The file's bytes, or null when there is none (or the page cannot read it).
  function fileBytes(folder, name) {
    const p = folder + "/" + name;
    try { return FS.isFile(FS.stat(p).mode) ? FS.readFile(p) : null; } catch (error) { return null; }
  }
  // A file's size without reading it, or null when it is none the page can read (a program
  // may take a file's permissions away).
  function fileSize(folder, name) {
    try {
      const st = FS.stat(folder + "/" + name);
      return FS.isFile(st.mode) && (st.mode & 0o400) ? st.size : null;
    } catch (error) { return null; }
  }
  function fileNames(folder) {
    return FS.readdir(folder).filter((n) => n !== "." && n !== ".." && fileSize(folder, n) !== null);
  }
  function sameBytes(a, b) {
    if (a === null || b === null || a === undefined || b === undefined) return a == b;
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }
  function setFile(folder, name, data) {
    const p = folder + "/" + name;
    if (data === null) { try { FS.unlink(p); } catch (error) { /* gone already */ } } else FS.writeFile(p, data);
  }

  // What this tab last kept or took of each file (bytes or null), and the stamp of the record
  // it then saw (null: none): per folder, name -> {data, stamp}.
  const keptFiles = new Map(folders.map((f) => [f, new Map()]));
  const keptOf = (folder, name) => keptFiles.get(folder).get(name) || { data: null, stamp: null };
  // The original a disk file is compared with: the disk's file, none for the learner's folder.
  const originalOf = (folder, name) => (folder === diskFolder && state.seeds.has(name) ? state.seeds.get(name) : null);

  // The first free name of a numbered copy: NAME.save, NAME.save2, NAME.save3, ...
  function freeName(folder, base, from = 1) {
    for (let n = from; ; ++n) {
      const name = base + (n === 1 ? "" : String(n));
      if (fileBytes(folder, name) === null && !fileDirty.has(dirtyKey(folder, name))) return name;
    }
  }

  // Keeps one file as it is now; false when the storage refused it. A record another tab
  // wrote since this one last took it is never written over without asking: the learner may
  // keep the other tab's and have this tab's beside it as a numbered copy.
  function keepFile(folder, name) {
    const data = fileBytes(folder, name);
    const kept = keptOf(folder, name);
    const key = recordKey(folder, name);
    const now = storedStamp(key);
    if (now !== kept.stamp) {
      const theirs = storedFolder(folder).get(name);
      const theirData = theirs ? theirs.data : originalOf(folder, name);
      if (sameBytes(theirData, data)) {
        keptFiles.get(folder).set(name, { data, stamp: now });
        return true;
      }
      const other = data === null ? "deleted it" : "changed it too";
      if (!confirm(name + " was changed in another tab of the disk since this tab took it, and this tab " + other +
                   ". Keep this tab's " + name + " over the other's?\n(Cancel keeps the other tab's" +
                   (data === null ? ")." : ", and this tab's as a numbered copy)."))) {
        if (data !== null) {
          const copy = freeName(folder, name + ".tab");
          FS.writeFile(folder + "/" + copy, data);
          tell("This tab's " + name + " is kept as " + copy + ": another tab had changed it.");
        }
        setFile(folder, name, theirData);
        keptFiles.get(folder).set(name, { data: theirData, stamp: now });
        return true;
      }
    }
    try {
      const original = originalOf(folder, name);
      let stamp = null;
      if (folder === diskFolder && sameBytes(data, original)) state.storage.removeItem(key);
      else if (folder === ownFolder && data === null) state.storage.removeItem(key);
      else stamp = writeRecord(key, data);
      keptFiles.get(folder).set(name, { data, stamp });
      return true;
    } catch (error) {
      return false;
    }
  }

  // Keeps the files changed since they were last kept. Called at the program's waits and
  // when the page is hidden or left. A file the storage refused (full) is tried again when it
  // changes again or when room is made; the learner is told where they look.
  function keepFiles() {
    if (!state.started || !state.storage) return;
    if (!fileDirty.size && !state.refused.size) return;  // nothing changed since the last keep
    let refusedNow = false;
    // A keep may make a file (a numbered copy): taken in the same keep.
    for (let round = 0; fileDirty.size && round < 4; ++round) for (const entry of [...fileDirty]) {
      const slash = entry.lastIndexOf("/");
      const folder = entry.slice(0, slash), name = entry.slice(slash + 1);
      fileDirty.delete(entry);
      const kept = keptOf(folder, name);
      if (sameBytes(fileBytes(folder, name), kept.data) && storedStamp(recordKey(folder, name)) === kept.stamp) {
        state.refused.delete(entry);
      } else if (keepFile(folder, name)) {
        state.refused.delete(entry);
      } else {
        // Not tried again at every key: again when the file changes or room is made.
        state.refused.add(entry);
        refusedNow = true;
      }
    }
    if (state.refused.size) {
      if (!state.storageFullTold) {
        state.storageFullTold = true;
        tell("The browser's storage for this page is full or refused: the latest changes to " + refusedNames().join(", ") +
             " are not kept (what was kept before still is). Delete a file under \"Your files\" to make room.");
      }
    } else {
      state.storageFullTold = false;
    }
    showNotKept(refusedNow);
    showYourFiles();
  }
  const refusedNames = () => [...state.refused].map((entry) => entry.slice(entry.lastIndexOf("/") + 1));
  // Room was made: what was refused is tried again.
  function retryRefused() {
    for (const entry of state.refused) fileDirty.add(entry);
    keepFiles();
  }

  // A save that is not kept is said where the learner looks: on the editor's status row (the
  // editor's own "saved" stands there until the next key), and in the page's line under it.
  function showNotKept(onStatusRow) {
    const line = document.getElementById("not-kept");
    const names = refusedNames();
    line.hidden = names.length === 0;
    line.textContent = names.length ? "Not kept (the browser's storage is full): " + names.join(", ") +
      ". Delete a file under \"Your files\" to make room." : "";
    if (!onStatusRow || !editing || state.ended !== null) return;
    const text = (" NOT KEPT, storage full: delete a file under \"Your files\" " + names.join(" ")).slice(0, columns);
    const mem = heap(), base = cellsAddress() + 2 * (23 * columns);
    for (let x = 0; x < columns; ++x) {
      mem[base + 2 * x] = x < text.length ? text.charCodeAt(x) & 0x7f : 0x20;
      mem[base + 2 * x + 1] = 0x4f;
    }
    scheduleDraw();
  }

  // Another tab kept a file: taken into this tab's folder, unless this tab has changed that
  // file too (then the next keep asks) or the editor here has it open.
  function takeOtherTab(event) {
    if (!state.started || event.storageArea !== state.storage || !event.key || !event.key.startsWith(storePrefix)) return;
    const rest = event.key.slice(storePrefix.length);
    const slash = rest.indexOf("/");
    const folder = "/" + rest.slice(0, slash), name = rest.slice(slash + 1);
    if (!folders.includes(folder) || !plainName(name)) return;
    const kept = keptOf(folder, name);
    const mine = fileBytes(folder, name);
    if (!sameBytes(mine, kept.data)) return;  // changed here too: the next keep asks
    if (editing && folder === ownFolder && name === state.editName) {
      tell(name + " was changed in another tab: saving here will ask before writing over it.");
      return;
    }
    let data, stamp = null;
    if (event.newValue === null) data = originalOf(folder, name);
    else {
      const record = parseRecord(event.key, event.newValue);
      if (!record) return;
      data = record.data === null ? null : record.data;
      stamp = record.stamp;
    }
    setFile(folder, name, data);
    fileDirty.delete(dirtyKey(folder, name));
    keptFiles.get(folder).set(name, { data, stamp });
    showYourFiles();
  }
  window.addEventListener("storage", takeOtherTab);

  // The disk's files: one that is missing is said, and the disk runs without it, as it does
  // in the terminal (the displayer says what it lacks where it needs it).
  const wholeFolder = "copy the whole folder the build made (index.html, page.js, glyphs.js, disk.js, disk.wasm and disk/)";
  const seedsFetched = fetch("disk/files.json")
    .then((r) => { if (!r.ok) throw new Error("disk/files.json: " + r.status + " " + r.statusText); return r.json(); })
    .catch((error) => {
      tell("The list of the disk's files (disk/files.json) could not be loaded (" + error.message + "): the disk starts without its files; " + wholeFolder + ".");
      return [];
    })
    .then((names) => Promise.all(names.filter(plainName).map((name) =>
      fetch("disk/" + encodeURIComponent(name))
        .then((r) => { if (!r.ok) throw new Error(r.status + " " + r.statusText); return r.arrayBuffer(); })
        .then((data) => state.seeds.set(name, new Uint8Array(data)),
              (error) => state.missing.push(name + " (" + error.message + ")")))))
    .then(() => {
      if (state.missing.length)
        tell("Missing from the site's disk/ folder: " + state.missing.join(", ") + ". The disk runs without " +
             (state.missing.length === 1 ? "it" : "them") + "; to have " + (state.missing.length === 1 ? "it" : "them") + ", " + wholeFolder + ".");
    });

  // The program itself, fetched once: a server that sends it with another type than
  // application/wasm is warned of (the page then compiles it after the download, not during).
  function instantiateDisk(imports, receive) {
    const failed = (why) => {
      cannotStart("The disk's program (disk.wasm) could not be loaded (" + why + "): " + wholeFolder + ", and serve it from a web server.");
      return Promise.reject(new Error(why));
    };
    fetch("disk.wasm", { credentials: "same-origin" })
      .catch((error) => failed(error.message))
      .then((response) => {
        if (!response.ok) return failed(response.status + " " + response.statusText);
        const type = (response.headers.get("Content-Type") || "").split(";")[0].trim();
        let compiled;
        if (type === "application/wasm" && WebAssembly.instantiateStreaming) {
          const bytes = response.clone().arrayBuffer();
          compiled = WebAssembly.instantiateStreaming(response, imports).then((result) => bytes.then((b) => [result, b]));
        } else {
          tell("The server sends disk.wasm as \"" + (type || "no type") + "\" instead of \"application/wasm\": the disk works, but starts later. " +
               "Tell the server that .wasm files are application/wasm.");
          compiled = response.arrayBuffer().then((b) => WebAssembly.instantiate(b, imports).then((result) => [result, b]));
        }
        return compiled.then(([result, bytes]) => {
          // The run-time error report's places come from the program's own bytes.
          window.wasmOffsetConverter = new WasmOffsetConverter(new Uint8Array(bytes), result.module);
          receive(result.instance, result.module);
        }, (error) => failed("it is not a WebAssembly program: " + error.message));
      })
      .catch(() => { /* said */ });
    return {};
  }

  function layFiles() {
    FS.mkdir(diskFolder);
    FS.mkdir(ownFolder);
    for (const [name, data] of state.seeds) FS.writeFile(diskFolder + "/" + name, data);
    state.storage = openStorage();
    if (state.storage) {
      if (params.has("fresh")) forgetDiskChanges();
    }
    if (params.has("fresh")) {
      // Used once: a reload or a bookmark of this address does not forget again.
      const url = new URL(location.href);
      url.searchParams.delete("fresh");
      history.replaceState(history.state, "", url.href);
    }
    if (state.storage) {
      takeOldRecords();
      for (const folder of folders) {
        for (const [name, record] of storedFolder(folder)) {
          setFile(folder, name, record.data);
          keptFiles.get(folder).set(name, { data: record.data, stamp: record.stamp });
        }
      }
    }
    for (const name of state.seeds.keys())
      if (!keptFiles.get(diskFolder).has(name)) keptFiles.get(diskFolder).set(name, { data: state.seeds.get(name), stamp: null });
    watchFileSystem();
    const rescued = fileNames(ownFolder).filter((name) => /\.save\d*$/.test(name));
    if (editing && rescued.length)
      tell("Changes not saved when the editor's page was left are in your folder as " + rescued.join(", ") +
        ": open one with the box below (or under \"Your files\") to take from it what you need.");
  }

  // The disk's folder back as it came: its records removed (the learner's folder stays).
  function forgetDiskChanges() {
    const prefix = recordKey(diskFolder, "");
    const keys = [];
    for (let i = 0; i < state.storage.length; ++i) if (state.storage.key(i).startsWith(prefix)) keys.push(state.storage.key(i));
    for (const key of keys) state.storage.removeItem(key);
    state.storage.removeItem("tutorial-disk/files");
  }

  document.getElementById("start-again").addEventListener("click", () => {
    location.href = addressWith({});
  });

  // The disk's originals back; the learner's own folder (the editor's copies) is left as it
  // is, and the question says so.
  document.getElementById("restore").addEventListener("click", () => {
    const own = state.started ? fileNames(ownFolder).length : 0;
    const yours = own === 0 ? "" : " Your own copies from the editor (" + own + (own === 1 ? " file" : " files") +
      " in your folder) are kept.";
    if (!confirm("Put back the disk's original files? Your changes to the disk's listings and data files are lost." + yours)) return;
    if (state.storage) forgetDiskChanges();
    const url = new URL(location.href);
    url.searchParams.delete("fresh");
    location.href = url.href;
  });

  // ---------------------------------------------------------------------------------------
  // The clock: ?clock=YYYY-MM-DDThh:mm:ss stands the date and time of day still there (the
  // random seed follows it); the programs' waits keep the real monotonic clock.

  if (params.has("clock")) {
    const m = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)$/.exec(params.get("clock"));
    const frozen = m && new Date(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]);
    if (frozen && frozen.getMonth() === +m[2] - 1 && frozen.getDate() === +m[3] && +m[4] < 24) {
      const at = frozen.getTime();
      Date.now = () => at;
    } else {
      tell("The clock asked for (" + params.get("clock") + ") is not a date and time of the form 2026-01-31T10:20:30: the real clock is used.");
    }
  }

  // ---------------------------------------------------------------------------------------
  // Background and back: timers are slowed in a hidden page; files are kept when it is hidden.

  let hiddenAt = 0;
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
      hiddenAt = performance.now();
      // The last event a phone or a discarded tab is sure to give: the unsaved text is kept.
      rescue();
      if (state.gain) state.gain.gain.value = 0;
    } else {
      if (state.gain) state.gain.gain.value = 0.08;
      state.shown.fill(0xffffffff);
      scheduleDraw();
      if (hiddenAt && state.ended === null)
        tell("Welcome back: the disk went on while the page was in the background (the browser slows a hidden page, so waits took longer).");
    }
  });
  // Leaving the page is its hang-up: the program's unsaved work (the editor's text) is
  // written, then kept with the other files.
  window.addEventListener("pagehide", rescue);

  // The editor's unsaved text, kept as a rescue copy beside the file: on a leave, when the
  // page is hidden, and a few seconds after typing. The editor's hang-up hook writes it as
  // FILE.PAS.save; a copy of that name from an earlier visit is never written over: this
  // visit's is numbered after it (FILE.PAS.save2, ...). A rescue copy goes when its text is
  // saved (the hook then writes none).
  const rescueAfterTypingMs = 3000;
  function rescue() {
    clearTimeout(state.rescueTimer);
    state.rescueTimer = 0;
    if (!state.started) return;
    if (state.ended === null && editing && state.editName) {
      const base = state.editName + ".save", target = ownFolder + "/" + base;
      const mine = state.rescueName;
      let stash = null;
      if (fileBytes(ownFolder, base) !== null && mine !== base) {
        stash = target + ".earlier";
        FS.rename(target, stash);
      }
      if (mine) setFile(ownFolder, mine, null);
      state.hangingUp = true;
      try { Module._web_hang_up(); } finally { state.hangingUp = false; }
      if (fileBytes(ownFolder, base) !== null) {
        const name = mine || (stash ? freeName(ownFolder, base, 2) : base);
        if (name !== base) FS.rename(target, ownFolder + "/" + name);
        state.rescueName = name;
      } else {
        state.rescueName = null;
      }
      if (stash) FS.rename(stash, target);
    }
    keepFiles();
  }
  function rescueSoon() {
    if (!editing || state.rescueTimer) return;
    state.rescueTimer = setTimeout(rescue, rescueAfterTypingMs);
  }

  // ---------------------------------------------------------------------------------------
  // Your files: the learner's folder listed, each file downloaded, deleted, opened, or put
  // back as the disk's original (the learner's then kept as a numbered copy); a file uploaded.

  const largestUpload = 1 << 20;
  const diskNameOf = (name) => [...state.seeds.keys()].find((n) => n.toLowerCase() === name.toLowerCase()) || null;

  function showYourFiles() {
    const list = document.getElementById("your-files-list");
    if (!state.started || !list) return;
    const names = fileNames(ownFolder).sort();
    const shown = names.map((n) => n + ":" + fileSize(ownFolder, n)).join("/");
    if (list.dataset.shown === shown) return;
    list.dataset.shown = shown;
    list.textContent = "";
    if (!names.length) {
      const empty = document.createElement("li");
      empty.textContent = "None yet: open a listing in the editor, or upload a file.";
      list.appendChild(empty);
    }
    for (const name of names) {
      const item = document.createElement("li");
      item.dataset.name = name;
      const open = document.createElement("a");
      open.href = addressWith({ edit: name });
      open.textContent = name;
      open.className = "file-open";
      item.append(open, " (" + fileSize(ownFolder, name) + " bytes) ");
      const button = (label, action, title) => {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = label;
        b.className = "file-" + action.name;
        b.title = title + " " + name;
        b.addEventListener("click", () => action(name));
        item.append(b, " ");
      };
      button("Download", downloadFile, "download");
      button("Delete", deleteFile, "delete");
      if (diskNameOf(name)) button("Original", originalFile, "the disk's original of");
      list.appendChild(item);
    }
  }

  function downloadFile(name) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([fileBytes(ownFolder, name)], { type: "application/octet-stream" }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  function deleteFile(name) {
    if (!confirm("Delete " + name + " from your folder? It cannot be had back.")) return;
    setFile(ownFolder, name, null);
    if (state.rescueName === name) state.rescueName = null;
    keepFiles();
    retryRefused();
    tell(name + " is deleted from your folder.");
  }

  // The disk's original in place of the learner's file; the learner's kept as NAME.old, ...
  function originalFile(name) {
    const original = state.seeds.get(diskNameOf(name));
    if (sameBytes(fileBytes(ownFolder, name), original)) { tell(name + " is the disk's original already."); return; }
    const aside = freeName(ownFolder, name + ".old");
    if (!confirm("Put the disk's original of " + name + " in your folder? Yours is kept as " + aside + ".")) return;
    FS.rename(ownFolder + "/" + name, ownFolder + "/" + aside);
    FS.writeFile(ownFolder + "/" + name, original);
    keepFiles();
    tell("Your " + name + " is the disk's original again; yours is kept as " + aside + ".");
    // The editor open on it opens it again (its unsaved text, if any, is kept as a rescue copy).
    if (editing && state.editName === name) location.href = addressWith({ edit: name });
  }

  document.getElementById("upload").addEventListener("change", (event) => {
    const file = event.target.files[0];
    event.target.value = "";
    if (!file || !state.started) return;
    if (!editable(file.name) || /^\d+$/.test(file.name)) {
      tell("\"" + file.name + "\" cannot be a file of your folder: its name must be letters, digits, _ . - (such as MINE.PAS).");
      return;
    }
    if (file.size > largestUpload) {
      tell(file.name + " is not taken: it has " + file.size + " bytes, and a file of your folder may have up to 1 MB (" + largestUpload + " bytes).");
      return;
    }
    const there = fileNames(ownFolder).find((n) => n.toLowerCase() === file.name.toLowerCase());
    if (there && !confirm("Your folder has " + there + " already. Write the uploaded " + file.name + " over it?")) return;
    file.arrayBuffer().then((data) => {
      if (there) setFile(ownFolder, there, null);
      FS.writeFile(ownFolder + "/" + file.name, new Uint8Array(data));
      keepFiles();
      tell(file.name + " is in your folder (" + data.byteLength + " bytes): open it with the box below.");
    });
  });

  // ---------------------------------------------------------------------------------------
  // The editor's control: a listing's number or a file name opens the editor on it, at
  // index.html?edit=...; the frozen clock, if any, goes along. The page's files are kept when
  // it is left, so the disk's changes and the learner's copies go along too.

  function addressWith(changes) {
    const url = new URL(location.href);
    url.searchParams.delete("fresh");
    for (const [name, value] of Object.entries(changes)) {
      if (value === null) url.searchParams.delete(name);
      else url.searchParams.set(name, value);
    }
    return url.href;
  }
  // ---------------------------------------------------------------------------------------
  // A link that carries a listing: index.html#share=1~NAME~DATA, in the fragment, so that no
  // server sees it. DATA is the file's bytes compressed with deflate (raw, level 9) against a
  // preset dictionary of the disk's listings (share-dictionary-1.txt, frozen with version 1,
  // so that a link made today opens the same in any later page), in base64url. Opening one
  // writes the listing as a new file of the learner's folder (never over one there: MINE-2.PAS
  // beside a MINE.PAS that differs) and opens the editor on it. Deflate is written by pako
  // (pako_deflate.min.js, loaded when a link is made); a link is opened by the browser's own
  // DecompressionStream, the dictionary given as a stored block before the data.
  const shareVersion = "1", largestShared = 1 << 20, longestLink = 1 << 16;
  let dictionaryFetched = null;
  function shareDictionary() {
    if (!dictionaryFetched)
      dictionaryFetched = fetch("share-dictionary-" + shareVersion + ".txt")
        .then((r) => { if (!r.ok) throw new Error("share-dictionary-" + shareVersion + ".txt: " + r.status); return r.arrayBuffer(); })
        .then((b) => new Uint8Array(b));
    return dictionaryFetched;
  }
  const toBase64Url = (bytes) => toBase64(bytes).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  const fromBase64Url = (text) => fromBase64(text.replace(/-/g, "+").replace(/_/g, "/"));

  // The link's bytes, checked: a version this page knows, a plain name, and at most 1 MB once
  // inflated (a link is outside input: it only ever becomes a file's text).
  async function readShareLink(fragment) {
    const m = /^#share=([^~]*)~([^~]*)~([A-Za-z0-9_-]*)$/.exec(fragment);
    if (!m) throw new Error("it is not of the form #share=1~NAME~DATA");
    if (m[1] !== shareVersion) throw new Error("it was made by another version of the page (" + m[1] + ")");
    const name = decodeURIComponent(m[2]);
    if (!editable(name) || /^\d+$/.test(name)) throw new Error("\"" + name + "\" is no file name of the learner's folder");
    if (fragment.length > longestLink) throw new Error("it is longer than " + longestLink + " characters");
    const dictionary = await shareDictionary();
    const data = fromBase64Url(m[3]);
    // A stored block of the dictionary, then the data: the dictionary is the inflater's history.
    const stored = new Uint8Array(5 + dictionary.length);
    stored.set([0, dictionary.length & 0xff, dictionary.length >> 8, ~dictionary.length & 0xff, (~dictionary.length >> 8) & 0xff]);
    stored.set(dictionary, 5);
    const stream = new Blob([stored, data]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
    const reader = stream.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      if (length > dictionary.length + largestShared) { reader.cancel(); throw new Error("its listing is larger than 1 MB"); }
      parts.push(value);
    }
    const whole = new Uint8Array(length);
    let at = 0;
    for (const part of parts) { whole.set(part, at); at += part.length; }
    return { name, bytes: whole.slice(dictionary.length) };
  }

  async function makeShareLink(name, bytes) {
    const [dictionary] = await Promise.all([shareDictionary(), new Promise((resolve, reject) => {
      if (window.pako) { resolve(); return; }
      const script = document.createElement("script");
      script.src = "pako_deflate.min.js";
      script.onload = resolve;
      script.onerror = () => reject(new Error("pako_deflate.min.js is missing"));
      document.head.appendChild(script);
    })]);
    const data = window.pako.deflateRaw(bytes, { level: 9, dictionary });
    const url = new URL(location.href);
    url.search = "";
    url.hash = "share=" + shareVersion + "~" + encodeURIComponent(name) + "~" + toBase64Url(data);
    return url.href;
  }

  // A shared listing's place in the learner's folder: its name, or the first numbered one free
  // (MINE-2.PAS, MINE-3.PAS, ...); the file of that name when it holds the same text already.
  function placeShared(name, bytes, folderNow) {
    const dot = name.lastIndexOf(".");
    const [stem, ending] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
    for (let n = 1; ; ++n) {
      const candidate = n === 1 ? name : stem + "-" + n + ending;
      const there = [...folderNow.keys()].find((k) => k.toLowerCase() === candidate.toLowerCase());
      if (!there) return { name: candidate, isNew: true };
      if (sameBytes(folderNow.get(there).data, bytes)) return { name: there, isNew: false };
    }
  }

  // At start: a link opened becomes a file of the learner's folder, and the page goes to the
  // editor on it. Resolves to true when it goes there (the page starts no program then).
  async function openShareLink() {
    if (!location.hash.startsWith("#share=")) return false;
    let shared;
    try {
      shared = await readShareLink(location.hash);
    } catch (error) {
      tell("The link's listing could not be opened: " + error.message + ".");
      history.replaceState(history.state, "", location.pathname + location.search);
      return false;
    }
    state.storage = state.storage || openStorage();
    if (!state.storage) {
      tell("The link's listing (" + shared.name + ") cannot be opened: this browser keeps no files for this page.");
      return false;
    }
    const place = placeShared(shared.name, shared.bytes, storedFolder(ownFolder));
    if (place.isNew) {
      try { writeRecord(recordKey(ownFolder, place.name), shared.bytes); } catch (error) {
        tell("The link's listing (" + shared.name + ") cannot be opened: the browser's storage for this page is full. Delete a file under \"Your files\" to make room.");
        return false;
      }
    }
    const url = new URL(location.href);
    url.hash = "";
    url.search = "";
    url.searchParams.set("edit", place.name);
    if (params.has("clock")) url.searchParams.set("clock", params.get("clock"));
    if (place.name !== shared.name) sessionStorage.setItem("tutorial-disk:shared", shared.name + "~" + place.name);
    location.replace(url.href);
    return true;
  }
  try {
    const said = sessionStorage.getItem("tutorial-disk:shared");
    if (said && editing) {
      sessionStorage.removeItem("tutorial-disk:shared");
      const [asked, given] = said.split("~");
      if (given === editWord) tell("The link's " + asked + " is opened as " + given + ": your folder has another " + asked + ".");
    }
  } catch (error) { /* no session storage */ }

  const shareButton = document.getElementById("share");
  shareButton.hidden = !editing;
  shareButton.addEventListener("click", async () => {
    const bytes = state.editName && fileBytes(ownFolder, state.editName);
    if (!bytes) { tell("Save the listing first (Ctrl-S): the link carries its saved text."); return; }
    try {
      const link = await makeShareLink(state.editName, bytes);
      const field = document.getElementById("share-link");
      field.value = link;
      field.hidden = false;
      field.select();
      state.sharedLink = link;
      if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => { /* selected for copying */ });
      tell("A link to " + state.editName + " as saved (" + link.length + " characters)" +
           (link.length > 2000 ? ", longer than the 2,000 some places keep whole" : "") + ": it is selected to copy.");
    } catch (error) {
      tell("No link could be made: " + error.message + ".");
    }
    canvas.focus();
  });

  const editWordField = document.getElementById("edit-word");
  document.getElementById("edit-form").addEventListener("submit", (event) => {
    event.preventDefault();
    const word = editWordField.value.trim();
    if (!editable(word)) {
      tell("\"" + word + "\" is no listing to edit: give a number from 1 to 25 or a file name such as MINE.PAS (letters, digits, _ . -).");
      return;
    }
    location.href = addressWith({ edit: word });
  });
  if (editing) {
    editWordField.value = editWord;
    const back = document.getElementById("to-menu");
    back.href = addressWith({ edit: null });
    back.hidden = false;
    document.title = "The tutorial disk: editing " + editWord;
  }

  // ---------------------------------------------------------------------------------------
  // Start: the files laid, then the displayer's main.

  // A C string in the program's memory.
  function cString(word) {
    const length = lengthBytesUTF8(word) + 1;
    const text = Module._malloc(length);
    stringToUTF8(word, text, length);
    return text;
  }

  // The word of ?edit= as the editor takes it, names in any case: a file of the learner's
  // folder by its own spelling; a disk's listing EXAMnn.PAS as its number (the editor copies
  // it in); another file of the disk's (a data file) copied into the learner's folder first.
  function editedName(word) {
    if (/^\d+$/.test(word)) return word;
    const lower = word.toLowerCase();
    const own = fileNames(ownFolder).find((n) => n.toLowerCase() === lower);
    if (own) return own;
    const disk = diskNameOf(word);
    if (!disk) return word;
    const listing = /^EXAM(\d\d)\.PAS$/i.exec(disk);
    if (listing && +listing[1] >= 1 && +listing[1] <= 25) return listing[1];
    FS.writeFile(ownFolder + "/" + disk, state.seeds.get(disk));
    return disk;
  }

  // The editor's text as it is now, saved or not (the bytes its hang-up copy would hold), or
  // null when the editor has nothing unsaved: the course's Check takes it.
  function editorText() {
    if (!editing || !state.editName || state.ended !== null) return null;
    const base = state.editName + ".save", target = ownFolder + "/" + base, aside = target + ".checked";
    const had = fileBytes(ownFolder, base) !== null;
    if (had) FS.rename(target, aside);
    state.hangingUp = true;
    try { Module._web_hang_up(); } finally { state.hangingUp = false; }
    const text = fileBytes(ownFolder, base);
    if (text !== null) FS.unlink(target);
    if (had) FS.rename(aside, target);
    return text;
  }

  // What the course panel (course.js) is given of the page.
  const coursePage = {
    FS: () => FS, get module() { return Module; }, tell, storePrefix, ownFolder, originals: state.seeds,
    storage: () => state.storage, fileNames, fileBytes, keepFiles, editorText,
    editName: () => (editing ? state.editName : null),
    openEditor: (name) => { location.href = addressWith({ edit: name }); },
  };

  function start() {
    let words = ["displayer"], entry = "main";
    if (editing && editable(editWord)) {
      // The editor in the learner's folder, copying a disk's listing from the disk's folder.
      FS.chdir(ownFolder);
      const word = editedName(editWord);
      state.editName = /^\d+$/.test(word) ? "EXAM" + word.padStart(2, "0").slice(-2) + ".PAS" : word;
      words = ["editlisting", "--disk", diskFolder, word];
      entry = "web_edit_main";
    } else {
      if (editing) tell("\"" + editWord + "\" is no listing to edit: give a number from 1 to 25 or a file name such as MINE.PAS (letters, digits, _ . -). The disk's menu is shown instead.");
      FS.chdir(diskFolder);
    }
    state.started = true;
    document.getElementById("loading").hidden = true;
    showYourFiles();
    if (window.diskCourse) window.diskCourse.start(coursePage);
    const argv = Module._malloc(4 * (words.length + 1));
    new Uint32Array(heap().buffer, argv, words.length + 1).set([...words.map(cString), 0]);
    fitScreen();
    canvas.focus();
    Promise.resolve(Module.ccall(entry, "number", ["number", "number"], [words.length, argv], { async: true }))
      .then((code) => finished(code), (error) => finished(error && typeof error.status === "number" ? error.status : -1));
  }

  function finished(code) {
    state.ended = code;
    state.waiting = false;
    // A rescue copy of text the editor then saved is of no more use.
    if (state.rescueName && sameBytes(fileBytes(ownFolder, state.rescueName), fileBytes(ownFolder, state.editName)))
      setFile(ownFolder, state.rescueName, null);
    keepFiles();
    scheduleDraw();
    if (editing) tell("The editor has ended: \"Back to the disk's menu\" below, or open a listing again.");
    else tell("The disk has ended: \"Start the disk again\" starts it again.");
    const again = document.getElementById("start-again");
    again.hidden = false;
    again.focus();
  }

  window.Module = {
    diskHost: host,
    instantiateWasm: instantiateDisk,
    preRun: [() => {
      addRunDependency("disk-files");
      Promise.all([seedsFetched, shareOpened]).then(([, leaving]) => {
        if (leaving) return;  // to the editor on the link's listing
        layFiles();
        removeRunDependency("disk-files");
      });
    }],
    onRuntimeInitialized: start,
    onAbort: (what) => cannotStart("The disk stopped (" + what + "): reload the page; if it stops again, " + wholeFolder + "."),
    print: (text) => console.log(text),
    // The editor's refusals (a file that is not text, ...) go to standard error: the page says
    // them, as it says the loader's own messages.
    printErr: (text) => {
      console.error(text);
      // A rescue copy written is said by the page when it matters (at the next start).
      if (editing && !(state.hangingUp && /hang-up: the changes are saved in/.test(text))) tell(text);
      else if (!editing && !state.started) tell("The loader says: " + text);
    },
  };
  const shareOpened = openShareLink();
  const program = document.createElement("script");
  program.src = "disk.js";
  program.onerror = () => cannotStart("The file disk.js is missing from the page's folder, so the disk cannot start: " + wholeFolder + ".");
  document.body.appendChild(program);

  // ---------------------------------------------------------------------------------------
  // The hook for tests: it reads the same memory the canvas is drawn from.

  window.diskTest = {
    screen() {
      if (!state.started) return null;
      const mem = heap(), base = cellsAddress();
      const text = screenRows(), attr = [];
      for (let y = 0; y < rows; ++y) {
        const a = [];
        for (let x = 0; x < columns; ++x) a.push(mem[base + 2 * (y * columns + x) + 1]);
        attr.push(a);
      }
      const [cx, cy] = cursorPlace();
      const cursor = state.taken && state.ended === null ? [cx + 1, cy + 1] : null;
      return { text, attr, cursor };
    },
    waiting() { return state.waiting; },
    bells() { return state.bells; },
    tones() { return state.tones.map((t) => t.slice()); },
    printed() { return state.printed; },
    // Beyond the screen: whether the disk has ended (its exit code), the page's messages, and
    // the PC code a key event gives (256 + scan code for an extended key; null: the browser's).
    ended() { return state.ended; },
    // For the benchmarks: from the page's start to the first screen drawn and waiting for a
    // key, and from the last key typed to its screen drawn, in milliseconds.
    timing() { return { firstWaitMs: state.firstWaitMs, keyToDrawMs: state.keyToDrawMs }; },
    // The last link the Share button made.
    sharedLink() { return state.sharedLink || null; },
    pcCode(event) { return pcCode(Object.assign({ key: "", shiftKey: false, ctrlKey: false, altKey: false, metaKey: false }, event)); },
    messages() { return [...document.querySelectorAll("#messages li")].map((li) => li.textContent); },
    // The course panel's engine (course.js): its exercises, and a text checked against one.
    course: window.diskCourse || null,
  };
})();
