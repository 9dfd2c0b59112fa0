// The learner's work is never lost: two tabs keep each other's files (each file its own record,
// the other tab's change taken, a newer copy never written over without asking); every rescue
// copy of unsaved text kept, numbered, and named at the start; unsaved text kept when the page
// is hidden and after typing; a save the full storage refused said on the editor's status row,
// and room made by deleting a file; the disk's original of a file one click away, names taken
// in any case.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { serveSite, launchBrowser, openDisk, atWait, untilScreenHas, withContext: withOwnContext } = require("./browser.js");

let site, browser;
before(async () => { site = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser.close(); site.server.close(); });
const withContext = (body) => withOwnContext(browser, body);

// Keys as the learner types them: "<Enter>", "<Ctrl+s>", or text as it is.
async function press(page, ...keys) {
  for (const k of keys) {
    const named = /^<(?:(Ctrl)\+)?(.+)>$/.exec(k);
    if (!named) { await page.keyboard.type(k); continue; }
    if (named[1]) await page.keyboard.down("Control");
    await page.keyboard.press(named[2]);
    if (named[1]) await page.keyboard.up("Control");
  }
}
// A file as kept in the browser's storage, or null.
const kept = (page, folder, name) => page.evaluate((key) => {
  const record = JSON.parse(localStorage.getItem(key));
  return record && record.data !== undefined ? atob(record.data) : null;
}, `tutorial-disk:/|${folder}/${name}`);
const untilKept = (page, folder, name, text) => page.waitForFunction((key, t) => {
  const record = JSON.parse(localStorage.getItem(key));
  return record && record.data !== undefined && atob(record.data).includes(t);
}, { polling: 20 }, `tutorial-disk:/|${folder}/${name}`, text);
const messages = (page) => page.evaluate(() => diskTest.messages().join("\n"));
const listing5 = fs.readFileSync(path.join(__dirname, "../../disk/EXAM05.PAS"), "latin1");

// A new file typed in the editor and saved.
async function saveNew(page, text) {
  await atWait(page);
  await press(page, text, "<Ctrl+s>");
  await untilScreenHas(page, "saved ");
  await atWait(page);
}

test("two tabs save two files: both are kept, and each tab takes the other's", async () => {
  await withContext(async (context) => {
    const one = await openDisk(context, site.url, "?edit=ONE.PAS");
    const two = await openDisk(context, site.url, "?edit=TWO.PAS");
    await saveNew(one, "program one; begin end.");
    await saveNew(two, "program two; begin end.");
    assert.match(await kept(two, "yours", "ONE.PAS"), /program one/);
    assert.match(await kept(two, "yours", "TWO.PAS"), /program two/);
    // Taken without a reload: tab one's folder holds tab two's file.
    await one.waitForFunction(() => { try { return FS.readFile("/yours/TWO.PAS").length > 0; } catch (e) { return false; } },
                              { polling: 20 });
    await one.reload();
    await untilScreenHas(one, "program one; begin end.");
    // A data file the disk's menu tab changes reaches a tab on the menu.
    const menu = await openDisk(context, site.url, "");
    await atWait(menu);
    await one.goto(site.url + "index.html");
    await atWait(one);
    await menu.evaluate(() => FS.writeFile("/disk/Numbers.dat", "42\r\n"));
    await press(menu, "9");
    await atWait(menu);
    await one.waitForFunction(() => new TextDecoder().decode(FS.readFile("/disk/Numbers.dat")) === "42\r\n", { polling: 20 });
  });
});

test("a file another tab saved since this one took it is not written over without asking", async () => {
  await withContext(async (context) => {
    const first = await openDisk(context, site.url, "?edit=SAME.PAS");
    const second = await openDisk(context, site.url, "?edit=SAME.PAS");
    await atWait(second);  // both tabs took the file before either saves it
    await saveNew(first, "{first}");
    let question = null;
    second.once("dialog", (dialog) => { question = dialog.message(); dialog.dismiss(); });
    await saveNew(second, "{second}");
    await second.waitForFunction(() => diskTest.messages().some((m) => m.includes("SAME.PAS.tab")), { polling: 20 });
    assert.match(question, /SAME\.PAS was changed in another tab/);
    assert.match(await kept(second, "yours", "SAME.PAS"), /\{first\}/);
    assert.match(await kept(second, "yours", "SAME.PAS.tab"), /\{second\}/);
  });
});

test("every leave's unsaved text is its own numbered rescue copy, and the start names them all", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=02");
    for (const word of ["{one}", "{two}"]) {
      await atWait(page);
      await press(page, word);
      await untilScreenHas(page, word);
      await atWait(page);
      await page.goto(site.url + "index.html?edit=02");
    }
    await atWait(page);
    assert.match(await kept(page, "yours", "EXAM02.PAS.save"), /\{one\}/);
    assert.match(await kept(page, "yours", "EXAM02.PAS.save2"), /\{two\}/);
    assert.doesNotMatch(await kept(page, "yours", "EXAM02.PAS"), /\{one\}|\{two\}/);
    assert.match(await messages(page), /EXAM02\.PAS\.save, EXAM02\.PAS\.save2/);
  });
});

test("unsaved text is kept when the page is hidden, and a few seconds after typing", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=03");
    await atWait(page);
    await press(page, "{hidden}");
    await atWait(page);
    const other = await context.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden);
    await untilKept(page, "yours", "EXAM03.PAS.save", "{hidden}");
    await page.bringToFront();
    await page.waitForFunction(() => !document.hidden);
    await press(page, "{typed}");
    // No leave and no hiding: the typing alone keeps it, into the same rescue copy.
    await untilKept(page, "yours", "EXAM03.PAS.save", "{typed}");
    assert.strictEqual(await kept(page, "yours", "EXAM03.PAS.save2"), null);
    // Saved: the rescue copy goes a few seconds later.
    await press(page, "<Ctrl+s>");
    await untilScreenHas(page, "saved EXAM03.PAS");
    await page.waitForFunction(() => localStorage.getItem("tutorial-disk:/|yours/EXAM03.PAS.save") === null, { polling: 20 });
  });
});

test("a save the full storage refuses is said on the editor's status row; deleting a file makes room", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=MINE.PAS");
    await atWait(page);
    // A large file of the learner's kept, then the storage filled to the brim.
    await page.evaluate(() => FS.writeFile("/yours/BIG.DAT", new Uint8Array(600000).fill(65)));
    await press(page, "{");
    await untilKept(page, "yours", "BIG.DAT", "AAAA");
    await page.evaluate(() => {
      let n = 0;
      for (let size = 1 << 22; size >= 16; size >>= 1) {
        for (;;) {
          try { localStorage.setItem("filler" + n, "x".repeat(size)); ++n; } catch (error) { break; }
        }
      }
    });
    await press(page, "program mine; begin end.}", "<Ctrl+s>");
    await untilScreenHas(page, "NOT KEPT");
    assert.strictEqual(await kept(page, "yours", "MINE.PAS"), null);
    assert.match(await page.$eval("#not-kept", (e) => e.textContent), /MINE\.PAS/);
    // Leaving now would lose it: the browser asks first.
    const asked = new Promise((resolve) => page.once("dialog", async (dialog) => { resolve(dialog.type()); await dialog.dismiss(); }));
    const left = page.waitForNavigation().then(() => "left without asking");
    await page.evaluate(() => { setTimeout(() => location.reload(), 0); });
    assert.strictEqual(await Promise.race([asked, left]), "beforeunload");
    await atWait(page);
    // An upload the full storage refuses is said so, not said kept.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "disk-full-"));
    fs.writeFileSync(path.join(dir, "UP.DAT"), Buffer.from([0, 1, 2, 255]));
    await (await page.$("#upload")).uploadFile(path.join(dir, "UP.DAT"));
    fs.rmSync(dir, { recursive: true, force: true });
    await page.waitForFunction(() => diskTest.messages().some((m) => m.startsWith("UP.DAT")), { polling: 20 });
    assert.match(await messages(page), /^UP\.DAT is in your folder until the page is closed, not kept/m);
    // Deleted from "Your files": the save is kept, and the line goes.
    page.once("dialog", (dialog) => dialog.accept());
    await page.click('#your-files-list li[data-name="BIG.DAT"] .file-deleteFile');
    await untilKept(page, "yours", "MINE.PAS", "program mine");
    assert.strictEqual(await page.$eval("#not-kept", (e) => e.hidden), true);
    assert.strictEqual(await kept(page, "yours", "BIG.DAT"), null);
  });
});

test("a listing named in any case opens the disk's copy, and its original is one click away", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=exam05.pas");
    await untilScreenHas(page, "EXAM05.PAS");
    await atWait(page);
    await press(page, "{mine}", "<Ctrl+s>");
    await untilScreenHas(page, "saved EXAM05.PAS");
    await atWait(page);
    assert.strictEqual(await kept(page, "yours", "EXAM05.PAS"), "{mine}" + listing5);
    page.once("dialog", (dialog) => dialog.accept());
    await Promise.all([page.waitForNavigation(),
                       page.click('#your-files-list li[data-name="EXAM05.PAS"] .file-originalFile')]);
    await atWait(page);
    assert.strictEqual(await kept(page, "yours", "EXAM05.PAS"), listing5);
    assert.strictEqual(await kept(page, "yours", "EXAM05.PAS.old"), "{mine}" + listing5);
    assert.ok(!(await page.evaluate(() => diskTest.screen().text.join(""))).includes("{mine}"), "the editor shows the original");
    // Without its ending, typed in the box: the same listing, not a new empty file.
    await page.$eval("#edit-word", (field) => { field.value = ""; });
    await page.type("#edit-word", "exam05");
    await Promise.all([page.waitForNavigation(), page.keyboard.press("Enter")]);
    await untilScreenHas(page, "EXAM05.PAS");
    assert.match(await page.evaluate(() => diskTest.screen().text.join("\n")), /program/i);
  });
});

test("an exercise's copy has its starting file one click away, once the course is read", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "");
    await atWait(page);
    await page.waitForFunction(() => document.getElementById("course").dataset.ready === "true", { polling: 20 });
    // The exercise the panel shows, and its starting file as the course has it.
    const [name, start] = await page.evaluate(() => {
      const [, from, copy] = /It starts from (\S+); your copy is (\S+)\.$/.exec(document.getElementById("course-task").textContent);
      FS.writeFile("/yours/" + copy, "{mine}");
      const path = ["/course/" + from, "/course-disk/" + from].find((p) => { try { FS.stat(p); return true; } catch (e) { return false; } });
      return [copy, new TextDecoder("latin1").decode(FS.readFile(path))];
    });
    await press(page, "1");
    await untilKept(page, "yours", name, "{mine}");
    page.once("dialog", (dialog) => dialog.accept());
    await page.click(`#your-files-list li[data-name="${name}"] .file-originalFile`);
    await untilKept(page, "yours", name + ".old", "{mine}");
    assert.strictEqual(await kept(page, "yours", name), start);
  });
});
