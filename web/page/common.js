// What the page's modules share: the screen's size, the address's words (?edit=, ?fresh,
// ?clock=), the page's state in one place, its plain messages, and addresses made from this one.
// Screen places given out are 1-based (column, row); cells are 0-based, 80 to a row, two bytes
// each (code page 437 character, attribute: foreground bits 0-3, background 4-6, blink 7).
// What a page that cannot start says instead of a black box: plainly, what is wrong and
// what to do.
export function cannotStart(text) {
  const loading = document.getElementById("loading");
  loading.textContent = text;
  loading.className = "cannot-start";
}

export const columns = 80, rows = 25, glyphWidth = 8, glyphHeight = 16;
export const diskFolder = "/disk";
// The learner's own folder: the editor's copies of listings and new files, kept apart from
// the disk's originals (as 'tutorial-disk edit NN' copies a listing into the user's folder),
// in a record of their own that restoring the disk's originals leaves alone.
export const ownFolder = "/yours";
export const codeOfUnicode = new Map();
diskGlyphUnicode.forEach((u, code) => { if (code > 0 && !codeOfUnicode.has(u)) codeOfUnicode.set(u, code); });
codeOfUnicode.set(0x20, 0x20);
// Characters the code page lacks that text copied from a web page or a word processor is full
// of, typed as the plain ones they stand for (as the terminal host types them): a listing
// pasted with curly quotes or a long dash would lose them, and its strings with them.
for (const [chars, code] of [["\u2018\u2019\u201A\u201B\u2032", 0x27], ["\u201C\u201D\u201E\u201F\u2033", 0x22],
                             ["\u2010\u2011\u2012\u2013\u2014\u2212", 0x2D]])
  for (const c of chars) if (!codeOfUnicode.has(c.codePointAt(0))) codeOfUnicode.set(c.codePointAt(0), code);

export const params = new URLSearchParams(location.search);
// ?edit=NN (1-25) or ?edit=FILE.PAS: the editor on that listing in the learner's folder,
// instead of the displayer. A name is one plain file name of that folder, no path.
export const editWord = params.has("edit") ? params.get("edit").trim() : null;
export const editing = editWord !== null;
export function editable(word) {
  if (/^\d+$/.test(word)) return /^(0?[1-9]|1\d|2[0-5])$/.test(word);
  return /^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$/.test(word);
}

// The page's state, in one place.
export const state = {
  started: false,        // the program's memory is there to draw
  taken: false,          // a program uses the console
  ended: null,           // the displayer's exit code once it has ended
  keys: [],              // PC key codes typed and not yet read (256 + scan code: extended)
  keyWake: null,         // the program's key wait, to wake when a key comes
  keyTimer: 0,           // its time-out, when it has one
  atKeyWait: null,       // looked at every key wait (the course takes the editor's passes)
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

// Messages: plain words in the page, never a failure of the disk.

export function tell(text) {
  if (window.diskTest && window.diskTest.messages().includes(text)) return;
  const item = document.createElement("li");
  item.textContent = text;
  document.getElementById("messages").appendChild(item);
}

// The disk's files: one that is missing is said, and the disk runs without it, as it does
// in the terminal (the displayer says what it lacks where it needs it).
export const wholeFolder = "copy the whole folder the build made (index.html, glyphs.js, keys.js, page/, disk.js, disk.wasm and disk/)";

// This page's address with some of its words changed (null: taken away), ?fresh never kept:
// the frozen clock, if any, goes along. The page's files are kept when it is left, so the
// disk's changes and the learner's copies go along too.

export function addressWith(changes) {
  const url = new URL(location.href);
  url.searchParams.delete("fresh");
  for (const [name, value] of Object.entries(changes)) {
    if (value === null) url.searchParams.delete(name);
    else url.searchParams.set(name, value);
  }
  return url.href;
}
