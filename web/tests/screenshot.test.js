// The menu as a person sees it: a screenshot of the page, each cell's pixels compared with the
// glyph of the cell's character in GNU Unifont's table (Debian's unifont, read here on its own)
// drawn in the PC's colours of the cell's attribute. A wrong font, a wrong colour, a blurred
// scale or a hook that says other than the canvas shows fails. Blinking cells and the cursor's
// lines are left out, as they change with time.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const { serveSite, launchBrowser, openDisk, atWait } = require("./browser.js");
const { decodePng } = require("./png.js");

const palette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

function unifont() {
  const glyphs = new Map();
  for (const line of fs.readFileSync("/usr/share/unifont/unifont.hex", "latin1").split("\n")) {
    const [code, bits] = line.split(":");
    if (bits && bits.length === 32) glyphs.set(parseInt(code, 16), Buffer.from(bits, "hex"));
  }
  return glyphs;
}

let site, browser;
before(async () => { site = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser.close(); site.server.close(); });

// Whole device pixels for each of the PC's, on 1x, 1.25x and 1.5x screens (or zoomed so).
const viewports = [{ width: 1400, height: 900 }, { width: 2200, height: 1300 },
                   { width: 1100, height: 800, deviceScaleFactor: 1.25 }, { width: 1500, height: 1000, deviceScaleFactor: 1.5 }];
for (const viewport of viewports) {
  const ratio = viewport.deviceScaleFactor || 1;
  test(`the menu's pixels are the glyph table's in the PC's colours (${viewport.width} x ${viewport.height} at ${ratio}x)`, async () => {
    const page = await openDisk(browser, site.url, "?fresh&clock=2026-01-01T10:20:30");
    await page.setViewport(viewport);
    const { screen } = await atWait(page);
    assert.ok(screen.text[1].includes("MAIN MENU"), "the menu is shown");
    // The page has drawn the frame it waits on.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const box = await page.$eval("#screen", (c) => { const r = c.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; });
    // CSS sizes come in 64ths of a pixel: within a twentieth of a device pixel is whole.
    const scale = Math.round(box.width * ratio) / 640;
    assert.ok(Number.isInteger(scale) && Math.abs(box.width * ratio - 640 * scale) < 0.05 &&
              Math.abs(box.height * ratio - 400 * scale) < 0.05, `a whole scale, not ${box.width * ratio / 640}`);
    assert.ok(Math.abs(box.x * ratio - Math.round(box.x * ratio)) < 0.02, `at a whole device pixel, not ${box.x * ratio}`);
    const clip = { x: box.x, y: box.y, width: (640 * scale + 0.5) / ratio, height: (400 * scale + 0.5) / ratio };
    const shot = decodePng(await page.screenshot({ clip, type: "png" }));
    const glyphs = unifont();
    const wrong = [];
    for (let row = 0; row < 25; ++row) {
      const chars = [...screen.text[row]];
      for (let column = 0; column < 80; ++column) {
        const attribute = screen.attr[row][column];
        if (attribute & 0x80) continue;
        const bits = glyphs.get(chars[column].codePointAt(0));
        const isCursor = screen.cursor && screen.cursor[0] === column + 1 && screen.cursor[1] === row + 1;
        let bad = 0;
        for (let y = 0; y < 16; ++y) {
          if (isCursor && y >= 14) continue;
          for (let x = 0; x < 8; ++x) {
            const want = bits[y] & (0x80 >> x) ? palette[attribute & 15] : palette[(attribute >> 4) & 7];
            // The middle of the scaled pixel.
            const got = shot.pixel(Math.floor((column * 8 + x + 0.5) * scale), Math.floor((row * 16 + y + 0.5) * scale));
            if (got !== want) ++bad;
          }
        }
        if (bad) wrong.push(`column ${column + 1}, row ${row + 1} ('${chars[column]}', attribute ${attribute}): ${bad} pixels`);
      }
    }
    assert.deepStrictEqual(wrong.slice(0, 20), []);
    await page.close();
  });
}

// Each cell's share of its foreground colour in a shot, against its glyph's share of lit
// pixels: a scale that drops rows or columns of pixels loses thin strokes ("Thls prrgram").
function inkShares(shot, screen, glyphs, cellWidth, cellHeight) {
  const off = [];
  for (let row = 1; row < 24; ++row) {
    const chars = [...screen.text[row]];
    for (let column = 0; column < 80; ++column) {
      const attribute = screen.attr[row][column];
      const fg = palette[attribute & 15], bg = palette[(attribute >> 4) & 7];
      if (attribute & 0x80 || fg === bg) continue;
      const bits = glyphs.get(chars[column].codePointAt(0));
      let lit = 0;
      for (let y = 0; y < 16; ++y) for (let x = 0; x < 8; ++x) if (bits[y] & (0x80 >> x)) ++lit;
      if (lit === 0) continue;
      const channels = (c) => [c >> 16, (c >> 8) & 0xff, c & 0xff];
      const [f, b] = [channels(fg), channels(bg)];
      const span = f.reduce((sum, v, i) => sum + (v - b[i]) ** 2, 0);
      let ink = 0, count = 0;
      for (let y = Math.ceil(row * cellHeight); y < Math.floor((row + 1) * cellHeight); ++y)
        for (let x = Math.ceil(column * cellWidth); x < Math.floor((column + 1) * cellWidth); ++x) {
          const c = channels(shot.pixel(x, y));
          ink += Math.min(1, Math.max(0, c.reduce((sum, v, i) => sum + (v - b[i]) * (f[i] - b[i]), 0) / span));
          ++count;
        }
      if (Math.abs(ink / count - lit / 128) > 0.15) off.push(`column ${column + 1}, row ${row + 1} ('${chars[column]}')`);
    }
  }
  return off;
}

test("in a window too narrow for whole pixels the screen is scaled smoothly, every glyph's strokes kept", async () => {
  const page = await openDisk(browser, site.url, "?fresh&clock=2026-01-01T10:20:30");
  await page.setViewport({ width: 520, height: 900 });
  const { screen } = await atWait(page);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await (await page.$("#screen")).boundingBox();
  assert.ok(box.width < 640 && box.width > 400, `as wide as the window allows, not ${box.width}`);
  const shot = decodePng(await page.screenshot({ clip: box, type: "png" }));
  assert.deepStrictEqual(inkShares(shot, screen, unifont(), shot.width / 80, shot.height / 25).slice(0, 10), []);
  await page.close();
});

test("on a phone's screen of small pixels the screen is as wide as the window, and as high as it allows", async () => {
  const page = await openDisk(browser, site.url, "?fresh&clock=2026-01-01T10:20:30");
  for (const [width, height] of [[412, 860], [860, 412]]) {  // upright, and turned on its side
    await page.setViewport({ width, height, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true });
    await atWait(page);
    // The room the page gives the screen: the window's width, and its height but for a line.
    const fits = (w) => {
      const box = document.getElementById("screen").getBoundingClientRect();
      const room = document.getElementById("screen-box").clientWidth;
      const largest = Math.min(room, (innerHeight - 40) * 640 / 400);
      return innerWidth === w && box.width > 0.95 * largest && box.width <= room && box.height <= innerHeight;
    };
    const shown = () => {
      const box = document.getElementById("screen").getBoundingClientRect();
      return `${box.width} x ${box.height} of ${document.getElementById("screen-box").clientWidth} x ${innerHeight}`;
    };
    await page.waitForFunction(fits, { polling: 20 }, width)
      .catch(async () => assert.fail(`${width} x ${height}: ${await page.evaluate(shown)}`));
  }
  await page.close();
});

test("higher contrast, off at first: every character at least 4.5:1 on its background", async () => {
  const page = await openDisk(browser, site.url, "?fresh&clock=2026-01-01T10:20:30");
  const { screen } = await atWait(page);
  assert.strictEqual(await page.$eval("#contrast", (c) => c.checked), false);
  await page.click("#contrast");
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await (await page.$("#screen")).boundingBox();
  const scale = box.width / 640;
  const shot = decodePng(await page.screenshot({ clip: box, type: "png" }));
  const glyphs = unifont();
  const luminance = (c) => [c >> 16, (c >> 8) & 0xff, c & 0xff].map((v) => v / 255)
    .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4)).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const weak = [];
  for (let row = 0; row < 25; ++row) {
    const chars = [...screen.text[row]];
    for (let column = 0; column < 80; ++column) {
      const bits = glyphs.get(chars[column].codePointAt(0));
      let on = null, off = null;
      for (let y = 0; y < 14 && (on === null || off === null); ++y)
        for (let x = 0; x < 8; ++x) {
          const c = shot.pixel(Math.floor((column * 8 + x + 0.5) * scale), Math.floor((row * 16 + y + 0.5) * scale));
          if (bits[y] & (0x80 >> x)) on = c; else off = c;
        }
      if (on === null || off === null || screen.attr[row][column] & 0x80) continue;
      const [a, b] = [luminance(on), luminance(off)];
      if ((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) < 4.5) weak.push(`column ${column + 1}, row ${row + 1}`);
    }
  }
  assert.deepStrictEqual(weak.slice(0, 10), []);
  await page.close();
});

test("blinking text shows and hides in turn", async () => {
  const context = await browser.createBrowserContext();
  const page = await openDisk(context, site.url, "?fresh");
  await atWait(page);
  await page.evaluate(() => FS.writeFile("/disk/EXAM01.PAS",
    "program blinker;\r\nvar c : char;\r\nbegin\r\n  set_text_colour(30);\r\n  write('B');\r\n  readln(c);\r\nend.\r\n"));
  for (const k of ["1", "Enter", "Y", " ", "Escape", "N"]) {
    await page.keyboard.press(k);
    await atWait(page);
  }
  const { screen } = await atWait(page);
  const row = screen.text.findIndex((r) => r.startsWith("B"));
  assert.ok(row >= 0 && screen.attr[row][0] === 0x8e, "a blinking yellow B on black");
  const box = await (await page.$("#screen")).boundingBox();
  const glyph = unifont().get(0x42);
  // Yellow pixels of the B's glyph in one shot, none in another: both phases are drawn.
  const seen = new Set();
  for (const deadline = Date.now() + 10000; seen.size < 2 && Date.now() < deadline;) {
    const scale = box.width / 640;
    const shot = decodePng(await page.screenshot({ clip: { x: box.x, y: box.y + row * 16 * scale, width: 8 * scale, height: 16 * scale }, type: "png" }));
    let lit = 0;
    for (let y = 0; y < 16; ++y)
      for (let x = 0; x < 8; ++x)
        if (glyph[y] & (0x80 >> x) && shot.pixel(Math.floor((x + 0.5) * scale), Math.floor((y + 0.5) * scale)) === palette[14]) ++lit;
    const phase = lit === 0 ? "hidden" : "shown";
    seen.add(phase);
  }
  assert.deepStrictEqual([...seen].sort(), ["hidden", "shown"]);
  await context.close();
});
