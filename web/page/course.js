// The course panel beside the screen: the exercises with a mark for each one passed (the next
// one marked), the chosen one's task and hints one at a time, "Open in the editor" (its
// starting file copied into the learner's folder as NN-K.PAS, never over one there, with its
// data files) and Check (the editor's unsaved text when it is open on that file, else the file
// kept), the verdict as `tutorial-disk check` gives it. The checks run in the page's program
// (web/course_web.cpp). Progress is one record of the page's storage per course.
//
// The course is the site's course/ folder, or ?course=FOLDER/ of the same site: a folder
// holding NN-K.toml files and the files they use, and files.json naming them (or holding them,
// as the build writes the site's own). A folder on another site is refused: the page takes
// nothing from elsewhere.
import { addressWith, editing, ownFolder, params, state, tell } from "./common.js";
import { fileBytes, fileNames, keepFiles, storePrefix } from "./files.js";
import { editorText } from "./visibility.js";
import { knowCourseOriginals } from "./your-files.js";

const memoryFolder = "/course", originalsFolder = "/course-disk";
const plainName = (name) => typeof name === "string" && /^[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$/.test(name);

// The course's address: refused (null, with why) unless a folder of this same site.
function courseAddress() {
  if (!params.has("course")) return { url: new URL("course/", location.href) };
  const word = params.get("course").trim();
  let url;
  try { url = new URL(word, location.href); } catch (error) { url = null; }
  if (!url || url.origin !== location.origin || url.search || url.hash || word === "")
    return { refused: "The course asked for (" + word + ") is not a folder of this site, so it is not taken: give a folder of the site the page is on, such as ?course=my-course/." };
  if (!url.pathname.endsWith("/")) url.pathname += "/";
  return { url };
}
const address = courseAddress();

// The course's files fetched as the page starts (the program's file system comes later):
// {files: [[name, bytes]]}, or {refused: why}. Its files.json is the list of its files' names,
// each then fetched from the folder, or (as the site's own course has it, in one download) an
// object of each name and its bytes as a string of the character codes 0-255.
const needs = "a course is a folder of this site holding its NN-K.toml files and files.json, the list of its files";
function badNames(names) {
  const bad = names.filter((n) => !plainName(n));
  return bad.length ? { refused: "The course at " + address.url.pathname + " lists " + bad.join(", ") + " in its files.json, which are no plain file names of its folder." } : null;
}
function unpacked(pack) {
  const files = [];
  for (const [name, text] of Object.entries(pack)) {
    if (typeof text !== "string" || /[^\x00-\xff]/.test(text)) return null;
    files.push([name, Uint8Array.from(text, (c) => c.charCodeAt(0))]);
  }
  return files;
}
const fetched = address.refused ? Promise.resolve({ refused: address.refused }) :
  fetch(new URL("files.json", address.url), { credentials: "same-origin" })
    .then((r) => { if (!r.ok) throw new Error(r.status + " " + r.statusText); return r.text(); })
    .then((text) => {
      let names = null;
      try { names = JSON.parse(text); } catch (error) { /* said below */ }
      if (names !== null && typeof names === "object" && !Array.isArray(names)) {
        const bad = badNames(Object.keys(names)), files = unpacked(names);
        if (bad || files) return bad || { files };
      }
      if (!Array.isArray(names)) return { refused: "The course at " + address.url.pathname + " has a files.json that is not a list of names (" + needs + ")." };
      const bad = badNames(names);
      if (bad) return bad;
      return Promise.all(names.map((name) => fetch(new URL(name, address.url), { credentials: "same-origin" })
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(name + " (" + r.status + " " + r.statusText + ")"))))
        .then((data) => [name, new Uint8Array(data)])))
        .then((files) => ({ files }),
              (error) => ({ refused: "The course at " + address.url.pathname + " lists a file the site does not have: " + error.message + "." }));
    }, (error) => ({ refused: "There is no course at " + address.url.pathname + " (files.json: " + error.message + "): " + needs + "." }));

let visitProgress = {};  // passes when the browser keeps no storage
let exercises = [];   // [{name, title} or {name, error}]
let chosen = null;    // the chosen exercise's details
let shownHints = new Map();  // exercise -> hints shown
const element = (id) => document.getElementById(id);
// The learner's file the editor has open, or null when the page runs the displayer.
const editName = () => (editing ? state.editName : null);

// ---- progress: one record of the page's storage, {format: 1, passed: {name: date}}.
function progressKey() { return storePrefix + "course:" + address.url.pathname; }
function progress() {
  const storage = state.storage;
  if (!storage) return visitProgress;
  try {
    const record = JSON.parse(storage.getItem(progressKey()) || "null");
    if (record && record.format === 1 && record.passed && typeof record.passed === "object") return record.passed;
    if (record !== null) throw new Error("not a progress record");
  } catch (error) {
    // Kept aside, never lost, and said.
    try { storage.setItem(progressKey() + ".unreadable", storage.getItem(progressKey())); } catch (e) { /* kept where it was */ }
    storage.removeItem(progressKey());
    tell("The course's progress this browser kept could not be read, so it starts again (the unreadable copy is kept aside).");
  }
  return {};
}
function recordPass(name) {
  const passed = progress();
  if (passed[name]) return;
  const now = new Date(Date.now());
  passed[name] = now.getFullYear() + "-" + String(now.getMonth() + 1).padStart(2, "0") + "-" + String(now.getDate()).padStart(2, "0");
  visitProgress = passed;
  const storage = state.storage;
  if (!storage) return;
  try { storage.setItem(progressKey(), JSON.stringify({ format: 1, passed })); } catch (error) {
    tell("The browser's storage for this page is full: the pass of " + name + " is not kept after this visit.");
  }
}
const nextName = () => { const p = progress(); const e = exercises.find((x) => !x.error && !p[x.name]); return e ? e.name : null; };

// ---- the engine
// An entry called straight, not through ccall: the program is in the middle of a wait of
// its own (unwound by ASYNCIFY), which ccall takes for this call's. Strings go in as C
// strings; the answer is an ASCII JSON text.
function call(entry, values) {
  const module = Module, made = [];
  const args = values.map((v) => {
    if (typeof v !== "string") return v;
    const length = module.lengthBytesUTF8(v) + 1, at = module._malloc(length);
    module.stringToUTF8(v, at, length);
    made.push(at);
    return at;
  });
  try {
    const at = module["_" + entry](...args), heap = module.HEAPU8;
    let end = at;
    while (heap[end] !== 0) ++end;
    return JSON.parse(new TextDecoder("latin1").decode(heap.subarray(at, end)));
  } finally { made.forEach((at) => module._free(at)); }
}
// Errors name the course's files as the site has them, not the page's memory.
const sitePath = (text) => text.split(memoryFolder + "/").join(address.url.pathname.replace(/^\//, ""));
function exercise(name) {
  const e = call("web_course_exercise", [memoryFolder, originalsFolder, name]);
  if (e.error) e.error = sitePath(e.error);
  return e;
}
// The text (bytes) checked against the exercise: {passed, checks, failing, compiled, text}.
function check(name, bytes, sourceName) {
  const module = Module;
  const at = module._malloc(bytes.length + 1);
  module.HEAPU8.set(bytes, at);
  try {
    const v = call("web_course_check", [memoryFolder, originalsFolder, name, at, bytes.length, sourceName]);
    if (v.error) v.error = sitePath(v.error);
    return v;
  } finally { module._free(at); }
}

// ---- the page's editor on an exercise's copy: its own F6 checks, and its passes are marked here
const editorProgressFile = "/course-progress";  // where the editor records a pass
// The editor's words for an exercise's copy (NN-K.PAS of this course), else none.
export async function editorCourseWords(fileName) {
  const match = /^(\d\d-\d+)\.pas$/i.exec(fileName || "");
  if (!match) return [];
  startCourse();
  await started;
  const exercise = exercises.find((e) => e.name === match[1] && !e.error);
  if (!exercise) return [];
  // A pass the editor records is taken into the panel's progress at each of its key waits.
  state.atKeyWait = takeEditorPasses;
  return ["--course", memoryFolder, "--exercise", exercise.name, "--progress", editorProgressFile];
}
function takeEditorPasses() {
  let text = "";
  try { text = new TextDecoder().decode(FS.readFile(editorProgressFile)); } catch (error) { return; }
  const before = Object.keys(progress()).length;
  for (const line of text.split("\n")) {
    const name = line.split(" ")[0];
    if (exercises.some((e) => e.name === name)) recordPass(name);
  }
  if (Object.keys(progress()).length !== before) showList();
}

// ---- the panel
// The arrows, Home and End within the list, its one Tab stop going with the focus.
function moveInList(event) {
  const buttons = [...element("course-list").querySelectorAll("button")];
  const at = buttons.indexOf(document.activeElement);
  if (at < 0) return;
  const to = { ArrowDown: at + 1, ArrowRight: at + 1, ArrowUp: at - 1, ArrowLeft: at - 1, Home: 0, End: buttons.length - 1 }[event.key];
  if (to === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  const target = buttons[Math.max(0, Math.min(buttons.length - 1, to))];
  for (const b of buttons) b.tabIndex = b === target ? 0 : -1;
  target.focus();
}

function showList() {
  const list = element("course-list");
  list.textContent = "";
  const passed = progress(), next = nextName();
  for (const e of exercises) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.name = e.name;
    const done = !!passed[e.name];
    item.className = (done ? "passed" : "") + (e.name === next ? " next" : "");
    button.textContent = (done ? "\u2713 " : "\u2003 ") + e.name + " " + (e.error ? "(cannot be read)" : e.title) + (e.name === next ? " (next)" : "");
    button.setAttribute("aria-label", e.name + " " + (e.title || "") + (done ? ", passed" : ", not passed yet") + (e.name === next ? ", the next one" : ""));
    if (chosen && chosen.name === e.name) button.setAttribute("aria-current", "true");
    // One Tab stop for the whole list, the chosen exercise (else the next one); the arrows,
    // Home and End move within it.
    const stop = chosen ? chosen.name : next || exercises[0].name;
    button.tabIndex = e.name === stop ? 0 : -1;
    button.addEventListener("click", () => { choose(e.name); element("course-task").focus(); });
    item.appendChild(button);
    list.appendChild(item);
  }
  element("course-progress").textContent = Object.keys(passed).filter((n) => exercises.some((e) => e.name === n)).length +
    " of " + exercises.length + " exercises passed";
}

function choose(name) {
  const e = exercise(name);
  element("course-chosen").hidden = false;
  element("course-verdict").textContent = "";
  element("course-next").hidden = true;
  element("course-way").hidden = true;
  element("course-way-text").hidden = true;
  if (e.error) {
    chosen = null;
    element("course-title").textContent = name;
    element("course-task").textContent = e.error;
    element("course-hints").textContent = "";
    for (const id of ["course-hint", "course-open", "course-check"]) element(id).hidden = true;
    showList();
    return;
  }
  chosen = e;
  for (const id of ["course-open", "course-check"]) element(id).hidden = false;
  element("course-title").textContent = e.name + " " + e.title;
  element("course-task").textContent = e.task.trim() + "\n\nIt starts from " + e.start + "; your copy is " + e.name + ".PAS.";
  showHints();
  showList();
}

function showHints() {
  const list = element("course-hints");
  list.textContent = "";
  const count = shownHints.get(chosen.name) || 0;
  for (const hint of chosen.hints.slice(0, count)) {
    const item = document.createElement("li");
    item.textContent = hint;
    item.tabIndex = -1;
    list.appendChild(item);
  }
  const button = element("course-hint");
  button.hidden = count >= chosen.hints.length;
  button.textContent = count === 0 ? "A hint" : "The next hint (" + (count + 1) + " of " + chosen.hints.length + ")";
}

// After a pass, the course's own other answer (NN-K-way.PAS), when it has one, to read beside
// the learner's.
function showAnotherWay(name) {
  const p = memoryFolder + "/" + name + "-way.PAS";
  let bytes = null;
  try { bytes = FS.readFile(p); } catch (error) { /* the course has none */ }
  element("course-way").hidden = bytes === null;
  element("course-way-text").hidden = true;
  element("course-way-text").textContent = bytes === null ? "" : String.fromCharCode(...bytes);
}

// The learner's copy's name as the folder has it (any case), or null.
function ownCopy(name) {
  return fileNames(ownFolder).find((n) => n.toLowerCase() === name.toLowerCase()) || null;
}

function openInEditor() {
  const e = chosen, copy = e.name + ".PAS";
  const there = ownCopy(copy);
  if (!there) {
    if (!e.startPath) { tell("The exercise's starting file " + e.start + " is missing from the course and the disk."); return; }
    FS.writeFile(ownFolder + "/" + copy, FS.readFile(e.startPath));
  }
  e.data.forEach((name, i) => {
    if (ownCopy(name) || !e.dataPaths[i]) return;
    FS.writeFile(ownFolder + "/" + name, FS.readFile(e.dataPaths[i]));
  });
  keepFiles();
  if (there) tell("Your " + there + " is opened as it is (the starting file is never copied over it).");
  location.href = addressWith({ edit: there || copy });
}

function checkNow() {
  const e = chosen, copy = e.name + ".PAS";
  const there = ownCopy(copy);
  const open = editName() && editName().toLowerCase() === copy.toLowerCase();
  const bytes = (open && editorText()) || (there && fileBytes(ownFolder, there));
  const verdict = element("course-verdict");
  if (!bytes) {
    verdict.textContent = "Your folder has no " + copy + " yet: \"Open in the editor\" copies the starting file there.";
    verdict.scrollIntoView({ block: "nearest" });
    return;
  }
  const v = check(e.name, bytes, there || copy);
  verdict.textContent = v.error || v.text;
  verdict.scrollIntoView({ block: "nearest" });
  if (v.error) return;
  const passed = v.compiled && v.failing === "";
  verdict.className = passed ? "passed" : "failed";
  if (passed) {
    recordPass(e.name);
    showAnotherWay(e.name);
    const next = exercises[exercises.findIndex((x) => x.name === e.name) + 1];
    const offer = element("course-next");
    offer.hidden = !next;
    if (next) {
      offer.textContent = "Next: " + next.name + " " + (next.title || "");
      offer.dataset.name = next.name;
    }
    showList();
  }
}

// Called once the program runs: the course laid in the program's file system.
// Started once: by the page when its first screen is shown, or before the editor starts on an
// exercise's copy, which needs the course first.
let running = null, started = null;  // the start, and the same once settled either way
export function startCourse() {
  if (!running) {
    running = startCourseNow();
    started = running.then(() => {}, () => {});
  }
  return running;
}
async function startCourseNow() {
  const panel = element("course");
  const got = await fetched;
  if (got.refused) {
    element("course-list").textContent = "";
    element("course-progress").textContent = got.refused;
    return;
  }
  FS.mkdir(memoryFolder);
  FS.mkdir(originalsFolder);
  for (const [name, data] of got.files) FS.writeFile(memoryFolder + "/" + name, data);
  // The disk's own files as it came (a course's data file is the disk's original, whatever
  // a program has since written in the disk's folder).
  for (const [name, data] of state.seeds) FS.writeFile(originalsFolder + "/" + name, data);
  exercises = call("web_course_list", [memoryFolder]);
  for (const e of exercises) if (e.error) { e.error = sitePath(e.error); tell("The course's " + e.name + " cannot be read: " + e.error); }
  // An exercise's copy in the learner's folder has its starting file as its original.
  const exerciseOf = (fileName) => {
    const m = /^(\d\d-\d+)\.PAS$/i.exec(fileName);
    return m ? exercises.find((e) => e.name === m[1] && !e.error) || null : null;
  };
  knowCourseOriginals({
    has: (fileName) => exerciseOf(fileName) !== null,
    bytes: (fileName) => {
      const e = exercise(exerciseOf(fileName).name);
      return e.startPath ? FS.readFile(e.startPath) : null;
    },
  });
  if (!exercises.length) {
    element("course-progress").textContent = "The course at " + address.url.pathname + " has no exercises (NN-K.toml files).";
    return;
  }
  element("course-list").addEventListener("keydown", moveInList);
  element("course-hint").addEventListener("click", () => {
    shownHints.set(chosen.name, (shownHints.get(chosen.name) || 0) + 1);
    showHints();
    element("course-hints").lastElementChild.focus();
  });
  element("course-open").addEventListener("click", openInEditor);
  element("course-check").addEventListener("click", checkNow);
  element("course-way").addEventListener("click", () => {
    const text = element("course-way-text");
    text.hidden = !text.hidden;
    if (!text.hidden) text.scrollIntoView({ block: "nearest" });
  });
  element("course-next").addEventListener("click", (event) => {
    choose(event.target.dataset.name);
    element("course-task").focus();
  });
  window.addEventListener("storage", (event) => { if (event.key === progressKey()) showList(); });
  // The exercise the editor is open on, else the next one.
  const open = editName() && /^(\d\d-\d+)\.PAS$/i.exec(editName());
  const first = (open && exercises.find((e) => e.name === open[1])) ? open[1] : (nextName() || exercises[0].name);
  choose(first);
  panel.dataset.ready = "true";
}

// For the tests: the exercises, and a text checked through the page's engine.
export const courseForTests = { exercises: () => exercises, check };
