// The teacher's first tries: the page opened as a file, a site copied without one of its files,
// a server that sends the program with another type, a slow connection, the end of the disk,
// and two copies of the disk on one site. Each is said plainly, with what to do, and the disk
// runs wherever it can.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { siteDir, serveSite, launchBrowser, openDisk, atWait, untilScreenHas, withContext: withOwnContext } = require("./browser.js");

let site, browser;
before(async () => { site = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser.close(); site.server.close(); });
const withContext = (body) => withOwnContext(browser, body);

const loadingLine = (page) => page.$eval("#loading", (e) => (e.hidden ? null : e.textContent));
const messages = (page) => page.evaluate(() => [...document.querySelectorAll("#messages li")].map((li) => li.textContent).join("\n"));

// A copy of the site without one of its files, served; body(url).
async function withSiteLacking(file, body, types = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "disk-site-"));
  try {
    fs.cpSync(siteDir, dir, { recursive: true });
    if (file) fs.rmSync(path.join(dir, file));
    const served = await serveSite(dir, types);
    try { await body(served.url); } finally { served.server.close(); }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test("opened as a file, the page says to serve the folder", async () => {
  const page = await browser.newPage();
  await page.goto("file://" + path.join(siteDir, "index.html"));
  await page.waitForFunction(() => /opened as a file/.test(document.getElementById("loading").textContent), { polling: 20 });
  assert.match(await loadingLine(page), /http\.server/);
  await page.close();
});

test("a site without disk.wasm or disk.js says which file and what to do; without a data file it runs", async () => {
  for (const [file, said] of [["disk.wasm", /disk\.wasm\) could not be loaded \(404/], ["disk.js", /disk\.js is missing/]]) {
    await withSiteLacking(file, async (url) => {
      const page = await browser.newPage();
      await page.goto(url + "index.html");
      await page.waitForFunction(() => document.getElementById("loading").className === "cannot-start", { polling: 20 });
      assert.match(await loadingLine(page), said);
      assert.match(await loadingLine(page), /copy the whole folder/);
      await page.close();
    });
  }
  await withSiteLacking("disk/FileList.doc", async (url) => {
    const page = await openDisk(browser, url, "?fresh");
    await untilScreenHas(page, "MAIN MENU");
    await atWait(page);
    assert.match(await messages(page), /Missing from the site's disk\/ folder: FileList\.doc \(404/);
    assert.strictEqual(await loadingLine(page), null);
    await page.close();
  });
});

test("a server that sends disk.wasm with another type is warned of, and the disk runs", async () => {
  await withSiteLacking(null, async (url) => {
    const page = await openDisk(browser, url, "?fresh");
    await untilScreenHas(page, "MAIN MENU");
    assert.match(await messages(page), /sends disk\.wasm as "application\/octet-stream"/);
    await page.close();
  }, { ".wasm": "application/octet-stream" });
});

test("a loading line and the heading at once; after 99, a button starts the disk again", async () => {
  await withContext(async (context) => {
    const page = await context.newPage();
    await page.setRequestInterception(true);
    let held = null;
    page.on("request", (request) => {
      if (request.url().endsWith("/disk.wasm") && !held) held = request; else request.continue();
    });
    await page.goto(site.url + "index.html");
    await page.waitForFunction(() => document.readyState === "complete", { polling: 20 });
    assert.match(await loadingLine(page), /^Loading the disk/);
    assert.strictEqual(await page.$eval("h1", (h) => h.textContent), "The tutorial disk");
    while (!held) await new Promise((resolve) => page.once("request", resolve));
    await held.continue();
    await atWait(page);
    assert.strictEqual(await loadingLine(page), null);
    await page.keyboard.type("99");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => diskTest.ended() !== null, { polling: 20 });
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), "start-again");
    await Promise.all([page.waitForNavigation(), page.click("#start-again")]);
    await untilScreenHas(page, "MAIN MENU");
    assert.strictEqual(await page.evaluate(() => diskTest.ended()), null);
  });
});

test("on a slow connection the program and every module of the page are asked for at once", async () => {
  // Each import level would cost a slow connection's round trip: with page/main.js held, the
  // program and the other modules are asked for all the same.
  const wanted = ["disk.wasm", "disk.js", ...fs.readdirSync(path.join(siteDir, "page"))
    .filter((f) => f.endsWith(".js")).map((f) => "page/" + f)];
  await withContext(async (context) => {
    const page = await context.newPage();
    await page.setRequestInterception(true);
    const asked = new Set();
    let held = null, allAsked;
    const everything = new Promise((resolve) => { allAsked = resolve; });
    page.on("request", (request) => {
      const name = new URL(request.url()).pathname.slice(1);
      asked.add(name);
      if (name === "page/main.js" && !held) held = request; else request.continue();
      if (wanted.every((n) => asked.has(n))) allAsked();
    });
    const loaded = page.goto(site.url + "index.html");
    let timer;
    await Promise.race([everything, new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error("never asked for: " + wanted.filter((n) => !asked.has(n)).join(", "))), 20000);
    })]).finally(() => clearTimeout(timer));
    await held.continue();
    await loaded;
    await untilScreenHas(page, "MAIN MENU");
  });
});

test("two copies of the disk on one site keep their files apart", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "disk-sites-"));
  fs.symlinkSync(siteDir, path.join(dir, "one"));
  fs.symlinkSync(siteDir, path.join(dir, "two"));
  const served = await serveSite(dir);
  try {
    await withContext(async (context) => {
      const one = await openDisk(context, served.url + "one/");
      await atWait(one);
      await one.evaluate(() => FS.writeFile("/disk/Numbers.dat", "1\r\n"));
      await one.keyboard.press("9");
      await atWait(one);
      const two = await openDisk(context, served.url + "two/");
      await atWait(two);
      const numbers = (page) => page.evaluate(() => new TextDecoder().decode(FS.readFile("/disk/Numbers.dat")));
      assert.notStrictEqual(await numbers(two), "1\r\n");
      await one.reload();
      await atWait(one);
      assert.strictEqual(await numbers(one), "1\r\n");
    });
  } finally {
    served.server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
