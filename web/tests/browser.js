// What the browser tests and benchmarks share: the site served on 127.0.0.1 by a small static
// server of our own, Debian's Chromium started headless with a fresh profile (found on PATH,
// or named by DISK_CHROMIUM), and the page's hook waited on. Waits are for conditions the hook
// reports (waiting(), a screen's text), never for fixed times.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const siteDir = process.env.DISK_SITE_DIR || path.resolve(__dirname, "../../build-web/site");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm", ".json": "application/json", ".css": "text/css",
};

// Serves siteDir (or another folder, with other content types by extension); resolves to
// { server, url }.
function serveSite(dir = siteDir, typesGiven = {}) {
  const root = path.resolve(dir);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    const file = path.resolve(root, "." + (name.endsWith("/") ? name + "index.html" : name));
    if (!file.startsWith(root + path.sep)) { response.writeHead(403).end(); return; }
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404).end(); return; }
      const ext = path.extname(file);
      response.writeHead(200, { "Content-Type": typesGiven[ext] || types[ext] || "application/octet-stream",
                                "Cache-Control": "no-store" });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () =>
    resolve({ server, url: `http://127.0.0.1:${server.address().port}/` })));
}

function findChromium() {
  if (process.env.DISK_CHROMIUM) return process.env.DISK_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-headless-shell", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try { fs.accessSync(candidate, fs.constants.X_OK); return candidate; } catch (error) { /* next */ }
    }
  }
  throw new Error("no Chromium found: install Debian's chromium (tools/ensure-packages) or set DISK_CHROMIUM");
}

async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "disk-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: findChromium(), args, headless: true,
                                           userDataDir: profile, protocolTimeout: 60000 });
  browser.on("disconnected", () => {
    try { fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 }); } catch (error) { /* a temporary folder */ }
  });
  return browser;
}

// A page of the disk at the given address ("?clock=..."), sized to show the whole screen.
async function openDisk(browser, url, query = "") {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  page.on("pageerror", (error) => { page.lastError = error; });
  await page.goto(url + "index.html" + query);
  return page;
}

// Waits until the program waits for a key, and gives what the page shows then.
async function atWait(page, timeout = 20000) {
  await page.waitForFunction(() => window.diskTest && window.diskTest.waiting(), { timeout, polling: 10 });
  return page.evaluate(() => ({
    screen: diskTest.screen(), bells: diskTest.bells(), printed: diskTest.printed(),
  }));
}

// Waits until a row of the screen holds the text.
async function untilScreenHas(page, text, timeout = 20000) {
  try {
    await page.waitForFunction((t) => {
      const s = window.diskTest && window.diskTest.screen();
      return s && s.text.some((row) => row.includes(t));
    }, { timeout, polling: 10 }, text);
  } catch (error) {
    const shown = await page.evaluate(() => window.diskTest && diskTest.screen() && diskTest.screen().text.join("\n"));
    throw new Error(`the screen never showed "${text}"; it shows:\n${shown}`);
  }
}

// Runs body(context) in a browser context of its own (its own storage), closed afterwards.
async function withContext(browser, body) {
  const context = await browser.createBrowserContext();
  try { await body(context); } finally { await context.close(); }
}

module.exports = { siteDir, serveSite, launchBrowser, openDisk, atWait, untilScreenHas, withContext };
