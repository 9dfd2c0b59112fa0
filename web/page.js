// The page's side of the browser host: the console memory drawn as the PC's text screen on a
// canvas, the keyboard as PC key codes, the speaker through Web Audio, the printed pages, the
// disk's files and the learner's own folder kept in the browser's storage, the choice of the
// program (the displayer, or the editor at ?edit=NN or ?edit=FILE.PAS), and the test hook
// window.diskTest.
// Screen places given out are 1-based (column, row); cells are 0-based, 80 to a row, two bytes
// each (code page 437 character, attribute: foreground bits 0-3, background 4-6, blink 7).
"use strict";

(function () {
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
  const storageKey = "tutorial-disk/files", unreadableKey = "tutorial-disk/files.unreadable";
  const diskFolder = "/disk";
  // The learner's own folder: the editor's copies of listings and new files, kept apart from
  // the disk's originals (as 'tutorial-disk edit NN' copies a listing into the user's folder),
  // in a record of their own that restoring the disk's originals leaves alone.
  const ownFolder = "/yours", ownKey = "tutorial-disk/yours", ownUnreadableKey = "tutorial-disk/yours.unreadable";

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
    kept: new Map(),       // name -> the bytes last kept (or laid at start), the disk's folder
    ownKept: new Map(),    // the same for the learner's folder
    storageFullTold: false,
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

  function drawCell(index, code, attribute, visible) {
    const x0 = (index % columns) * glyphWidth, y0 = Math.floor(index / columns) * glyphHeight;
    const fg = rgba[attribute & 15], bg = rgba[(attribute >> 4) & 7];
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
      const key = (underline ? 0x10000 : 0) | (visible ? 0 : 0x8000) | ((attribute & 0x7f) << 8) | code;
      if (state.shown[i] === key) continue;
      drawCell(i, code, attribute, visible);
      if (underline) {
        const x0 = cx * glyphWidth, y0 = cy * glyphHeight;
        for (let y = glyphHeight - 2; y < glyphHeight; ++y)
          pixels.fill(rgba[attribute & 15], (y0 + y) * columns * glyphWidth + x0, (y0 + y) * columns * glyphWidth + x0 + glyphWidth);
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

  // Whole multiples of the PC's pixels where the window has room, so nothing is blurred.
  function fitScreen() {
    const box = document.getElementById("screen-box");
    const room = Math.max(320, box.clientWidth);
    const height = window.innerHeight - 40;
    let scale = Math.min(room / canvas.width, height / canvas.height);
    scale = scale >= 1 ? Math.floor(scale) : Math.max(0.5, scale);
    canvas.style.width = canvas.width * scale + "px";
    canvas.style.height = canvas.height * scale + "px";
  }
  window.addEventListener("resize", fitScreen);

  // ---------------------------------------------------------------------------------------
  // The keyboard, as PC key codes. Scan codes of the extended keys:
  const scan = {
    Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80,
    PageDown: 81, Insert: 82, Delete: 83,
  };
  const ctrlScan = { Home: 119, PageUp: 132, ArrowLeft: 115, ArrowRight: 116, End: 117, PageDown: 118 };
  const plainKeys = { Enter: 13, Backspace: 8, Tab: 9, Escape: 27 };
  // Ctrl with these letters is the disk's (the break key, the line editing keys, the end of
  // the text); the browser keeps every other shortcut. The editor takes three more: Ctrl-G
  // (go to a line), Ctrl-Q (quit) and Ctrl-Y (redo), and has Ctrl-S (save) and Ctrl-Z (undo).
  const ctrlLetters = new Set(editing ? ["a", "c", "d", "f", "g", "q", "s", "y", "z"] : ["a", "c", "d", "f", "s", "z"]);

  // The key's PC code, or null for a key the disk leaves to the browser.
  function pcCode(e) {
    if (e.altKey || e.metaKey) return null;
    const f = /^F(\d+)$/.exec(e.key);
    if (f) {
      const n = Number(f[1]);
      if (n < 1 || n > 10) return null;  // F11 and F12 stay the browser's
      return 256 + (e.ctrlKey ? 93 : e.shiftKey ? 83 : 58) + n;
    }
    if (e.ctrlKey) {
      if (e.key in ctrlScan) return 256 + ctrlScan[e.key];
      const letter = e.key.length === 1 ? e.key.toLowerCase() : "";
      if (ctrlLetters.has(letter)) return letter.charCodeAt(0) - 96;
      return null;
    }
    if (e.key in scan) return 256 + scan[e.key];
    if (e.key === "Tab" && e.shiftKey) return 256 + 15;
    if (e.key in plainKeys) return plainKeys[e.key];
    if ([...e.key].length === 1) {
      const code = codeOfUnicode.get(e.key.codePointAt(0));
      return code === undefined ? -1 : code;  // -1: typed, but not on the PC's keyboard
    }
    return null;
  }

  function keyDown(e) {
    const target = e.target;
    if (target !== canvas && target !== document.body && target !== document.documentElement) return;
    const code = pcCode(e);
    if (code === null) return;
    e.preventDefault();
    startAudio();
    if (code === -1 || state.ended !== null) return;
    if (code === 3) {
      breakKey();
      return;
    }
    state.keyAt = performance.now();
    state.keys.push(code);
    wakeForKey();
  }
  document.addEventListener("keydown", keyDown);
  canvas.addEventListener("mousedown", () => { canvas.focus(); startAudio(); });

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
  // changes kept in the browser's storage (files that differ from the originals, new files,
  // and the originals deleted), laid over them at start.

  function openStorage() {
    try {
      const s = window.localStorage;
      s.getItem(storageKey);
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

  // The stored changes, or null; a record that cannot be read is put aside, never lost.
  function readStoredChanges(key = storageKey, asideKey = unreadableKey) {
    if (!state.storage) return null;
    const text = state.storage.getItem(key);
    if (text === null) return null;
    try {
      const record = JSON.parse(text);
      if (!record || record.format !== 1 || typeof record.files !== "object" || !Array.isArray(record.deleted))
        throw new Error("not a record of files");
      const files = new Map();
      for (const [name, data] of Object.entries(record.files)) {
        if (!/^[^/]{1,64}$/.test(name) || name === "." || name === "..") throw new Error("bad name");
        files.set(name, fromBase64(data));
      }
      return { files, deleted: record.deleted.filter((n) => typeof n === "string") };
    } catch (error) {
      try { state.storage.setItem(asideKey, text); } catch (e) { /* kept where it was */ }
      state.storage.removeItem(key);
      tell(key === storageKey
        ? "The files this browser kept for the disk could not be read, so the disk's original files are used (the unreadable copy is kept aside)."
        : "Your own files this browser kept (the editor's copies) could not be read, so your folder starts empty (the unreadable copy is kept aside).");
      return null;
    }
  }

  const seedsFetched = fetch("disk/files.json")
    .then((r) => r.json())
    .then((names) => Promise.all(names.map((name) =>
      fetch("disk/" + encodeURIComponent(name))
        .then((r) => { if (!r.ok) throw new Error(name); return r.arrayBuffer(); })
        .then((data) => state.seeds.set(name, new Uint8Array(data))))));

  function layFiles() {
    FS.mkdir(diskFolder);
    for (const [name, data] of state.seeds) FS.writeFile(diskFolder + "/" + name, data);
    state.storage = openStorage();
    if (params.has("fresh") && state.storage) state.storage.removeItem(storageKey);
    const changes = params.has("fresh") ? null : readStoredChanges();
    if (changes) {
      for (const name of changes.deleted) {
        try { FS.unlink(diskFolder + "/" + name); } catch (error) { /* gone already */ }
      }
      for (const [name, data] of changes.files) FS.writeFile(diskFolder + "/" + name, data);
    }
    state.kept = diskFiles();
    FS.mkdir(ownFolder);
    const own = readStoredChanges(ownKey, ownUnreadableKey);
    if (own) for (const [name, data] of own.files) FS.writeFile(ownFolder + "/" + name, data);
    state.ownKept = diskFiles(ownFolder);
    const unsaved = [...state.ownKept.keys()].filter((name) => name.endsWith(".save"));
    if (editing && unsaved.length)
      tell("Changes not saved when the editor's page was last left are in your folder as " + unsaved.join(", ") +
        ": open one with the box below to take from it what you need.");
  }

  // The files of the disk's folder (or another): name -> bytes.
  function diskFiles(folder = diskFolder) {
    const files = new Map();
    for (const name of FS.readdir(folder)) {
      if (name === "." || name === "..") continue;
      const p = folder + "/" + name;
      // A file the page cannot read (a program took its permissions) is left out, not fatal.
      try { if (FS.isFile(FS.stat(p).mode)) files.set(name, FS.readFile(p)); } catch (error) { /* not kept */ }
    }
    return files;
  }

  function sameBytes(a, b) {
    if (!a || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // Keeps the files that changed since they were last kept. Called at the program's waits and
  // when the page is hidden or left. Their contents are compared, not their times: a frozen
  // clock gives every change the same time.
  function keepFiles() {
    if (!state.started || !state.storage) return;
    keepFolder(diskFolder, storageKey, state.seeds, "kept");
    keepFolder(ownFolder, ownKey, new Map(), "ownKept");
  }

  // One folder's record: its files that differ from the originals given, and the originals
  // deleted; none at all takes the record away.
  function keepFolder(folder, key, originals, keptName) {
    const files = diskFiles(folder);
    const kept = state[keptName];
    let changed = files.size !== kept.size;
    for (const [name, data] of files) if (!sameBytes(kept.get(name), data)) changed = true;
    if (!changed) return;
    const record = { format: 1, files: {}, deleted: [] };
    for (const [name, data] of files) if (!sameBytes(originals.get(name), data)) record.files[name] = toBase64(data);
    for (const name of originals.keys()) if (!files.has(name)) record.deleted.push(name);
    try {
      if (Object.keys(record.files).length === 0 && record.deleted.length === 0) state.storage.removeItem(key);
      else state.storage.setItem(key, JSON.stringify(record));
      state[keptName] = files;
      state.storageFullTold = false;
    } catch (error) {
      if (!state.storageFullTold) {
        state.storageFullTold = true;
        tell("The browser's storage for this page is full or refused: the latest changes to files are not kept (what was kept before still is).");
      }
    }
  }

  // The disk's originals back; the learner's own folder (the editor's copies) is left as it
  // is, and the question says so.
  document.getElementById("restore").addEventListener("click", () => {
    const own = state.started ? diskFiles(ownFolder).size : 0;
    const yours = own === 0 ? "" : " Your own copies from the editor (" + own + (own === 1 ? " file" : " files") +
      " in your folder) are kept.";
    if (!confirm("Put back the disk's original files? Your changes to the disk's listings and data files are lost." + yours)) return;
    if (state.storage) state.storage.removeItem(storageKey);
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
      keepFiles();
      if (state.gain) state.gain.gain.value = 0;
    } else {
      if (state.gain) state.gain.gain.value = 0.08;
      state.shown.fill(0xffffffff);
      scheduleDraw();
      if (hiddenAt && state.ended === null)
        tell("Welcome back: the disk went on while the page was in the background (the browser slows a hidden page, so waits took longer).");
    }
  });
  // Leaving the page is its hang-up: the program's unsaved work (the editor's text, as
  // FILE.PAS.save beside the file) is written, then kept with the other files.
  window.addEventListener("pagehide", () => {
    if (state.started && state.ended === null) Module._web_hang_up();
    keepFiles();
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

  function start() {
    let words = ["displayer"], entry = "main";
    if (editing && editable(editWord)) {
      // The editor in the learner's folder, copying a disk's listing from the disk's folder.
      FS.chdir(ownFolder);
      words = ["editlisting", "--disk", diskFolder, editWord];
      entry = "web_edit_main";
    } else {
      if (editing) tell("\"" + editWord + "\" is no listing to edit: give a number from 1 to 25 or a file name such as MINE.PAS (letters, digits, _ . -). The disk's menu is shown instead.");
      FS.chdir(diskFolder);
    }
    state.started = true;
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
    keepFiles();
    scheduleDraw();
    if (editing) tell("The editor has ended: \"Back to the disk's menu\" below, or open a listing again.");
    else tell("The disk has ended. Reload the page to start it again.");
  }

  window.Module = {
    diskHost: host,
    preRun: [() => {
      addRunDependency("disk-files");
      seedsFetched.then(() => {
        layFiles();
        removeRunDependency("disk-files");
      }, (error) => tell("The disk's files could not be loaded (" + error.message + "): reload the page."));
    }],
    onRuntimeInitialized: start,
    print: (text) => console.log(text),
    // The editor's refusals (a file that is not text, ...) go to standard error: the page says them.
    printErr: (text) => { console.error(text); if (editing) tell(text); },
  };

  // ---------------------------------------------------------------------------------------
  // The hook for tests: it reads the same memory the canvas is drawn from.

  window.diskTest = {
    screen() {
      if (!state.started) return null;
      const mem = heap(), base = cellsAddress();
      const text = [], attr = [];
      for (let y = 0; y < rows; ++y) {
        let line = "";
        const a = [];
        for (let x = 0; x < columns; ++x) {
          const i = base + 2 * (y * columns + x);
          line += String.fromCodePoint(diskGlyphUnicode[mem[i]]);
          a.push(mem[i + 1]);
        }
        text.push(line);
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
    pcCode(event) { return pcCode(Object.assign({ key: "", shiftKey: false, ctrlKey: false, altKey: false, metaKey: false }, event)); },
    messages() { return [...document.querySelectorAll("#messages li")].map((li) => li.textContent); },
  };
})();
