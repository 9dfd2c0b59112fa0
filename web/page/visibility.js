// The page hidden, back and left: the sound quietened, the screen redrawn, and the editor's
// unsaved text kept as a numbered rescue copy (also a few seconds after typing).
import { editing, ownFolder, state, tell } from "./common.js";
import { fileBytes, filesUnkept, freeName, keepFiles, setFile } from "./files.js";
import { scheduleDraw } from "./screen.js";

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
// Files that cannot be kept (the storage full or refused) would be lost by leaving: the
// browser asks first. The editor's unsaved text is tried first, as a leave does.
window.addEventListener("beforeunload", (event) => {
  rescue();
  if (!filesUnkept()) return;
  event.preventDefault();
  event.returnValue = "";
});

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
export function rescueSoon() {
  if (!editing || state.rescueTimer) return;
  state.rescueTimer = setTimeout(rescue, rescueAfterTypingMs);
}

// The editor's text as it is now, saved or not (the bytes its hang-up copy would hold), or
// null when the editor has nothing unsaved: the course's Check takes it. Nothing is left
// behind: a rescue copy of that name is put aside and back around it.
export function editorText() {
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
