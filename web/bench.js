// The web page's benchmarks, in Debian's headless Chromium on this machine, printed as rows of
// bench/run's table: the page's load to the menu drawn, the files a web server sends
// (compressed as it would send them), a key to its frame, and the listing runner's three
// compute-bound programs (bench/runner/) run in the page against runlisting's native time.
//   node web/bench.js [RUNS]
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const { execFileSync } = require("node:child_process");
const { serveSite, launchBrowser, openDisk, atWait, siteDir } = require("./tests/browser.js");

const runs = Number(process.argv[2] || 7);
const root = path.resolve(__dirname, "..");
const nativeBuild = process.env.DISK_NATIVE_BUILD || path.join(root, "build");
const rows = [];

function median(v) { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; }
function row(what, values, unit, goal, met) {
  rows.push({ what, values, unit, goal, verdict: met === undefined ? "" : met ? "met" : "MISSED" });
}
function print() {
  const pad = (s, n) => String(s).padEnd(n), num = (x) => x.toFixed(1).padStart(10);
  console.log(`${pad("measure", 42)} ${"median".padStart(10)} ${"low".padStart(10)} ${"high".padStart(10)}  ${pad("unit", 6)}  ${pad("goal", 18)} result`);
  for (const r of rows)
    console.log(`${pad(r.what, 42)} ${num(median(r.values))} ${num(Math.min(...r.values))} ${num(Math.max(...r.values))}  ${pad(r.unit, 6)}  ${pad(r.goal, 18)} ${r.verdict}`);
}

function allFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? allFiles(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}

function nativeMs(listing) {
  const start = process.hrtime.bigint();
  execFileSync(path.join(nativeBuild, "bin/runlisting"), [listing], { stdio: ["ignore", "ignore", "inherit"] });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

(async () => {
  const site = await serveSite();
  const browser = await launchBrowser();
  try {
    // The files as a server sends them: each gzipped.
    const sent = allFiles(siteDir).reduce((sum, f) => sum + zlib.gzipSync(fs.readFileSync(f)).length, 0);
    row("web: the site's files, gzipped", [sent / 1024], "KiB", "<= 2048", sent <= 2 * 1024 * 1024);

    const load = [], key = [];
    for (let i = 0; i < runs; ++i) {
      const context = await browser.createBrowserContext();
      const page = await openDisk(context, site.url, "?fresh");
      await atWait(page);
      load.push((await page.evaluate(() => diskTest.timing())).firstWaitMs);
      for (let k = 0; k < 3; ++k) {
        await page.keyboard.press(k < 2 ? "9" : "Backspace");
        await atWait(page);
        key.push((await page.evaluate(() => diskTest.timing())).keyToDrawMs);
      }
      await context.close();
    }
    row("web: page load to the menu drawn", load, "ms", "<= 1500", median(load) <= 1500);
    row("web: a key to its frame drawn", key, "ms", "<= 16", median(key) <= 16);

    // Each compute-bound listing in place of EXAM01.PAS, run from the menu: from the last key
    // that starts it to the wait after its end.
    for (const name of ["LOOPS", "SIEVE", "STRINGS"]) {
      const listing = path.join(root, "bench/runner", name + ".PAS");
      const source = fs.readFileSync(listing, "latin1");
      const web = [], native = [];
      for (let i = 0; i < runs; ++i) {
        native.push(nativeMs(listing));
        const context = await browser.createBrowserContext();
        const page = await openDisk(context, site.url, "?fresh");
        await atWait(page);
        await page.evaluate((text) => FS.writeFile("/disk/EXAM01.PAS", text), source);
        for (const k of ["1", "Enter", "Y", " ", "Escape"]) {
          await page.keyboard.press(k);
          await atWait(page);
        }
        const ms = await page.evaluate(() => new Promise((resolve) => {
          const start = performance.now();
          const watch = () => (diskTest.waiting() ? resolve(performance.now() - start) : setTimeout(watch, 1));
          document.getElementById("screen").dispatchEvent(new KeyboardEvent("keydown", { key: "N", bubbles: true }));
          watch();
        }));
        web.push(ms);
        await context.close();
      }
      row(`web: ${name}.PAS in the page, ms`, web, "ms", "", undefined);
      const ratio = median(web) / median(native);
      row(`web: ${name}.PAS, page over native`, [ratio], "x", "<= 2.00", ratio <= 2);
    }
  } finally {
    await browser.close();
    site.server.close();
  }
  print();
})().catch((error) => { console.error(error); process.exit(1); });
