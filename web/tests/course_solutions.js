// The disk's course's solutions (course/exercises/solutions/, in the sources only) and the
// terminal's verdict on each (build/bin/course check FILE --exercise NN-K), for the browser
// test that runs them through the page's engine and for the benchmark's row.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFile } = require("node:child_process");

const courseDir = path.resolve(__dirname, "../../course/exercises");
const solutionsDir = path.join(courseDir, "solutions");
const nativeBuild = process.env.DISK_NATIVE_BUILD || path.resolve(__dirname, "../../build");

// solutions.toml's [[right]] and [[wrong]] tables: {right, file, fails, why}. Its values are
// basic strings, which read as JSON's.
function readSolutions(name) {
  const file = path.join(solutionsDir, name, "solutions.toml");
  const solutions = [];
  for (const [i, line] of fs.readFileSync(file, "utf8").split("\n").entries()) {
    const t = line.replace(/^\s+|\s+$/g, "");
    if (t === "" || t.startsWith("#")) continue;
    const table = /^\[\[(right|wrong)\]\]$/.exec(t);
    if (table) { solutions.push({ right: table[1] === "right" }); continue; }
    const pair = /^(\w+)\s*=\s*("(?:[^"\\]|\\.)*")\s*(#.*)?$/.exec(t);
    if (!pair || !solutions.length) throw new Error(`${file}:${i + 1}: not read by the test: ${t}`);
    solutions[solutions.length - 1][pair[1]] = JSON.parse(pair[2]);
  }
  return solutions;
}

// Every solution of every exercise: {exercise, right, file, fails, why, path, bytes}.
function allSolutions() {
  return fs.readdirSync(solutionsDir).filter((n) => /^\d\d-\d+$/.test(n)).sort().flatMap((exercise) =>
    readSolutions(exercise).map((s) => {
      const p = path.join(solutionsDir, exercise, s.file);
      return { ...s, exercise, path: p, bytes: fs.readFileSync(p) };
    }));
}

// Each exercise's starting file (the course folder's own, else the disk's), which must fail:
// {exercise, start: true, path, bytes}.
function startingFiles() {
  const diskDir = path.resolve(__dirname, "../../disk");
  return fs.readdirSync(courseDir).filter((n) => /^\d\d-\d+\.toml$/.test(n)).sort().map((n) => {
    const start = /^start\s*=\s*"([^"]+)"/m.exec(fs.readFileSync(path.join(courseDir, n), "utf8"))[1];
    const own = path.join(courseDir, start);
    const p = fs.existsSync(own) ? own : path.join(diskDir, start);
    return { exercise: n.replace(/\.toml$/, ""), start: true, path: p, bytes: fs.readFileSync(p) };
  });
}

// The terminal's verdict text on each (the command's standard output, less the line that
// offers the next exercise, which the page offers with a button of its own), four at a time.
async function terminalVerdicts(solutions) {
  const state = fs.mkdtempSync(path.join(os.tmpdir(), "disk-course-state-"));
  const course = path.join(nativeBuild, "bin/course");
  const texts = new Array(solutions.length);
  let next = 0;
  const worker = async () => {
    while (next < solutions.length) {
      const i = next++, s = solutions[i];
      texts[i] = await new Promise((resolve, reject) => execFile(course,
        ["check", path.basename(s.path), "--exercise", s.exercise],
        { cwd: path.dirname(s.path), env: { ...process.env, XDG_STATE_HOME: state }, encoding: "latin1" },
        (error, stdout) => {
          if (error && error.code !== 0 && error.code !== 1) reject(new Error(`${course} on ${s.path}: ${error.message}`));
          else resolve(stdout.replace(/^next: .*\n$/m, ""));
        }));
    }
  };
  try { await Promise.all([worker(), worker(), worker(), worker()]); } finally { fs.rmSync(state, { recursive: true, force: true }); }
  return texts;
}

module.exports = { allSolutions, startingFiles, terminalVerdicts };
