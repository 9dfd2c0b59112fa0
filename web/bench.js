// The web page's benchmarks, in Debian's headless Chromium on this machine, printed as rows of
// bench/run's table: the page's load to the menu drawn, the files a web server sends
// (compressed as it would send them), a key to its frame, and the listing runner's three
// compute-bound programs (bench/runner/) and listings of 1,000 and 10,000 lines run in the page
// against runlisting's native time (each the first run of a fresh page), a key with 1 MB of
// the learner's files, and a share link opened to the editor.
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

// A listing of procedures that compute: about 10 lines each, and a main body calling each.
function largeListing(procedures) {
  let p = "program large;\nvar total : integer;\n    r : real;\n    name : string;\n";
  for (let i = 0; i < procedures; ++i)
    p += `procedure step${i}(n : integer);\nvar k : integer;\nbegin\n  k := n * 2 + 1;\n` +
         `  if k > ${i} then total := (total + k mod 7) mod 10000 else total := total - 1;\n` +
         `  for k := 1 to 3 do r := r + k / ${i + 1};\n  name := 'step ${i}';\n` +
         `  while k > 0 do k := k - 1;\nend;\n`;
  p += "begin\n  total := 0;\n  r := 0;\n";
  for (let i = 0; i < procedures; ++i) p += `  step${i}(${i});\n`;
  return p + "  writeln(total, ' ', name);\nend.\n";
}

// A listing's first run in a fresh page, from the menu: from the key that starts it to the
// wait after its end.
async function firstRunMs(browser, url, source) {
  const context = await browser.createBrowserContext();
  const page = await openDisk(context, url, "?fresh");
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
  await context.close();
  return ms;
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
        web.push(await firstRunMs(browser, site.url, source));
      }
      row(`web: ${name}.PAS in the page, ms`, web, "ms", "", undefined);
      const ratio = median(web) / median(native);
      row(`web: ${name}.PAS, page over native`, [ratio], "x", "<= 2.00", ratio <= 2);
    }

    // A listing's first run at larger sizes: 1,000 and 10,000 lines of procedures that compute
    // (no output but the last line), in place of EXAM01.PAS, against runlisting.
    for (const procedures of [100, 1000]) {
      const text = largeListing(procedures);
      const lines = text.split("\n").length;
      const listing = path.join(require("node:os").tmpdir(), `bench-large-${procedures}.PAS`);
      fs.writeFileSync(listing, text);
      const web = [], native = [];
      for (let i = 0; i < runs; ++i) {
        native.push(nativeMs(listing));
        web.push(await firstRunMs(browser, site.url, text));
      }
      const ratio = median(web) / median(native);
      row(`web: ${lines} lines' first run, page over native`, [ratio], "x", "<= 2.00", ratio <= 2);
      fs.rmSync(listing, { force: true });
    }

    // A key with 1 MB of the learner's files kept: the keep looks at what changed only.
    const heavy = [];
    for (let i = 0; i < Math.min(runs, 3); ++i) {
      const context = await browser.createBrowserContext();
      const page = await openDisk(context, site.url, "?fresh");
      await atWait(page);
      await page.evaluate(() => FS.writeFile("/yours/BIG.DAT", new Uint8Array(1 << 20).fill(66)));
      await page.keyboard.press("9");
      await atWait(page);
      for (let k = 0; k < 4; ++k) {
        await page.keyboard.press(k % 2 ? "9" : "Backspace");
        await atWait(page);
        heavy.push((await page.evaluate(() => diskTest.timing())).keyToDrawMs);
      }
      await context.close();
    }
    row("web: a key to its frame, 1 MB of files", heavy, "ms", "<= 16", median(heavy) <= 16);

    // A share link opened to the editor waiting for a key: from the address given to the wait.
    const opened = [];
    for (let i = 0; i < runs; ++i) {
      const context = await browser.createBrowserContext();
      const maker = await openDisk(context, site.url, "?edit=23");
      await atWait(maker);
      await maker.click("#share");
      await maker.waitForFunction(() => diskTest.sharedLink() !== null, { polling: 10 });
      const link = await maker.evaluate(() => diskTest.sharedLink());
      await context.close();
      const fresh = await browser.createBrowserContext();
      const page = await fresh.newPage();
      const start = performance.now();
      await page.goto(link);
      await page.waitForFunction(() => window.diskTest && diskTest.waiting() && /edit=/.test(location.search), { polling: 5 });
      opened.push(performance.now() - start);
      await fresh.close();
    }
    row("web: a share link opened to the editor", opened, "ms", "<= 500", median(opened) <= 500);
  } finally {
    await browser.close();
    site.server.close();
  }
  print();
})().catch((error) => { console.error(error); process.exit(1); });
