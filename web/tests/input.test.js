// Any keyboard, a phone, the clipboard and the focus: characters made with AltGr or Option
// typed; a phone's keyboard and an input method's composition through the hidden field, a tap
// giving it the focus, the tap keys; a paste typed; the screen's text selected and copied;
// Ctrl-C copying in the printed pages; the focus leaving the screen by Ctrl-M, visibly.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { serveSite, launchBrowser, openDisk, atWait, untilScreenHas, withContext: withOwnContext } = require("./browser.js");

let site, browser;
before(async () => { site = await serveSite(); browser = await launchBrowser(); });
after(async () => { await browser.close(); site.server.close(); });
const withContext = (body) => withOwnContext(browser, body);

async function withModifiers(page, modifiers, body) {
  for (const m of modifiers) await page.keyboard.down(m);
  await body();
  for (const m of modifiers.reverse()) await page.keyboard.up(m);
}
const row = async (page, n) => (await page.evaluate(() => diskTest.screen().text))[n - 1];
// The editor's rows hold its line numbers' gutter (4 columns) before the text.
const gutter = 4;

test("characters made with AltGr or Option are typed; Alt with a letter stays the browser's", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=KEYS.PAS");
    await atWait(page);
    await withModifiers(page, ["Control", "Alt"], async () => {  // AltGr, as Windows reports it
      for (const k of ["@", "{", "[", "\\", "|"]) await page.keyboard.press(k);
    });
    await withModifiers(page, ["Alt"], async () => {  // Option on a Mac
      for (const k of ["}", "]", "~"]) await page.keyboard.press(k);
    });
    await untilScreenHas(page, "@{[\\|}]~");
    // At the menu, Alt with a letter or a digit is the browser's (the editor's page takes its own).
    const menu = await openDisk(context, site.url, "");
    await atWait(menu);
    const cases = [[{ key: "x", altKey: true }, null], [{ key: "7", altKey: true }, null],
                   [{ key: "€", altKey: true, ctrlKey: true }, -1], [{ key: "a", metaKey: true }, null],
                   [{ key: "@", altKey: true, ctrlKey: true }, 64]];
    for (const [event, code] of cases)
      assert.strictEqual(await menu.evaluate((e) => diskTest.pcCode(e), event), code, JSON.stringify(event));
  });
});

test("Shift with a moving key selects in the editor, and is the key alone at the menu", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=SELECT.PAS");
    await atWait(page);
    await page.keyboard.type("keep gone");
    await withModifiers(page, ["Shift"], async () => { for (let i = 0; i < 4; ++i) await page.keyboard.press("ArrowLeft"); });
    await page.keyboard.type("x");
    await page.waitForFunction((g) => diskTest.screen().text[1].slice(g).startsWith("keep x "), { polling: 20 }, gutter);
    const menu = await openDisk(context, site.url, "");
    await atWait(menu);
    await withModifiers(menu, ["Shift"], () => menu.keyboard.press("ArrowDown"));
    await atWait(menu);
    assert.strictEqual(await menu.evaluate(() => diskTest.ended()), null);
  });
});

test("a phone: a tap opens the hidden field, its keyboard and a composition type, the tap keys press", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=PHONE.PAS");
    await page.setViewport({ width: 400, height: 800, hasTouch: true, isMobile: true });
    await atWait(page);
    const box = await (await page.$("#screen")).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), "typing");
    // A phone's keyboard inserts text; an input method composes, then commits.
    await page.keyboard.sendCharacter("ab");
    const client = await page.createCDPSession();
    await client.send("Input.imeSetComposition", { text: "e", selectionStart: 1, selectionEnd: 1 });
    await client.send("Input.imeSetComposition", { text: "é", selectionStart: 1, selectionEnd: 1 });
    await client.send("Input.insertText", { text: "é" });
    await untilScreenHas(page, "abé");
    assert.ok(!(await row(page, 2)).includes("abee"), "the composition is typed once, when done");
    // The tap keys: Home, then Enter, give a line before the text.
    assert.ok(await page.$eval("#tap-keys", (e) => getComputedStyle(e).display !== "none"), "shown on a touch screen");
    await page.click('#tap-keys button[data-scan="home"]');
    await page.click('#tap-keys button[data-key="enter"]');
    await page.waitForFunction((g) => diskTest.screen().text[2].slice(g).startsWith("abé"), { polling: 20 }, gutter);
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), "typing", "the focus stays");
    // Ctrl, then a letter of the phone's keyboard: the editor's Ctrl-S saves.
    await page.click('#tap-keys button[data-key="ctrl"]');
    assert.strictEqual(await page.$eval('#tap-keys button[data-key="ctrl"]', (b) => b.getAttribute("aria-pressed")), "true");
    await page.keyboard.sendCharacter("s");
    await untilScreenHas(page, "saved PHONE.PAS");
    assert.ok(!(await row(page, 3)).includes("abés"), "the letter is not typed as well");
    assert.strictEqual(await page.$eval('#tap-keys button[data-key="ctrl"]', (b) => b.getAttribute("aria-pressed")), "false");
  });
});

test("a phone's keyboard that reports no keys deletes with its Backspace", async () => {
  // Such a keyboard (key code 229) deletes only what the hidden field holds: the field must
  // hold something for its Backspace to give an event at all.
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=DELETE.PAS");
    await atWait(page);
    await page.focus("#typing");
    await page.keyboard.sendCharacter("xyz");
    await untilScreenHas(page, "xyz");
    await atWait(page);
    await page.evaluate(() => document.execCommand("delete"));
    await page.waitForFunction((g) => diskTest.screen().text[1].slice(g).startsWith("xy "), { polling: 20 }, gutter);
    await page.keyboard.sendCharacter("w");
    await untilScreenHas(page, "xyw");
  });
});

test("a composition is typed once, in either order of its last events", async () => {
  // Chromium gives a composition's last input before compositionend (isComposing true);
  // WebKit (iOS, macOS) gives compositionend first, then an input and the keydown that
  // committed it (keyCode 229), no longer composing.
  const orders = {
    chromium: (f, t) => [["compositionstart", {}], ["compositionupdate", { data: t }],
                         ["input", { inputType: "insertCompositionText", data: t, isComposing: true }],
                         ["compositionend", { data: t }]],
    webkit: (f, t) => [["compositionstart", {}], ["compositionupdate", { data: t }],
                       ["input", { inputType: "insertCompositionText", data: t, isComposing: true }],
                       ["compositionend", { data: t }],
                       ["input", { inputType: "insertText", data: t, isComposing: false }],
                       ["keydown", { key: "Enter", keyCode: 229 }]],
  };
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "?edit=IME.PAS");
    await atWait(page);
    for (const [name, text] of [["chromium", "\u00fc"], ["webkit", "\u00e4"]]) {
      await page.evaluate((events) => {
        const field = document.getElementById("typing");
        field.focus();
        for (const [type, init] of events) {
          const options = { bubbles: true, cancelable: true, ...init };
          field.dispatchEvent(type.startsWith("composition") ? new CompositionEvent(type, options)
                              : type === "input" ? new InputEvent(type, options) : new KeyboardEvent(type, options));
        }
      }, orders[name](null, text));
      await page.keyboard.type("|");
      await untilScreenHas(page, text + "|");
      const line = (await row(page, 2)).slice(gutter);
      assert.ok(!line.includes(text + text), `${name}: typed once, ${JSON.stringify(line)}`);
      assert.strictEqual((await page.evaluate(() => diskTest.screen().cursor))[1], 2, `${name}: no Enter`);
    }
  });
});

test("a paste is typed; the screen's text is selected with the mouse and copied, Ctrl-C then no break", async () => {
  await withContext(async (context) => {
    const editor = await openDisk(context, site.url, "?edit=PASTE.PAS");
    await atWait(editor);
    await editor.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "program p;\r\nbegin\r\nend.");
      document.getElementById("screen").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
    });
    await untilScreenHas(editor, "end.");
    assert.match((await row(editor, 2)).slice(gutter), /^program p;/);
    assert.match((await row(editor, 3)).slice(gutter), /^begin/);
    // One step of undo takes the whole paste back.
    await atWait(editor);
    await withModifiers(editor, ["Control"], () => editor.keyboard.press("KeyZ"));
    await editor.waitForFunction(() => !diskTest.screen().text.join("\n").includes("program p;"), { polling: 20 });
    // Text copied from a web page: its curly quotes and long dashes typed as the plain ones.
    await editor.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "writeln(\u2018Hi\u2019, \u201Cthere\u201D, 2 \u2212 1 \u2013 0);");
      document.getElementById("screen").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
    });
    await untilScreenHas(editor, "0);");
    assert.match((await row(editor, 2)).slice(gutter), /^writeln\('Hi', "there", 2 - 1 - 0\);/);
    await editor.close();

    // A paste at the menu's prompt is typed keys: 2 and Enter choose the example.
    const page = await openDisk(context, site.url, "");
    await atWait(page);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "2\n");
      document.getElementById("screen").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
    });
    await untilScreenHas(page, "Display");
    await atWait(page);
    await page.keyboard.press("Escape");
    await untilScreenHas(page, "MAIN MENU");
    const { screen } = await atWait(page);
    const y = screen.text.findIndex((r) => r.includes("MAIN MENU"));
    const x = screen.text[y].indexOf("MAIN MENU");
    const box = await (await page.$("#screen")).boundingBox();
    const at = (column, line) => [box.x + (column + 0.5) * box.width / 80, box.y + (line + 0.5) * box.height / 25];
    await page.mouse.move(...at(x, y));
    await page.mouse.down();
    await page.mouse.move(...at(x + 8, y));
    await page.mouse.up();
    await withModifiers(page, ["Control"], () => page.keyboard.press("KeyC"));
    const copied = await page.evaluate(() => {
      const data = new DataTransfer();
      document.getElementById("screen").dispatchEvent(new ClipboardEvent("copy", { clipboardData: data, bubbles: true }));
      return data.getData("text/plain");
    });
    assert.strictEqual(copied, "MAIN MENU");
    assert.strictEqual(await page.evaluate(() => diskTest.ended()), null, "Ctrl-C with a selection copies");
  });
});

test("Ctrl-C in the printed pages copies; Ctrl-M takes the focus off the screen, visibly", async () => {
  await withContext(async (context) => {
    const page = await openDisk(context, site.url, "");
    await atWait(page);
    await page.evaluate(() => {
      const paper = document.getElementById("paper");
      paper.textContent = "printed text";
      getSelection().selectAllChildren(paper);
      document.activeElement.blur();
    });
    await withModifiers(page, ["Control"], () => page.keyboard.press("KeyC"));
    await page.keyboard.press("2");  // still the disk's: a key it takes
    await atWait(page);
    assert.strictEqual(await page.evaluate(() => diskTest.ended()), null, "the disk goes on");

    // With no control focused (a click on the page's background), keys still type on the
    // screen, but Tab is the browser's: it moves to the page's controls.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press("Tab");
    assert.notStrictEqual(await page.evaluate(() => document.activeElement.tagName), "BODY", "Tab from the page's background");
    await page.focus("#screen");
    assert.strictEqual(await page.evaluate(() => diskTest.pcCode({ key: "Tab" })), 9, "Tab is the disk's");
    await withModifiers(page, ["Control"], () => page.keyboard.press("KeyM"));
    assert.deepStrictEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.matches(":focus-visible"),
                                                      getComputedStyle(document.activeElement).outlineStyle]),
                           ["printer-on", true, "solid"]);
    await page.keyboard.press("Tab");
    assert.notStrictEqual(await page.evaluate(() => document.activeElement.id), "screen", "Tab goes on through the page");
    // Back with Shift-Tab from the first control after the screen: the screen itself, its
    // focus shown (the phone's hidden field is no stop of its own, where the focus would be
    // out of sight and Tab the disk's).
    await page.waitForSelector("#course-list button");
    await page.focus("#course-list button");
    await withModifiers(page, ["Shift"], () => page.keyboard.press("Tab"));
    assert.deepStrictEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.matches(":focus-visible")]),
                           ["screen", true]);
  });
});
