// The hook for tests (window.diskTest): it reads the same memory the canvas is drawn from.
import { columns, rows, state } from "./common.js";
import { pcCode } from "./keys.js";
import { cellsAddress, cursorPlace, heap, screenRows } from "./screen.js";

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
};
