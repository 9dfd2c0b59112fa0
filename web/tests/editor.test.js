// The editor in the page (index.html?edit=NN or ?edit=FILE.PAS): a copy of a listing opened
// in the learner's folder, a change typed and saved, F5 running the changed text, a step
// showing the variables window, the copy kept across a reload and apart from the disk's
// originals (which "Restore" puts back while saying the copies stay), and the words refused.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { serveSite, launchBrowser, openDisk, atWait, untilScreenHas, withContext: withOwnContext } = require("./browser.js");

const clock = "2026-01-01T10:20:30";
let site, browser;

before(async () => { site = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser.close(); site.server.close(); });

// Each test in a browser context of its own: its own storage.
const withContext = (body) => withOwnContext(browser, body);

// Keys as the learner types them: "<Enter>", "<Ctrl+s>", "<Shift+F8>", or text as it is.
async function press(page, ...keys) {
  for (const k of keys) {
    const named = /^<(?:(Ctrl|Shift)\+)?(.+)>$/.exec(k);
    if (!named) { await page.keyboard.type(k); continue; }
    const modifier = named[1] && (named[1] === "Ctrl" ? "Control" : "Shift");
    if (modifier) await page.keyboard.down(modifier);
    await page.keyboard.press(named[2]);
    if (modifier) await page.keyboard.up(modifier);
  }
}
const row = async (page, n) => (await page.evaluate(() => diskTest.screen().text))[n - 1];
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
// A file as kept in the browser's storage (each file a record of its own), or null.
const keptFile = async (page, folder, name) => {
  const record = JSON.parse(await stored(page, `tutorial-disk:/|${folder}/${name}`));
  return record && record.data !== undefined ? Buffer.from(record.data, "base64").toString("latin1") : null;
};
const ownFile = (page, name) => keptFile(page, "yours", name);
// The names of the disk's folder's kept records: its changes.
const diskChanges = (page) => page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("tutorial-disk:/|disk/")));

test("a copy of listing 2 edited, saved, run, stepped and kept across a reload", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, `?clock=${clock}&edit=02`);
    await untilScreenHas(page, "EXAM02.PAS");
    await atWait(page);
    assert.match(await row(page, 2), /EXAM02\.PAS - THE SUM OF 1 TO 100/);

    // The change: "The Answer" becomes "The Web Answer", found with Ctrl-F; then saved.
    await press(page, "<Ctrl+f>");
    await untilScreenHas(page, "Find:");
    await press(page, "Answer is :", "<Enter>");
    await atWait(page);
    await press(page, "Web ", "<Ctrl+s>");
    await untilScreenHas(page, "saved");
    await atWait(page);
    assert.match(await ownFile(page, "EXAM02.PAS"), /writeln\('The Web Answer is : ', sum_so_far\);/);
    assert.deepStrictEqual(await diskChanges(page), [], "the disk's own listing is untouched");

    // F5 runs the text as changed; F4 shows its screen.
    await press(page, "<F5>");
    await untilScreenHas(page, "Press any key to return to the editor");
    await atWait(page);
    await press(page, " ");
    await untilScreenHas(page, "ended, exit code 0");
    await press(page, "<F4>");
    await untilScreenHas(page, "The Web Answer is : 5050");
    await press(page, "<Escape>");
    await untilScreenHas(page, "F10 Step");
    await atWait(page);

    // F10 starts it stopped, with the variables window; n steps on, b steps back.
    await press(page, "<F10>");
    await untilScreenHas(page, "sum_so_far = 0");
    await atWait(page);
    assert.ok((await page.evaluate(() => diskTest.screen().text)).some((r) => r.includes("counter = ")));
    await press(page, "n", "n", "n");
    await untilScreenHas(page, "stopped at line 16");
    await untilScreenHas(page, "counter = 1");
    // b steps back, to the loop's line with counter as it was.
    await press(page, "b");
    await untilScreenHas(page, "stopped at line 15");
    await untilScreenHas(page, "counter = 0");
    await press(page, "<Escape>");
    await atWait(page);

    // A change not saved when the page is left (its hang-up) is written beside the copy.
    await press(page, "{unsaved}");
    await untilScreenHas(page, "{unsaved}");
    await atWait(page);

    // Back after a reload: the saved copy, opened as it is, and the page says where the rest is.
    await page.reload();
    await untilScreenHas(page, "EXAM02.PAS");
    await atWait(page);
    await untilScreenHas(page, "The Web Answer is : ");
    assert.ok(!(await page.evaluate(() => diskTest.screen().text.join(""))).includes("{unsaved}"));
    assert.match(await ownFile(page, "EXAM02.PAS.save"), /\{unsaved\}/);
    assert.doesNotMatch(await ownFile(page, "EXAM02.PAS"), /\{unsaved\}/);
    assert.ok((await page.evaluate(() => diskTest.messages())).some((m) => m.includes("EXAM02.PAS.save")));

    // Ctrl-Q ends the editor, and the page says how to go back to the menu.
    await press(page, "<Ctrl+q>");
    await page.waitForFunction(() => diskTest.ended() !== null, { polling: 10 });
    assert.ok((await page.evaluate(() => diskTest.messages())).some((m) => m.includes("The editor has ended")));
    await page.close();
  });
});

test("the page's control opens a new file; Restore puts back the disk and keeps your copies, saying so", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, `?clock=${clock}`);
    await atWait(page);
    await page.type("#edit-word", "MINE.PAS");
    await Promise.all([page.waitForNavigation(), page.click("#edit-form button")]);
    assert.match(page.url(), /[?&]edit=MINE\.PAS/);
    assert.match(page.url(), /clock=2026-01-01T10/);
    await untilScreenHas(page, "MINE.PAS");
    await atWait(page);
    await page.focus("#screen");
    await press(page, "program mine; begin end.", "<Ctrl+s>");
    await untilScreenHas(page, "saved");
    await atWait(page);
    assert.strictEqual(await ownFile(page, "MINE.PAS"), "program mine; begin end.\n");

    // The disk's menu again, a disk file changed, and Restore: its question names the copies.
    await Promise.all([page.waitForNavigation(), page.click("#to-menu")]);
    await atWait(page);
    await page.evaluate(() => localStorage.setItem("tutorial-disk/files",
      JSON.stringify({ format: 1, files: {}, deleted: ["EXAM01.PAS"] })));
    let question = null;
    page.once("dialog", (dialog) => { question = dialog.message(); dialog.accept(); });
    await Promise.all([page.waitForNavigation(), page.click("#restore")]);
    assert.match(question, /Your own copies from the editor \(1 file in your folder\) are kept/);
    await atWait(page);
    assert.strictEqual(await stored(page, "tutorial-disk/files"), null);
    assert.deepStrictEqual(await diskChanges(page), []);
    assert.strictEqual(await ownFile(page, "MINE.PAS"), "program mine; begin end.\n");
    await page.close();
  });
});

test("Ctrl-C stops a listing's endless loop run from the editor, and the editor goes on", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=LOOP.PAS");
    await atWait(page);
    await press(page, "program loop; begin while true do ; end.", "<F5>");
    await page.waitForFunction(() => !diskTest.waiting(), { polling: 10 });
    await press(page, "<Ctrl+c>");
    await untilScreenHas(page, "stopped by Ctrl-C");
    await atWait(page);
    await press(page, "<Ctrl+s>");
    await untilScreenHas(page, "saved LOOP.PAS");
    await page.close();
  });
});

test("an unreadable record of the learner's folder is put aside and said; the editor opens a fresh copy", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "");
    await atWait(page);
    await page.evaluate(() => localStorage.setItem("tutorial-disk/yours", "{not json"));
    await page.goto(site.url + "index.html?edit=2");
    await untilScreenHas(page, "EXAM02.PAS - THE SUM OF 1 TO 100");
    await atWait(page);
    const said = await page.evaluate(() => diskTest.messages());
    assert.ok(said.some((m) => m.includes("Your own files this browser kept")), said.join("\n"));
    assert.strictEqual(await stored(page, "tutorial-disk/yours.unreadable"), "{not json");
    assert.match(await ownFile(page, "EXAM02.PAS"), /THE SUM OF 1 TO 100/);
    await page.close();
  });
});

test("words that name no listing of the learner's folder are refused with a plain message", async () => {
  await withContext(async (context) => {
    for (const word of ["26", "0", "../disk/EXAM01.PAS", "/disk/EXAM01.PAS", "-x", ".hidden"]) {
      const page = await openDisk(context, site.url, `?edit=${encodeURIComponent(word)}`);
      await untilScreenHas(page, "Select by number.");
      const said = await page.evaluate(() => diskTest.messages());
      assert.ok(said.some((m) => m.includes("is no listing to edit")), `${word}: ${said}`);
      await page.close();
    }
  });
});

test("the editor's key row and help name the keys a browser leaves it: s and o, never F11", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=02");
    await atWait(page);
    await press(page, "<F1>");
    await untilScreenHas(page, "Keys of the editor");
    const help = (await page.evaluate(() => diskTest.screen().text)).join("\n");
    assert.doesNotMatch(help, /F11|Ctrl-N/);
    assert.match(help, / s +step into/);
    assert.match(help, / o +step out/);
    await press(page, "x");
    await atWait(page);
    await press(page, "<F10>");
    await untilScreenHas(page, "stopped");
    const keys = await row(page, 25);
    assert.match(keys, /\bs Into\b.*\bo Out\b/);
    assert.doesNotMatch(keys, /F11/);
    // The tap keys give F11 where a page has none.
    await page.$eval('#tap-keys button[data-scan="f11"]', (b) => b.click());
    await untilScreenHas(page, "stopped at line");
  });
});

test("the editor's shortcuts are the page's only while the editor runs", async () => {
  await withContext(async (context) => {
    const cases = [["q", 17], ["y", 25], ["g", 7], ["s", 19]];
    const editor = await openDisk(context, site.url, "?edit=01");
    const menu = await openDisk(context, site.url, "");
    await atWait(editor);
    await atWait(menu);
    for (const [letter, code] of cases) {
      const key = { key: letter, ctrlKey: true };
      assert.strictEqual(await editor.evaluate((k) => diskTest.pcCode(k), key), code, `editor Ctrl-${letter}`);
      assert.strictEqual(await menu.evaluate((k) => diskTest.pcCode(k), key), letter === "s" ? 19 : null, `menu Ctrl-${letter}`);
    }
    assert.strictEqual(await editor.evaluate(() => diskTest.pcCode({ key: "F8", shiftKey: true })), 256 + 91);
    // The editor's Alt keys and the Ctrl keys of terminals without F-keys: its page's only.
    for (const [key, code] of [[{ key: "y", altKey: true }, 256 + 21], [{ key: "N", altKey: true, shiftKey: true }, 256 + 49],
                               [{ key: "r", ctrlKey: true }, 18], [{ key: "b", ctrlKey: true }, 2]]) {
      assert.strictEqual(await editor.evaluate((k) => diskTest.pcCode(k), key), code, `editor ${JSON.stringify(key)}`);
      assert.strictEqual(await menu.evaluate((k) => diskTest.pcCode(k), key), null, `menu ${JSON.stringify(key)}`);
    }
    assert.strictEqual(await editor.evaluate(() => diskTest.pcCode({ key: "n", ctrlKey: true })), null);
    assert.strictEqual(await editor.evaluate(() => diskTest.pcCode({ key: "F11" })), null);
  });
});
