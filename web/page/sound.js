// The speaker: a square wave at the asked frequency. Browsers let sound start only after the
// learner has pressed something, so the audio starts on the first key or click; a page without
// sound is never an error.
import { state, tell } from "./common.js";

export function startAudio() {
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

export function audioUsable() {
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

export function stopOscillator() {
  if (!state.oscillator) return;
  try { state.oscillator.stop(); } catch (error) { /* already stopped */ }
  state.oscillator.disconnect();
  state.oscillator = null;
}
