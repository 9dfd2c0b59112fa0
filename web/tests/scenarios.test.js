// The scenario table in the page, compared with the terminal version's screens: at every wait
// for a key, the cells (glyph and attribute), the cursor, the bells and the printer's text must
// be those the terminal version shows at the same wait (tests/web/terminal_screens.cpp gives
// them); at the end, the displayer's exit code. A run-time error report's place (the hex digits
// of "at SSSS:OOOO") is the one thing masked: a native program and the page cannot share it.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const path = require("node:path");
const { serveSite, launchBrowser, openDisk, atWait } = require("./browser.js");
const { readScenarios, typeKeys, clock } = require("./scenarios.js");

const nativeBuild = process.env.DISK_NATIVE_BUILD || path.resolve(__dirname, "../../build");
const scenarios = readScenarios();
let site, browser, terminal;

before(async () => {
  terminal = JSON.parse(execFileSync(path.join(nativeBuild, "tests/web_terminal_screens"),
                                     [path.join(__dirname, "scenarios.txt")],
                                     { maxBuffer: 1 << 28, stdio: ["ignore", "pipe", "inherit"] }));
  site = await serveSite();
  browser = await launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
  if (site) site.server.close();
});

function masked(rows) {
  return rows.map((row) => row.replace(/(Runtime error \d{3} at )[0-9A-F]{4}:[0-9A-F]{4}/g, "$1XXXX:XXXX"));
}

function compareWait(name, step, page, terminal) {
  const where = `${name}, wait ${step + 1}`;
  const pageText = masked(page.screen.text), terminalText = masked(terminal.text);
  const rows = [];
  for (let r = 0; r < 25; ++r) {
    if (pageText[r] !== terminalText[r] || page.screen.attr[r].join() !== terminal.attr[r].join())
      rows.push(`row ${r + 1}:\n  page     |${pageText[r]}| ${page.screen.attr[r].join(" ")}\n  terminal |${terminalText[r]}| ${terminal.attr[r].join(" ")}`);
  }
  assert.deepStrictEqual(rows, [], `${where}: the screens differ\n${rows.join("\n")}`);
  assert.deepStrictEqual(page.screen.cursor, terminal.cursor, `${where}: the cursor`);
  assert.strictEqual(page.bells, terminal.bells, `${where}: the bells`);
  assert.strictEqual(page.printed, terminal.printed, `${where}: the printer's text`);
}

for (const scenario of scenarios) {
  test(scenario.name, async () => {
    const expected = terminal[scenario.name];
    assert.ok(expected, "the terminal version ran this scenario");
    const context = await browser.createBrowserContext();
    try {
      let page = await openDisk(context, site.url, `?fresh&clock=${clock}`);
      if (scenario.files.length) {
        // Changed in the page's own files, kept by the page as it is left, found after the load.
        await atWait(page);
        await page.evaluate((files) => {
          for (const [name, text] of files) FS.writeFile("/disk/" + name, text);
        }, scenario.files);
        await page.goto(site.url + `index.html?clock=${clock}`);
      }
      for (let step = 0; step < scenario.typed.length; ++step) {
        compareWait(scenario.name, step, await atWait(page), expected.waits[step]);
        await typeKeys(page, scenario.typed[step]);
      }
      await page.waitForFunction(() => diskTest.ended() !== null, { polling: 10, timeout: 20000 });
      assert.strictEqual(await page.evaluate(() => diskTest.ended()), expected.exit, "the exit code");
      assert.strictEqual(page.lastError, undefined, "no error in the page's script");
    } finally {
      await context.close();
    }
  });
}
