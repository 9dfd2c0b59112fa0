// The course in the page: the panel's loop (the list and its marks, the task, hints one at a
// time, the starting file opened in the editor, never over the learner's copy, Check on the
// editor's unsaved text, a pass kept and the next exercise offered), a check in the middle of
// a stepped run, ?course= a teacher's folder of the same site and the refusals, and every
// accepted and every wrong solution of the disk's course run through the page's engine, each
// verdict right and its text the terminal's.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { siteDir, serveSite, launchBrowser, openDisk, atWait, untilScreenHas, withContext: withOwnContext } = require("./browser.js");
const { allSolutions, startingFiles, terminalVerdicts } = require("./course_solutions.js");

// The site, and beside its own files a teacher's course: one exercise on a starting file of
// its own, one with a mistake.
const teacher = {
  "01-1.toml": 'title = "Say goodbye"\nstart = "BYE.PAS"\n' +
    'task = """\nMake it say Goodbye where it says Hello now, on the first line of the\nscreen, and nothing else.\n\n  Goodbye\n"""\n' +
    'hints = ["The text between the quotes.", "Goodbye has a capital G."]\n\n' +
    '[[check]]\nname = "says Goodbye"\nexpect = [ { line = 1, text = "Goodbye" } ]\n',
  "01-2.toml": 'title = "A mistake"\nstart = "BYE.PAS"\ntask = "-"\nhints = ["a", "b"]\n\n' +
    '[[check]]\nname = "x"\nexpect = [ { line = 1, contain = "x" } ]\n',
  "BYE.PAS": "program bye;\nbegin\n  writeln('Hello');\nend.\n",
};
let site, browser, servedDir;
before(async () => {
  servedDir = fs.mkdtempSync(path.join(os.tmpdir(), "disk-course-site-"));
  for (const name of fs.readdirSync(siteDir)) fs.symlinkSync(path.join(siteDir, name), path.join(servedDir, name));
  fs.mkdirSync(path.join(servedDir, "teacher"));
  for (const [name, text] of Object.entries(teacher)) fs.writeFileSync(path.join(servedDir, "teacher", name), text);
  fs.writeFileSync(path.join(servedDir, "teacher", "files.json"), JSON.stringify(Object.keys(teacher)));
  // Bad lists: a name the folder lacks, and one outside the folder; and in the packed form the
  // build writes (names with their contents), one outside the folder and one that holds no text.
  for (const [folder, names] of [["missing", ["01-9.toml"]], ["outside", ["../index.html"]],
                                 ["packed-outside", { "../01-1.toml": "title = 'x'" }],
                                 ["packed-bad", { "01-1.toml": 7 }]]) {
    fs.mkdirSync(path.join(servedDir, folder));
    fs.writeFileSync(path.join(servedDir, folder, "files.json"), JSON.stringify(names));
  }
  site = await serveSite(servedDir);
  browser = await launchBrowser();
});
after(async () => { await browser.close(); site.server.close(); fs.rmSync(servedDir, { recursive: true, force: true }); });
const withContext = (body) => withOwnContext(browser, body);

// The panel ready (or its refusal said) once the program waits.
async function panelReady(page) {
  await atWait(page);
  await page.waitForFunction(() => document.getElementById("course").dataset.ready === "true" ||
    !/Loading/.test(document.getElementById("course-progress").textContent), { polling: 20 });
}
async function coursePage(context, query = "?fresh") {
  const page = await openDisk(context, site.url, query);
  await panelReady(page);
  return page;
}
const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const listed = (page) => page.$$eval("#course-list li", (items) => items.map((li) =>
  li.className.trim() + ":" + li.querySelector("button").dataset.name));
const kept = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
const ownFile = async (page, name) => {
  const record = JSON.parse(await kept(page, `tutorial-disk:/|yours/${name}`));
  return record && record.data !== undefined ? Buffer.from(record.data, "base64").toString("latin1") : null;
};
const disk = (name) => fs.readFileSync(path.join(__dirname, "../../disk", name), "latin1");
// A key pressed on the focused control, as a keyboard's learner does.
async function pressOn(page, selector, key = "Enter") {
  await page.focus(selector);
  await page.keyboard.press(key);
}

test("the learner's loop: task, hints, opened in the editor, checked unsaved, passed, kept, the next one", async () => {
  await withContext(async (context) => {
    let page = await coursePage(context);
    const first = await listed(page);
    assert.ok(first.length >= 50, `${first.length} exercises`);
    assert.deepStrictEqual(first.slice(0, 2), ["next:01-1", ":01-2"]);
    assert.match(await text(page, "#course-title"), /^01-1 Say hello$/);
    assert.match(await text(page, "#course-task"), /Make it write one line/);

    // Hints one at a time, from the keyboard; the last one ends them.
    assert.strictEqual(await page.$$eval("#course-hints li", (l) => l.length), 0);
    await pressOn(page, "#course-hint");
    assert.deepStrictEqual(await page.$$eval("#course-hints li", (l) => l.map((i) => i.textContent)),
                           ["The statements of a program go between BEGIN and the final END."]);
    await pressOn(page, "#course-hint");
    await pressOn(page, "#course-hint");
    assert.strictEqual(await page.$$eval("#course-hints li", (l) => l.length), 3);
    assert.ok(await page.$eval("#course-hint", (b) => b.hidden));
    // The list is one Tab stop, the chosen exercise: the arrows move in it, Tab leaves it.
    await page.focus("#course-open");
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
    assert.strictEqual(await page.evaluate(() => document.activeElement.dataset.name), "01-1", "Shift-Tab comes to the chosen one");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    assert.strictEqual(await page.evaluate(() => document.activeElement.dataset.name), "01-3");
    await page.keyboard.press("ArrowUp");
    assert.strictEqual(await page.evaluate(() => document.activeElement.dataset.name), "01-2");
    // Tab goes on through the panel's controls, each with the page's focus ring.
    await page.keyboard.press("Tab");
    assert.strictEqual(await page.evaluate(() => document.activeElement.closest("#course-list")), null, "out of the list at once");
    assert.deepStrictEqual(await page.evaluate(() => [document.activeElement.closest("#course") !== null,
      getComputedStyle(document.activeElement).outlineStyle]), [true, "solid"]);

    // Nothing to check yet; then the starting file opened in the editor as 01-1.PAS.
    await pressOn(page, "#course-check");
    assert.match(await text(page, "#course-verdict"), /no 01-1\.PAS yet/);
    await Promise.all([page.waitForNavigation(), pressOn(page, "#course-open")]);
    assert.match(page.url(), /[?&]edit=01-1\.PAS/);
    await untilScreenHas(page, "01-1.PAS");
    await panelReady(page);
    assert.strictEqual(await ownFile(page, "01-1.PAS"), disk("EXAM01.PAS"));
    assert.match(await text(page, "#course-title"), /^01-1 /, "the exercise the editor is open on");

    // The starting file fails; the text typed and not saved passes.
    await pressOn(page, "#course-check");
    assert.match(await text(page, "#course-verdict"), /^0 of 1 check passes\nfailed: writes Hello!\n  given:    typed nothing\n/);
    await page.focus("#screen");
    for (let i = 0; i < 8; ++i) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("writeln('Hello!');");
    await untilScreenHas(page, "writeln('Hello!');");
    await atWait(page);
    await page.click("#course-check");
    assert.strictEqual(await text(page, "#course-verdict"), "1 of 1 check passes\ndone: 01-1 Say hello\n");
    assert.strictEqual(await ownFile(page, "01-1.PAS"), disk("EXAM01.PAS"), "the check saves nothing");
    assert.deepStrictEqual((await listed(page)).slice(0, 2), ["passed:01-1", "next:01-2"]);
    assert.match(await text(page, "#course-next"), /^Next: 01-2 /);
    // Another way to read beside one's own: the course's own answer.
    await pressOn(page, "#course-way");
    assert.strictEqual(await text(page, "#course-way-text"),
                       fs.readFileSync(path.join(__dirname, "../../course/exercises/01-1-way.PAS"), "latin1"));
    assert.match(await text(page, "#course-progress"), /^1 of \d+ exercises passed$/);
    const progress = JSON.parse(await kept(page, "tutorial-disk:/|course:/course/"));
    assert.deepStrictEqual(Object.keys(progress.passed), ["01-1"]);
    assert.match(progress.passed["01-1"], /^\d{4}-\d\d-\d\d$/);
    await pressOn(page, "#course-next");
    assert.match(await text(page, "#course-title"), /^01-2 /);
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), "course-task");

    // Kept: another visit shows the pass, and offers the next one first.
    await page.close();
    page = await coursePage(context, "");
    assert.deepStrictEqual((await listed(page)).slice(0, 2), ["passed:01-1", "next:01-2"]);
    assert.match(await text(page, "#course-title"), /^01-2 /);
  });
});

test("the page's editor on an exercise's copy checks on its own F6, and its pass is marked in the panel", async () => {
  await withContext(async (context) => {
    const page = await coursePage(context);
    await Promise.all([page.waitForNavigation(), pressOn(page, "#course-open")]);
    await untilScreenHas(page, "01-1.PAS");
    await panelReady(page);
    await page.focus("#screen");
    await page.keyboard.press("F6");
    await untilScreenHas(page, "0 of 1 check passes");
    await page.keyboard.press("Escape");
    for (let i = 0; i < 8; ++i) await page.keyboard.press("ArrowDown");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("writeln('Hello!');");
    await untilScreenHas(page, "writeln('Hello!');");
    await page.keyboard.press("F6");
    await untilScreenHas(page, "1 of 1 check passes");
    await page.waitForFunction(() => [...document.querySelectorAll("#course-list li")].some((li) =>
      li.classList.contains("passed") && li.querySelector("button").dataset.name === "01-1"), { polling: 20 });
    assert.deepStrictEqual(Object.keys(JSON.parse(await kept(page, "tutorial-disk:/|course:/course/")).passed), ["01-1"]);
  });
});

test("Open in the editor never writes over the learner's copy, and brings the data files", async () => {
  await withContext(async (context) => {
    let page = await coursePage(context);
    const mine = "program mine;\nbegin\nend.\n";
    await page.evaluate((data) => localStorage.setItem("tutorial-disk:/|yours/18-1.PAS",
      JSON.stringify({ format: 2, stamp: "test.1", data })), Buffer.from(mine).toString("base64"));
    await page.close();
    page = await coursePage(context, "");
    await page.click('#course-list button[data-name="18-1"]');
    assert.match(await text(page, "#course-title"), /^18-1 /);
    await Promise.all([page.waitForNavigation(), page.click("#course-open")]);
    await untilScreenHas(page, "18-1.PAS");
    await panelReady(page);
    assert.strictEqual(await ownFile(page, "18-1.PAS"), mine);
    assert.strictEqual(await ownFile(page, "Numbers.dat"), disk("Numbers.dat"));
    await page.click("#course-check");
    assert.match(await text(page, "#course-verdict"), /^0 of \d checks? pass/);
  });
});

test("a check while the editor steps leaves the stepped run as it was, and it steps on", async () => {
  await withContext(async (context) => {
    let page = await coursePage(context);
    await page.click('#course-list button[data-name="02-1"]');
    await Promise.all([page.waitForNavigation(), page.click("#course-open")]);
    await untilScreenHas(page, "02-1.PAS");
    await panelReady(page);
    await page.focus("#screen");
    await page.keyboard.press("F10");
    await untilScreenHas(page, "sum_so_far = 0");
    for (const key of ["n", "n", "n"]) {
      await page.keyboard.press(key);
      await atWait(page);
    }
    const before = await page.evaluate(() => diskTest.screen());
    await page.click("#course-check");
    assert.match(await text(page, "#course-verdict"), /^0 of 2 checks pass\nfailed: /);
    assert.deepStrictEqual(await page.evaluate(() => diskTest.screen()), before);
    await page.focus("#screen");
    await page.keyboard.press("n");
    await untilScreenHas(page, "stopped at line 15, step 5");
    await untilScreenHas(page, "sum_so_far = 1");
  });
});

test("?course= a teacher's folder of the same site; another site's or a missing one refused plainly", async () => {
  await withContext(async (context) => {
    const page = await coursePage(context, "?course=teacher/");
    assert.deepStrictEqual(await listed(page), ["next:01-1", ":01-2"]);
    assert.match(await text(page, "#course-list"), /01-2 \(cannot be read\)/);
    // A task written at 80 columns runs on in the panel's width: its paragraph one line, an
    // indented example kept as it is.
    assert.match(await text(page, "#course-task"),
                 /^Make it say Goodbye where it says Hello now, on the first line of the screen, and nothing else\.\n\n  Goodbye\n/);
    const said = await page.evaluate(() => diskTest.messages());
    assert.ok(said.some((m) => /^The course's 01-2 cannot be read: teacher\/01-2\.toml:8: unknown key 'contain'/.test(m)),
              "said with its file and line: " + said.join("\n"));
    const v = await page.evaluate(() => diskTest.course.check("01-1",
      new TextEncoder().encode("program bye;\nbegin\n  writeln('Goodbye');\nend.\n"), "01-1.PAS"));
    assert.strictEqual(v.text, "1 of 1 check passes\ndone: 01-1 Say goodbye\n");
    // A check's bell is the check's: the page under it never rings it.
    const bells = await page.evaluate(() => diskTest.bells());
    await page.evaluate(() => diskTest.course.check("01-1",
      new TextEncoder().encode("program bell;\nbegin\n  write(chr(7));\nend.\n"), "01-1.PAS"));
    for (const key of ["9", "Backspace"]) {
      await page.keyboard.press(key);
      await atWait(page);
    }
    assert.strictEqual(await page.evaluate(() => diskTest.bells()), bells);
    // The course's own starting file opened.
    await Promise.all([page.waitForNavigation(), page.click("#course-open")]);
    await untilScreenHas(page, "01-1.PAS");
    assert.strictEqual(await ownFile(page, "01-1.PAS"), teacher["BYE.PAS"]);
    await page.close();
  });
  const refusals = [
    ["https://example.com/course/", /^The course asked for \(https:\/\/example\.com\/course\/\) is not a folder of this site/],
    ["//example.com/course/", /is not a folder of this site/],
    ["nothere/", /^There is no course at \/nothere\/ \(files\.json: 404 Not Found\): a course is a folder/],
    ["missing/", /^The course at \/missing\/ lists a file the site does not have: 01-9\.toml \(404 Not Found\)\.$/],
    ["outside/", /^The course at \/outside\/ lists \.\.\/index\.html in its files\.json, which are no plain file names/],
    ["packed-outside/", /^The course at \/packed-outside\/ lists \.\.\/01-1\.toml in its files\.json, which are no plain file names/],
    ["packed-bad/", /^The course at \/packed-bad\/ has a files\.json that is not a list of names/],
  ];
  for (const [word, said] of refusals) {
    await withContext(async (context) => {
      const page = await coursePage(context, "?course=" + encodeURIComponent(word));
      assert.match(await text(page, "#course-progress"), said, word);
      assert.strictEqual(await page.$$eval("#course-list li", (l) => l.length), 0, word);
      assert.strictEqual(await page.evaluate(() => diskTest.ended()), null, "the disk goes on: " + word);
    });
  }
});

// The page's verdicts on solutions, one exercise's at a time: [{passed, checks, failing, compiled, text}].
async function pageVerdicts(page, solutions) {
  const verdicts = [];
  for (let i = 0; i < solutions.length;) {
    let j = i;
    while (j < solutions.length && solutions[j].exercise === solutions[i].exercise) ++j;
    const batch = solutions.slice(i, j).map((s) => [s.exercise, s.bytes.toString("base64"), path.basename(s.path)]);
    verdicts.push(...await page.evaluate((batch) => batch.map(([name, data, file]) =>
      diskTest.course.check(name, Uint8Array.from(atob(data), (c) => c.charCodeAt(0)), file)), batch));
    i = j;
  }
  return verdicts;
}

test("every solution of the course, and every starting file, gets the right verdict in the page, in the terminal's words", async () => {
  // Sorted by exercise (the page checks one exercise's at a time), the starting file first.
  const solutions = [...startingFiles(), ...allSolutions()].sort((a, b) => (a.exercise < b.exercise ? -1 : a.exercise > b.exercise ? 1 : 0));
  const terminal = terminalVerdicts(solutions);
  await withContext(async (context) => {
    const page = await coursePage(context);
    const verdicts = await pageVerdicts(page, solutions);
    const texts = await terminal;
    const wrong = [];
    solutions.forEach((s, i) => {
      const v = verdicts[i], who = `${s.exercise} ${s.start ? "start" : s.right ? "right" : "wrong"} ${path.basename(s.path)}`;
      if (v.error) wrong.push(`${who}: ${v.error}`);
      else if (s.start && !(v.compiled && v.failing !== ""))
        wrong.push(`${who}: the starting file passes or does not compile\n${v.text}`);
      else if (s.right && !(v.compiled && v.failing === "" && v.passed === v.checks))
        wrong.push(`${who}: fails "${v.failing}"\n${v.text}`);
      else if (!s.start && !s.right && v.failing !== s.fails)
        wrong.push(`${who}: fails "${v.failing}" first, not "${s.fails}" (${s.why})\n${v.text}`);
      else if (v.text !== texts[i])
        wrong.push(`${who}: the page says\n${v.text}\nthe terminal says\n${texts[i]}`);
    });
    assert.deepStrictEqual(wrong, [], wrong.join("\n"));
    assert.ok(solutions.filter((s) => s.right).length >= 1 && solutions.filter((s) => !s.right).length >= 2);
  });
});
