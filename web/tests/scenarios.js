// The scenario table (scenarios.txt), read as the terminal side reads it
// (tests/web/terminal_screens.cpp), and its keys typed into the page as a person types them.
"use strict";

const fs = require("node:fs");
const path = require("node:path");

const scenarioFile = path.join(__dirname, "scenarios.txt");
const clock = "2026-01-01T10:20:30";

// Puppeteer's names for the table's named keys.
const namedKeys = {
  Enter: "Enter", Esc: "Escape", Space: " ", Bksp: "Backspace", Up: "ArrowUp", Down: "ArrowDown",
  PgUp: "PageUp", PgDn: "PageDown", Home: "Home", End: "End", F1: "F1", "Ctrl-C": "Ctrl-C",
};

function readScenarios(file = scenarioFile) {
  const scenarios = [];
  fs.readFileSync(file, "utf8").split("\n").forEach((line, index) => {
    if (line === "" || line.startsWith("#")) return;
    const space = line.indexOf(" ");
    const word = space < 0 ? line : line.slice(0, space), rest = space < 0 ? "" : line.slice(space + 1);
    const current = scenarios[scenarios.length - 1];
    const bad = (why) => { throw new Error(`${file}:${index + 1}: ${why}`); };
    if (word === "scenario") scenarios.push({ name: rest, files: [], typed: [] });
    else if (!current) bad("before the first scenario");
    else if (word === "file") current.files.push([rest, ""]);
    else if (word === "|") {
      if (!current.files.length) bad("a file's line with no file");
      current.files[current.files.length - 1][1] += rest + "\r\n";
    } else if (word === "type") {
      const keys = [];
      for (const m of rest.matchAll(/<([^>]+)>|([^<])/g)) {
        if (m[2] !== undefined) keys.push({ text: m[2] });
        else if (m[1] in namedKeys) keys.push({ key: namedKeys[m[1]] });
        else bad("an unknown key <" + m[1] + ">");
      }
      current.typed.push(keys);
    } else bad("not a scenario line");
  });
  return scenarios;
}

async function typeKeys(page, keys) {
  for (const k of keys) {
    if (k.text !== undefined) await page.keyboard.type(k.text);
    else if (k.key === "Ctrl-C") {
      await page.keyboard.down("Control");
      await page.keyboard.press("KeyC");
      await page.keyboard.up("Control");
    } else await page.keyboard.press(k.key);
  }
}

module.exports = { readScenarios, typeKeys, clock };
