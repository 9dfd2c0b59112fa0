// The keyboard as PC key codes (the codes from keys.js, generated from the platform's table),
// a phone's keyboard and input methods through a hidden field, the tap keys, paste and copy,
// the break key, and the focus leaving the screen (Ctrl-M).
import { codeOfUnicode, columns, editing, rows, state } from "./common.js";
import { canvas, heap, scheduleDraw, screenSelection } from "./screen.js";
import { startAudio } from "./sound.js";
import { rescueSoon } from "./visibility.js";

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
const shiftScan = byName(scanCode, {
  ArrowUp: "shift_up", ArrowDown: "shift_down", ArrowLeft: "shift_left", ArrowRight: "shift_right",
  Home: "shift_home", End: "shift_end",
});
const plainKeys = byName(keyCode, { Enter: "enter", Backspace: "backspace", Tab: "tab", Escape: "esc" });
// Ctrl with these letters is the disk's (the break key, the line editing keys, the end of
// the text); the browser keeps every other shortcut. The editor takes three more: Ctrl-G
// (go to a line), Ctrl-Q (quit) and Ctrl-Y (redo), and has Ctrl-S (save) and Ctrl-Z (undo).
// On the editor's page Ctrl-B, Ctrl-E and Ctrl-R (the F9, F8 and F5 of terminals without
// F-keys) are the editor's too; Ctrl-N stays the browser's, which never lets a page have it.
const ctrlLetters = new Set(editing ? ["a", "b", "c", "d", "e", "f", "g", "q", "r", "s", "y", "z"]
                                    : ["a", "c", "d", "f", "s", "z"]);

// The key's PC code, or null for a key the disk leaves to the browser.
export function pcCode(e) {
  if (e.metaKey) return null;  // the system's and the browser's shortcuts
  // A character made with AltGr or Option (@ { } [ ] \ | ~ on many layouts) is the character
  // typed; Alt with a letter or a digit stays the browser's (its menus).
  if (e.altKey) {
    // On the editor's page, Alt with a letter the platform names (the editor's Alt keys) is
    // the PC's Alt key; elsewhere Alt with a letter or a digit stays the browser's.
    const alt = !e.ctrlKey && /^[A-Za-z]$/.test(e.key) && scanCode["alt_" + e.key.toLowerCase()];
    if (editing && alt) return 256 + alt;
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
  // Shift with a moving key apart from the key alone, as the terminal gives it (the platform
  // gives the plain key to a program that did not ask: the PC has no such codes).
  if (e.shiftKey && e.key in shiftScan && shiftScan[e.key] !== undefined) return 256 + shiftScan[e.key];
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
// to the screen too, except Ctrl-C, which then is the browser's copy, and Tab.
const typingField = document.getElementById("typing");
const screenFocused = (target) => target === canvas || target === typingField;

function keyDown(e) {
  const target = e.target;
  const onPage = target === document.body || target === document.documentElement;
  if (!screenFocused(target) && !onPage) return;
  // An input method's keys are its own: WebKit gives the key that committed a composition
  // after the compositionend, no longer composing but still as keyCode 229.
  if (target === typingField && (e.isComposing || e.keyCode === 229 || e.key === "Unidentified" || e.key === "Process")) return;
  if (ctrlNext && /^[A-Za-z]$/.test(e.key) && !e.ctrlKey && !e.altKey && !e.metaKey) {
    e.preventDefault();
    typeWithCtrl(e.key);
    return;
  }
  // Ctrl-M: the focus leaves the screen for the page's controls (Tab is the disk's).
  if (e.ctrlKey && !e.altKey && (e.key === "m" || e.key === "M")) {
    e.preventDefault();
    document.getElementById("printer-on").focus();
    return;
  }
  // With no control focused, Tab and Shift-Tab move to the page's controls, as anywhere.
  if (onPage && e.key === "Tab") return;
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

// A paste goes through here alone: its text as typed keys, framed as the terminal frames a
// paste (the extended keys paste_start and paste_end around it), so that a program that asks
// for pastes (the editor: one step of undo) takes it whole; the platform drops the marks for
// any other program, which sees the keys alone.
function pasteText(text) {
  const framed = scanCode.paste_start !== undefined && scanCode.paste_end !== undefined;
  if (framed) typeCode(256 + scanCode.paste_start);
  typeText(text);
  if (framed) typeCode(256 + scanCode.paste_end);
}
document.addEventListener("paste", (e) => {
  const target = e.target;
  if (!screenFocused(target) && target !== document.body) return;
  e.preventDefault();
  startAudio();
  pasteText(e.clipboardData ? e.clipboardData.getData("text/plain") : "");
});

// The hidden field takes what a phone's keyboard and an input method give: the keys it
// reports as keys (above), the characters it inserts, and a composition once it is done
// (its compositionend alone: WebKit gives one more input of the composed text after it, no
// longer composing, which is dropped).
const compositionInputs = new Set(["insertCompositionText", "insertFromComposition", "deleteCompositionText", "deleteByComposition"]);
let justComposed = null;
// The field is never empty: a phone's keyboard that reports its keys as none (key code 229)
// deletes only what the field holds, and in an empty field its Backspace gives no event at
// all, so a learner on it could not delete. A zero-width blank stands there (a plain one would
// make a keyboard's two blanks a full stop), the caret after it.
const placeholder = "\u200b";
function holdPlaceholder() {
  typingField.value = placeholder;
  typingField.setSelectionRange(placeholder.length, placeholder.length);
}
holdPlaceholder();
typingField.addEventListener("focus", holdPlaceholder);
typingField.addEventListener("input", (e) => {
  const composed = justComposed !== null && e.data === justComposed;
  justComposed = null;
  if (e.isComposing || composed || compositionInputs.has(e.inputType)) return;
  if (e.inputType === "deleteContentBackward") typeCode(8);
  else if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") typeCode(13);
  else if (e.inputType === "insertFromPaste") { /* the paste event's */ }
  else if (e.data) typeFromField(e.data);
  holdPlaceholder();
});
typingField.addEventListener("compositionend", (e) => {
  if (e.data) typeFromField(e.data);
  holdPlaceholder();
  justComposed = e.data || null;
  setTimeout(() => { justComposed = null; }, 0);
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

// The tap key Ctrl: the next letter typed (on the phone's keyboard) is Ctrl with it, the
// editor's Ctrl-S, Ctrl-Z, Ctrl-F, ... as the disk takes them; another key lets it go.
let ctrlNext = false;
const ctrlTap = document.querySelector('#tap-keys button[data-key="ctrl"]');
function holdCtrl(on) {
  ctrlNext = on;
  if (ctrlTap) ctrlTap.setAttribute("aria-pressed", on ? "true" : "false");
}
function typeWithCtrl(letter) {
  holdCtrl(false);
  const lower = letter.toLowerCase();
  if (!ctrlLetters.has(lower)) return;  // none of the disk's: nothing
  const code = lower.charCodeAt(0) - 96;
  if (code === 3) breakKey(); else typeCode(code);
}
function typeFromField(text) {
  if (ctrlNext) {
    const first = [...text][0];
    if (/^[A-Za-z]$/.test(first)) typeWithCtrl(first); else holdCtrl(false);
    if (/^[A-Za-z]$/.test(first)) text = text.slice(1);
  }
  typeText(text);
}

// The tap keys: what a phone's keyboard lacks.
for (const b of document.querySelectorAll("#tap-keys button")) {
  b.addEventListener("pointerdown", (e) => e.preventDefault());  // the focus stays
  b.addEventListener("click", () => {
    startAudio();
    if (b.dataset.key === "ctrl") { holdCtrl(!ctrlNext); return; }
    holdCtrl(false);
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

export function wakeForKey() {
  clearTimeout(state.keyTimer);
  if (!state.keyWake) return;
  const wake = state.keyWake;
  state.keyWake = null;
  state.waiting = false;
  wake();
}
