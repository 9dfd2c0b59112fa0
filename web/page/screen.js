// The screen: the console memory drawn as the PC's text screen on a canvas (changed cells only,
// blinking and the cursor at the PC's rates), sized in whole device pixels, with the higher
// contrast option, and the screen's rows as text for a screen reader.
import { columns, glyphHeight, glyphWidth, rows, state } from "./common.js";

// The PC's 16 colours.
const palette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];
// The PC's display runs at 70 frames a second: blinking text changes every 16 frames, the
// cursor every 8.
const blinkHalfPeriodMs = 16000 / 70, cursorHalfPeriodMs = 8000 / 70;

const glyphBits = Uint8Array.from(atob(diskGlyphBitmaps), (c) => c.charCodeAt(0));

export const canvas = document.getElementById("screen");
const context = canvas.getContext("2d", { alpha: false });
const image = context.createImageData(columns * glyphWidth, rows * glyphHeight);
const pixels = new Uint32Array(image.data.buffer);
const rgba = palette.map((c) => (0xff000000 | ((c & 0xff) << 16) | (c & 0xff00) | (c >> 16)) >>> 0);

export function heap() { return Module.HEAPU8; }
export function cellsAddress() { return Module._web_cells(); }
export function cursorPlace() {
  const p = Module._web_cursor();
  return [heap()[p], heap()[p + 1]];
}

export function scheduleDraw() {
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
export function draw(now) {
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
export function fitScreen() {
  const ratio = window.devicePixelRatio || 1;
  const box = document.getElementById("screen-box");
  const room = box.clientWidth, height = Math.max(200, window.innerHeight - 40);
  const across = Math.floor(room * ratio / canvas.width), down = Math.floor(height * ratio / canvas.height);
  canvas.style.left = canvas.style.top = "0px";
  const whole = Math.max(1, Math.min(across, down));
  // On a screen of small device pixels (a phone's, 2x and more) a whole multiple may leave
  // much of a narrow window empty: there the screen is as large as the window, smoothly.
  const tinyPixels = ratio >= 2 && canvas.width * whole < 0.75 * room * ratio;
  if (across >= 1 && !tinyPixels) {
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
    // As wide as the window, and no higher than it (a phone on its side).
    const wide = across >= 1 ? Math.min(room, height * canvas.width / canvas.height) : room;
    canvas.style.width = wide + "px";
    canvas.style.height = wide * canvas.height / canvas.width + "px";
    canvas.style.imageRendering = "auto";
  }
}
// A zoom changes the device pixel ratio (and, mostly, the window's size too).
(function watchRatio() {
  const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
  query.addEventListener("change", () => { fitScreen(); watchRatio(); }, { once: true });
})();
window.addEventListener("resize", fitScreen);

// The screen as text, for a screen reader: its rows (their words, without the frames), and
// the rows changed since the last wait for a key announced politely.
export function screenRows() {
  const mem = heap(), base = cellsAddress();
  const text = [];
  for (let y = 0; y < rows; ++y) {
    let line = "";
    for (let x = 0; x < columns; ++x) line += String.fromCodePoint(diskGlyphUnicode[mem[base + 2 * (y * columns + x)]]);
    text.push(line);
  }
  return text;
}
// Line-drawing and block characters are left out (blanks): a screen reader reads each by its
// name, and the words in their frames are what the learner needs.
const readable = (row) => row.replace(/[\u2500-\u259f]/g, " ").replace(/\s+$/, "");
let rowsSaid = [];
export function sayScreen() {
  const now = screenRows().map(readable);
  const changed = now.filter((r, y) => r !== rowsSaid[y] && r.trim() !== "");
  if (!changed.length && rowsSaid.length) return;
  rowsSaid = now;
  document.getElementById("screen-rows").textContent = now.join("\n");
  document.getElementById("screen-said").textContent = changed.join("\n");
}

// The screen's selection: cells from one place to another in reading order, shown inverted.
export const screenSelection = {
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
