// The page's start: the program fetched once and compiled, the files laid, then the displayer's
// main (or the editor's, at ?edit=); its end said, with a way to start again. The page's one
// script: it loads the others as modules, then the WebAssembly's loader (disk.js).
import "./clock.js";
import "./printer.js";
import "./test-hook.js";
import { cannotStart, diskFolder, editWord, editable, editing, ownFolder, state, tell, wholeFolder } from "./common.js";
import { editorCourseWords, startCourse } from "./course.js";
import { editedName } from "./editor.js";
import { fileBytes, keepFiles, layFiles, sameBytes, seedsFetched, setFile } from "./files.js";
import { host, startAfterPaint, whenFirstScreenShown } from "./host.js";
import { canvas, fitScreen, heap, scheduleDraw } from "./screen.js";
import { layShared, openShareLink } from "./share.js";
import { showYourFiles } from "./your-files.js";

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

// A C string in the program's memory.
function cString(word) {
  const length = lengthBytesUTF8(word) + 1;
  const text = Module._malloc(length);
  stringToUTF8(word, text, length);
  return text;
}

export async function start() {
  let words = ["displayer"], entry = "main";
  if (editing && editable(editWord)) {
    // The editor in the learner's folder, copying a disk's listing from the disk's folder.
    FS.chdir(ownFolder);
    const word = editedName(sharedName || editWord);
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
  // Once the first screen is shown: the course panel, which reads every exercise, and the
  // runner's warm-up (web/run_in_place.cpp), so that a learner's first run does not pay for the
  // browser compiling the checker and the runner.
  whenFirstScreenShown(startCourse);
  whenFirstScreenShown(() => { if (state.ended === null) Module._web_warm_up(); });
  // The editor on an exercise's copy knows its exercise: F6 checks it there as in a terminal.
  if (words[0] === "editlisting") words.splice(1, 0, ...(await editorCourseWords(state.editName)));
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
  startAfterPaint();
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
      sharedName = layShared();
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
// The name of a link's listing laid in the folder for this visit only (not kept), if any.
let sharedName = null;
const program = document.createElement("script");
program.src = "disk.js";
program.onerror = () => cannotStart("The file disk.js is missing from the page's folder, so the disk cannot start: " + wholeFolder + ".");
document.body.appendChild(program);
