// The host object the WebAssembly talks to (platform/host_web/web_library.js hands each import
// to it): the console taken and drawn, bells, keys and their waits, sleeps, yields, tones and
// the printer.
import { state } from "./common.js";
import { keepFiles } from "./files.js";
import { wakeForKey } from "./keys.js";
import { printerNotReady } from "./printer.js";
import { draw, heap, sayScreen, scheduleDraw } from "./screen.js";
import { audioUsable, stopOscillator } from "./sound.js";

export const host = {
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
    if (state.atKeyWait) state.atKeyWait();
    draw(performance.now());
    sayScreen();
    if (state.firstWaitMs === null) {
      state.firstWaitMs = performance.now();
      startAfterPaint();
    }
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

// Work the first screen need not wait for (the course panel, the runner's warm-up), done once
// it is painted while its program waits, each in a task of its own, so that a key typed
// meanwhile is taken between them. Also begun when the program ends without a key wait.
const afterFirstPaint = [];
let afterPaintBegun = false;
export function whenFirstScreenShown(work) { afterFirstPaint.push(work); }
export function startAfterPaint() {
  const begin = () => {
    if (afterPaintBegun) return;
    afterPaintBegun = true;
    const next = () => {
      const work = afterFirstPaint.shift();
      if (!work) return;
      work();
      setTimeout(next, 0);
    };
    next();
  };
  requestAnimationFrame(() => setTimeout(begin, 0));
  setTimeout(begin, 250);  // a page out of sight paints no frame
}
function breakFlagSet() { return state.started && heap()[Module._web_break_flag_address()] !== 0; }

// A yield that lets the page run and comes straight back (a timer would wait 4 ms or more).
const yieldChannel = new MessageChannel();
yieldChannel.port1.onmessage = () => {
  const wake = yieldChannel.wake;
  yieldChannel.wake = null;
  if (wake) wake();
};
