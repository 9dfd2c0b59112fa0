// The page's own behaviour: the keyboard map, files kept across reloads and put back, the
// printed pages, the clock, sound; and bad input, each of which must give a plain message in
// the page while the disk goes on and nothing kept is lost: a corrupt stored file system,
// storage refused or full, a closed audio context, the page sent to the background and back.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const path = require("node:path");
const { serveSite, launchBrowser, openDisk, atWait, untilScreenHas, withContext: withOwnContext } = require("./browser.js");

const clock = "2026-01-01T10:20:30";
// Each file kept is a record of its own, under the page's folder.
const diskRecord = (name) => `tutorial-disk:/|disk/${name}`;
const diskChanges = (page) => page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("tutorial-disk:/|disk/")));
let site, browser;

before(async () => { site = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser.close(); site.server.close(); });

// Each test in a browser context of its own: its own storage.
const withContext = (body) => withOwnContext(browser, body);

async function press(page, ...keys) {
  for (const k of keys) {
    if (k.length === 1) await page.keyboard.type(k);
    else await page.keyboard.press(k);
  }
}
const messages = (page) => page.evaluate(() => diskTest.messages());
const screenText = (page) => page.evaluate(() => diskTest.screen().text.join("\n"));

// From the menu through an example's questions: its number, "Display & Run" answered, past
// the key help and the listing, the print-out's question answered.
async function chooseExample(page, number, displayAndRun, printOut) {
  await press(page, ...String(number), "Enter");
  for (const k of [displayAndRun, " ", "Escape", printOut]) {
    await atWait(page);
    await press(page, k);
  }
}

// From the menu to an example's first wait: run it, no print-out.
async function runExample(page, number) {
  await atWait(page);
  await chooseExample(page, number, "Y", "N");
}

test("keys become the PC's key codes; the browser keeps its own shortcuts", async () => {
  const page = await openDisk(browser, site.url, "?fresh");
  await atWait(page);
  const cases = [
    [{ key: "a" }, 97], [{ key: "A", shiftKey: true }, 65], [{ key: "7" }, 55],
    [{ key: "£" }, 156], [{ key: "é" }, 130], [{ key: "€" }, -1],  // no such key on the PC
    [{ key: "Enter" }, 13], [{ key: "Backspace" }, 8], [{ key: "Tab" }, 9], [{ key: "Escape" }, 27],
    [{ key: "Tab", shiftKey: true }, 256 + 15],
    [{ key: "ArrowUp" }, 256 + 72], [{ key: "ArrowDown" }, 256 + 80], [{ key: "ArrowLeft" }, 256 + 75],
    [{ key: "ArrowRight" }, 256 + 77], [{ key: "PageUp" }, 256 + 73], [{ key: "PageDown" }, 256 + 81],
    [{ key: "Home" }, 256 + 71], [{ key: "End" }, 256 + 79], [{ key: "Insert" }, 256 + 82],
    [{ key: "Delete" }, 256 + 83], [{ key: "F1" }, 256 + 59], [{ key: "F10" }, 256 + 68],
    [{ key: "F1", shiftKey: true }, 256 + 84], [{ key: "F10", ctrlKey: true }, 256 + 103],
    [{ key: "c", ctrlKey: true }, 3], [{ key: "z", ctrlKey: true }, 26], [{ key: "f", ctrlKey: true }, 6],
    [{ key: "PageDown", ctrlKey: true }, 256 + 118], [{ key: "PageUp", ctrlKey: true }, 256 + 132],
    [{ key: "Home", ctrlKey: true }, 256 + 119], [{ key: "End", ctrlKey: true }, 256 + 117],
    [{ key: "ArrowLeft", ctrlKey: true }, 256 + 115], [{ key: "ArrowRight", ctrlKey: true }, 256 + 116],
    // The browser's: new tab, reload, its developer tools, full screen, and Alt's menus.
    [{ key: "t", ctrlKey: true }, null], [{ key: "r", ctrlKey: true }, null], [{ key: "F12" }, null],
    [{ key: "F11" }, null], [{ key: "x", altKey: true }, null], [{ key: "Shift" }, null],
  ];
  for (const [event, code] of cases)
    assert.strictEqual(await page.evaluate((e) => diskTest.pcCode(e), event), code, JSON.stringify(event));
  await page.close();
});

test("a learner's changed listing and data file survive a reload; the button puts the originals back", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, `?fresh&clock=${clock}`);
    await atWait(page);
    // EXAM02 changed to add up to 10, and a mistake in a copy of EXAM01.
    await page.evaluate(() => {
      const text = new TextDecoder().decode(FS.readFile("/disk/EXAM02.PAS"));
      FS.writeFile("/disk/EXAM02.PAS", text.replace(":= 1 to 100 do", ":= 1 to 10 do"));
      FS.writeFile("/disk/EXAM01.PAS", "program broken;\r\nbegin\r\n  writeln(nosuch)\r\nend.\r\n");
    });
    await press(page, "1");  // a wait: what changed is kept
    await atWait(page);
    await page.goto(site.url + `index.html?clock=${clock}`);
    await atWait(page);
    await press(page, "Backspace");
    await runExample(page, 2);
    await untilScreenHas(page, "The Answer is : 55");
    await atWait(page);
    await press(page, " ");
    await runExample(page, 1);
    await untilScreenHas(page, "unknown name");
    await atWait(page);
    await press(page, " ");
    await atWait(page);
    page.on("dialog", (dialog) => dialog.accept());
    await Promise.all([page.waitForNavigation(), page.click("#restore")]);
    await runExample(page, 2);
    await untilScreenHas(page, "The Answer is : 5050");
    assert.deepStrictEqual(await diskChanges(page), []);
  });
});

test("?fresh forgets the kept changes for good, and leaves the address once used", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, `?clock=${clock}`);
    await atWait(page);
    await page.evaluate(() => FS.writeFile("/disk/EXAM02.PAS",
      new TextDecoder().decode(FS.readFile("/disk/EXAM02.PAS")).replace(":= 1 to 100 do", ":= 1 to 10 do")));
    await press(page, "1");
    await atWait(page);
    assert.deepStrictEqual(await diskChanges(page), [diskRecord("EXAM02.PAS")]);
    await page.goto(site.url + `index.html?fresh&clock=${clock}`);
    await atWait(page);
    assert.doesNotMatch(page.url(), /fresh/);
    await page.goto(site.url + `index.html?clock=${clock}`);
    await runExample(page, 2);
    await untilScreenHas(page, "The Answer is : 5050");
  });
});

test("a print-out fills the printed pages and saves as a text file; a printer switched off is not ready", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, `?fresh&clock=${clock}`);
    await chooseExample(page, 2, "N", "Y");
    await atWait(page);
    const printed = await page.evaluate(() => diskTest.printed());
    const listing = fs.readFileSync(path.join(__dirname, "../../disk/EXAM02.PAS"), "latin1");
    assert.ok(printed.includes(listing.split("\r\n")[0] + "\r\n"), "the listing's first line is printed");
    assert.strictEqual(await page.$eval("#paper", (p) => p.textContent), printed.replace(/\r/g, ""));
    // What the button saves: the blob it hands the browser to download.
    await page.evaluate(() => {
      window.savedText = null;
      const make = URL.createObjectURL;
      URL.createObjectURL = (blob) => { blob.text().then((t) => { window.savedText = t; }); return make(blob); };
    });
    await page.click("#save-pages");
    await page.waitForFunction(() => window.savedText !== null, { polling: 10 });
    assert.strictEqual(await page.evaluate(() => window.savedText), printed);
    // Torn off: the panel and what it saves are empty; the printer's text stays.
    await page.click("#tear-off");
    await page.evaluate(() => { window.savedText = null; });
    await page.click("#save-pages");
    await page.waitForFunction(() => window.savedText !== null, { polling: 10 });
    assert.strictEqual(await page.evaluate(() => window.savedText), "");
    assert.strictEqual(await page.$eval("#paper", (p) => p.textContent), "");
    // Switched off: the displayer says so.
    await page.click("#printer-on");
    await atWait(page);
    await chooseExample(page, 2, "N", "Y");
    await untilScreenHas(page, "Your PRINTER is NOT turned on !");
    assert.strictEqual(await page.evaluate(() => diskTest.printed()), printed, "nothing more printed");
  });
});

test("?clock= freezes the date the menu shows; a clock that is no date is said so and the real one used", async () => {
  const page = await openDisk(browser, site.url, "?fresh&clock=2027-03-09T08:00:00");
  await untilScreenHas(page, "Tue 9 Mar 2027");
  // The real date as the menu writes it, read before and after (the day may turn meanwhile).
  const today = () => page.evaluate(() => {
    const d = new Date();
    const day = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"][d.getDay()];
    const month = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"][d.getMonth()];
    return `${day} ${d.getDate()} ${month} ${d.getFullYear()}`;
  });
  await page.goto(site.url + "index.html?fresh&clock=2027-02-30T08:00:00");
  const before = await today();
  await atWait(page);
  const after = await today();
  assert.match((await messages(page)).join(), /not a date and time/);
  const shown = await screenText(page);
  assert.ok(shown.includes(before) || shown.includes(after), `the real clock's date (${before}) in:\n${shown}`);
  await page.close();
});

test("a corrupt stored file system: said so, the originals used, the bad copy kept aside", async () => {
  await withContext(async (context) => {
    const page = await context.newPage();
    await page.evaluateOnNewDocument((k) => {
      if (!sessionStorage.getItem("seeded")) {
        sessionStorage.setItem("seeded", "1");
        localStorage.setItem(k, '{"format":1,"files":{"Address.Dat":"%%%not base64"},"deleted":[]}');
      }
    }, "tutorial-disk/files");
    await page.goto(site.url + `index.html?clock=${clock}`);
    await atWait(page);
    assert.match((await messages(page)).join(), /could not be read/);
    assert.match(await page.evaluate(() => localStorage.getItem("tutorial-disk/files.unreadable")), /not base64/);
    // The disk goes on, and keeps files again.
    await page.evaluate(() => FS.writeFile("/disk/Numbers.dat", "1\r\n2\r\n"));
    await press(page, "9");
    await atWait(page);
    assert.ok(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), diskRecord("Numbers.dat"))).data);
  });
});

test("storage refused: said so, and the disk runs on its own files", async () => {
  await withContext(async (context) => {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, "localStorage", { get() { throw new DOMException("refused", "SecurityError"); } });
    });
    await page.goto(site.url + `index.html?clock=${clock}`);
    await atWait(page);
    assert.match((await messages(page)).join(), /storage is refused/);
    await runExample(page, 2);
    await untilScreenHas(page, "The Answer is : 5050");
  });
});

test("storage full: said so, and what was kept before is still kept", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, `?fresh&clock=${clock}`);
    await atWait(page);
    await page.evaluate(() => FS.writeFile("/disk/Numbers.dat", "7\r\n"));
    await press(page, "9");
    await atWait(page);
    const kept = await page.evaluate((k) => localStorage.getItem(k), diskRecord("Numbers.dat"));
    assert.ok(kept);
    await page.evaluate(() => {
      Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); };
      FS.writeFile("/disk/Numbers.dat", "8\r\n");
    });
    await press(page, "Backspace");
    await atWait(page);
    assert.match((await messages(page)).join(), /full or refused/);
    assert.strictEqual(await page.evaluate((k) => localStorage.getItem(k), diskRecord("Numbers.dat")), kept);
    await press(page, "9", "9", "Enter");
    await page.waitForFunction(() => diskTest.ended() === 0, { polling: 10 });
  });
});

test("sound: the tune's tones are asked for; a closed audio context is said so and the tune goes on", async () => {
  await withContext(async (context) => {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      const Real = window.AudioContext;
      window.audioContexts = [];
      window.AudioContext = function () { const c = new Real(); window.audioContexts.push(c); return c; };
    });
    await page.goto(site.url + `index.html?fresh&clock=${clock}`);
    await runExample(page, 15);
    await page.waitForFunction(() => diskTest.tones().length >= 2, { polling: 10 });
    await page.evaluate(() => Promise.all(window.audioContexts.map((c) => c.close())));
    await atWait(page, 60000);  // the tune has ended: "Press any key to return to MENU...."
    const tones = await page.evaluate(() => diskTest.tones());
    assert.ok(tones.length > 4, "the tune's notes");
    for (const [hertz, start, end] of tones) assert.ok(hertz > 18 && end >= start, JSON.stringify([hertz, start, end]));
    assert.match((await messages(page)).join(), /sound was closed/);
    await press(page, " ");
    await atWait(page);
    assert.match(await screenText(page), /MAIN MENU/);
  });
});

test("a page sent to the background and back: said so, redrawn, and the disk goes on", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, `?fresh&clock=${clock}`);
    await atWait(page);
    const other = await context.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden);
    await page.bringToFront();
    await page.waitForFunction(() => !document.hidden);
    await page.waitForFunction(() => diskTest.messages().some((m) => /background/.test(m)), { polling: 10 });
    await runExample(page, 2);
    await untilScreenHas(page, "The Answer is : 5050");
    await other.close();
  });
});

test("Ctrl-C at the menu ends the disk as in the terminal, and the page says how to start again", async () => {
  const page = await openDisk(browser, site.url, "?fresh");
  await atWait(page);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyC");
  await page.keyboard.up("Control");
  await page.waitForFunction(() => diskTest.ended() !== null, { polling: 10 });
  assert.strictEqual(await page.evaluate(() => diskTest.ended()), 255);
  assert.match((await messages(page)).join(), /has ended/);
  assert.strictEqual(await page.evaluate(() => diskTest.screen().cursor), null);
  await page.close();
});

test("Ctrl-C ends a listing busy in an endless loop; the screen is drawn meanwhile", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?fresh");
    await atWait(page);
    await page.evaluate(() => FS.writeFile("/disk/EXAM01.PAS",
      "program busy;\r\nvar n : integer;\r\nbegin\r\n  writeln('Busy');\r\n  n := 0;\r\n  repeat\r\n    n := n + 1;\r\n  until false;\r\nend.\r\n"));
    await runExample(page, 1);
    // Drawn while it works: the page runs between its stretches of work.
    await untilScreenHas(page, "Busy");
    assert.strictEqual(await page.evaluate(() => diskTest.waiting()), false);
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC");
    await page.keyboard.up("Control");
    await untilScreenHas(page, "Press any key to return to MENU....");
    assert.match(await screenText(page), /\^C/);
    await atWait(page);
    await press(page, " ");
    await untilScreenHas(page, "MAIN MENU");
  });
});

test("a screen reader reads the screen's rows as text, and hears the rows that changed", async () => {
  const page = await openDisk(browser, site.url, `?fresh&clock=${clock}`);
  const { screen } = await atWait(page);
  const shown = await page.$eval("#screen-rows", (e) => e.textContent.split("\n"));
  // The words, not the frames: a line-drawing or block character would be read out by name,
  // each one ("box drawings double horizontal" 77 times over the menu's top row).
  const readable = (row) => row.replace(/[\u2500-\u259f]/g, " ").replace(/\s+$/, "");
  assert.deepStrictEqual(shown, screen.text.map(readable));
  assert.ok(shown.some((r) => /^ +MAIN MENU/.test(r)), "the menu's heading, its frame left out");
  assert.strictEqual(await page.$eval("#screen-said", (e) => e.getAttribute("aria-live")), "polite");
  await press(page, "2", "Enter");
  await atWait(page);
  const after = (await page.evaluate(() => diskTest.screen().text)).map(readable);
  const said = await page.$eval("#screen-said", (e) => e.textContent.split("\n"));
  assert.deepStrictEqual(said, after.filter((r, y) => r !== shown[y] && r.trim() !== ""));
  assert.ok(said.length > 0 && said.length < 25, "only the rows that changed");
  await page.close();
});
