// A link that carries a listing, and the learner's files: the Share button's link for the
// disk's longest listing within 2,000 characters, opened in another browser as a new file of
// the learner's folder (never over one there), links that are not right refused plainly; a
// file of the folder downloaded, uploaded (up to 1 MB) and refused beyond.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { siteDir, serveSite, launchBrowser, openDisk, atWait, untilScreenHas, withContext: withOwnContext } = require("./browser.js");

let site, browser;
before(async () => { site = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser.close(); site.server.close(); });
const withContext = (body) => withOwnContext(browser, body);

const disk = (name) => fs.readFileSync(path.join(__dirname, "../../disk", name), "latin1");
const kept = (page, name) => page.evaluate((key) => {
  const record = JSON.parse(localStorage.getItem(key));
  return record && record.data !== undefined ? atob(record.data) : null;
}, `tutorial-disk:/|yours/${name}`);
const messages = (page) => page.evaluate(() => diskTest.messages().join("\n"));

// The Share button's link for a file of the learner's folder opened in the editor.
async function shareLink(context, word) {
  const page = await openDisk(context, site.url, `?edit=${word}`);
  await atWait(page);
  await page.click("#share");
  await page.waitForFunction(() => diskTest.sharedLink() !== null, { polling: 20 });
  const link = await page.evaluate(() => diskTest.sharedLink());
  await page.close();
  return link;
}

test("the longest disk listing's link is within 2,000 characters and opens as a new file, never over one", async () => {
  const longest = fs.readdirSync(path.join(__dirname, "../../disk")).filter((n) => /^EXAM\d\d\.PAS$/.test(n))
    .sort((a, b) => disk(b).length - disk(a).length)[0];
  let link;
  await withContext(async (context) => { link = await shareLink(context, longest); });
  console.log(`the link for ${longest} (${disk(longest).length} bytes): ${link.length} characters`);
  assert.ok(link.length <= 2000, `${link.length} characters`);
  assert.match(link, /#share=1~EXAM\d\d\.PAS~/);
  await withContext(async (context) => {
    // Another learner's browser: the listing opens in the editor, kept as their file.
    const page = await context.newPage();
    await page.goto(link);
    await untilScreenHas(page, longest);
    await atWait(page);
    assert.match(page.url(), new RegExp(`\\?edit=${longest.replace(".", "\\.")}$`));
    assert.strictEqual(await kept(page, longest), disk(longest));
    // Changed, and the link opened again: the change stays, the link's text beside it.
    await page.evaluate((n) => FS.writeFile("/yours/" + n, "{changed}"), longest);
    await page.keyboard.press("End");
    await atWait(page);
    await page.goto(link);
    await atWait(page);
    const beside = longest.replace(".PAS", "-2.PAS");
    assert.match(page.url(), new RegExp(`\\?edit=${beside.replace(".", "\\.")}$`));
    assert.strictEqual(await kept(page, longest), "{changed}");
    assert.strictEqual(await kept(page, beside), disk(longest));
    assert.match(await messages(page), new RegExp(`opened as ${beside.replace(".", "\\.")}`));
  });
});

test("a learner's own listing goes through a link as it was saved", async () => {
  const text = "program own;\r\nvar \u00e9t\u00e9 : integer;\r\nbegin\r\n  writeln('\u00bfQu\u00e9?');\r\nend.\r\n";
  let link;
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=OWN.PAS");
    await atWait(page);
    await page.evaluate((t) => FS.writeFile("/yours/OWN.PAS", Uint8Array.from(t, (c) => c.charCodeAt(0))), text);
    await page.click("#share");
    await page.waitForFunction(() => diskTest.sharedLink() !== null, { polling: 20 });
    link = await page.evaluate(() => diskTest.sharedLink());
  });
  await withContext(async (context) => {
    const page = await context.newPage();
    await page.goto(link);
    await untilScreenHas(page, "OWN.PAS");
    assert.strictEqual(await kept(page, "OWN.PAS"), text);
  });
});

test("a link opened where the browser keeps no files (refused, or full) opens its listing for the visit", async () => {
  const text = "program lent;\r\nbegin\r\n  writeln('from the teacher');\r\nend.\r\n";
  let link;
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=LENT.PAS");
    await atWait(page);
    await page.evaluate((t) => FS.writeFile("/yours/LENT.PAS", t), text);
    await page.click("#share");
    await page.waitForFunction(() => diskTest.sharedLink() !== null, { polling: 20 });
    link = await page.evaluate(() => diskTest.sharedLink());
  });
  const browsers = {
    refused: () => Object.defineProperty(window, "localStorage", { get() { throw new DOMException("refused", "SecurityError"); } }),
    full: () => { Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); }; },
  };
  for (const [kind, storage] of Object.entries(browsers)) {
    await withContext(async (context) => {
      const page = await context.newPage();
      await page.evaluateOnNewDocument(storage);
      await page.goto(link);
      await untilScreenHas(page, "writeln('from the teacher');");
      await atWait(page);
      assert.match(page.url(), /\?edit=LENT\.PAS#share=/, kind);
      assert.strictEqual(await page.evaluate(() => new TextDecoder().decode(FS.readFile("/yours/LENT.PAS"))), text, kind);
      assert.match(await messages(page), /LENT\.PAS is open until the page is closed/, kind);
      // Opened again (a reload): the link's listing again, not an empty file.
      await page.reload();
      await untilScreenHas(page, "writeln('from the teacher');");
    });
  }
});

test("links that are not right are refused plainly, and the page goes on", async () => {
  const bomb = zlib.deflateRawSync(Buffer.alloc(2 << 20)).toString("base64url");
  const cases = [["#share=2~A.PAS~AAAA", /another version of the page/], ["#share=1~..%2Fx~AAAA", /no file name/],
                 ["#share=1~A.PAS~!!", /not of the form/], ["#share=1~A.PAS~AAAA", /could not be opened/],
                 [`#share=1~A.PAS~${bomb}`, /larger than 1 MB/]];
  await withContext(async (context) => {
    for (const [fragment, said] of cases) {
      const page = await context.newPage();
      await page.goto(site.url + "index.html" + fragment);
      await untilScreenHas(page, "MAIN MENU");
      assert.match(await messages(page), said, fragment.slice(0, 40));
      assert.strictEqual(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes("|yours/")).length), 0);
      await page.close();
    }
  });
});

test("the page's deflate is the pinned package's own", () => {
  const pinned = path.join(__dirname, "../node_modules/pako/dist/pako_deflate.min.js");
  assert.ok(fs.readFileSync(path.join(siteDir, "pako_deflate.min.js")).equals(fs.readFileSync(pinned)));
});

test("your files: one downloaded, one uploaded, one over 1 MB refused", async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "disk-upload-"));
  try {
    fs.writeFileSync(path.join(dir, "UP.PAS"), "program up; begin end.\r\n");
    fs.writeFileSync(path.join(dir, "HUGE.DAT"), Buffer.alloc((1 << 20) + 1, 65));
    await withContext(async (context) => {
      const page = await openDisk(context, site.url, "?edit=05");
      await atWait(page);
      const input = await page.$("#upload");
      await input.uploadFile(path.join(dir, "UP.PAS"));
      await page.waitForFunction(() => document.querySelector('#your-files-list li[data-name="UP.PAS"]'), { polling: 20 });
      assert.strictEqual(await kept(page, "UP.PAS"), "program up; begin end.\r\n");
      // A data file of every byte value, of exactly 1 MB, is taken as it is.
      const data = Buffer.alloc(1 << 20, 0).map((_, i) => (i * 7) & 0xff);
      fs.writeFileSync(path.join(dir, "ALL.DAT"), data);
      await input.uploadFile(path.join(dir, "ALL.DAT"));
      await page.waitForFunction(() => document.querySelector('#your-files-list li[data-name="ALL.DAT"]'), { polling: 20 });
      assert.ok((await kept(page, "ALL.DAT")) === data.toString("latin1"), "ALL.DAT kept byte for byte");
      await input.uploadFile(path.join(dir, "HUGE.DAT"));
      await page.waitForFunction(() => diskTest.messages().some((m) => m.includes("HUGE.DAT is not taken")), { polling: 20 });
      assert.strictEqual(await kept(page, "HUGE.DAT"), null);
      // Downloaded: the blob handed to the browser holds the file.
      await page.evaluate(() => {
        window.saved = null;
        const make = URL.createObjectURL;
        URL.createObjectURL = (blob) => { blob.arrayBuffer().then((b) => { window.saved = String.fromCharCode(...new Uint8Array(b)); }); return make(blob); };
      });
      await page.click('#your-files-list li[data-name="EXAM05.PAS"] .file-downloadFile');
      await page.waitForFunction(() => window.saved !== null, { polling: 20 });
      assert.strictEqual(await page.evaluate(() => window.saved), disk("EXAM05.PAS"));
      // Uploaded over the file the editor has open: the editor opens it again, showing it.
      fs.writeFileSync(path.join(dir, "exam05.pas"), "{uploaded over it}\r\n");
      page.once("dialog", (dialog) => dialog.accept());
      await Promise.all([page.waitForNavigation(), input.uploadFile(path.join(dir, "exam05.pas"))]);
      await untilScreenHas(page, "{uploaded over it}");
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
