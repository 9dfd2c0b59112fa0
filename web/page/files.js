// The disk's files and the learner's folder, kept in the browser's storage: each file a record
// of its own under the page's folder, what programs write noted as they write it, another
// tab's changes taken, a newer copy never written over without asking, a full storage said.
import { addressWith, columns, diskFolder, editing, ownFolder, params, state, tell, wholeFolder } from "./common.js";
import { cellsAddress, heap, scheduleDraw } from "./screen.js";
import { showYourFiles } from "./your-files.js";

// The disk's files: the originals fetched from the site's disk/ folder, the learner's
// changes kept in the browser's storage and laid over them at start. Each file is a record
// of its own (two tabs of the page change different files without losing either), under a
// key of this page's folder (two copies of the disk on one site keep apart):
//   tutorial-disk:<folder>|disk/NAME     a file of the disk's folder that differs from its
//                                        original, a new one, or {deleted} for an original gone
//   tutorial-disk:<folder>|yours/NAME    a file of the learner's folder
// A record is {format: 2, stamp, data (base64)} or {format: 2, stamp, deleted: true}; its
// stamp names the tab and the write, so that a tab sees when another wrote a file after it
// last took it: another tab's change is taken at once (the storage event) unless this tab
// has changed the same file, and then the learner is asked before either is written over.
// What programs write is noted as they write it (the file system's writes, truncations,
// renames and deletions), so a keep looks at the files changed, never at all of them.

const pageFolder = location.pathname.replace(/[^/]*$/, "");
export const storePrefix = "tutorial-disk:" + pageFolder + "|";
export const recordKey = (folder, name) => storePrefix + folder.slice(1) + "/" + name;
const asideKey = (key) => key.replace(storePrefix, storePrefix + "unreadable/");
const tabId = Math.random().toString(36).slice(2, 10);
let stampCount = 0;
const folders = [diskFolder, ownFolder];

export function openStorage() {
  try {
    const s = window.localStorage;
    s.getItem(storePrefix);
    return s;
  } catch (error) {
    tell("This browser keeps no files for this page (its storage is refused, as in a private window): changes to files last until the page is closed.");
    return null;
  }
}

export function toBase64(bytes) {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(s);
}
export function fromBase64(text) { return Uint8Array.from(atob(text), (c) => c.charCodeAt(0)); }
const plainName = (name) => typeof name === "string" && /^[^/]{1,64}$/.test(name) && name !== "." && name !== "..";

// A stored record read: {stamp, data: bytes or null (deleted)}, or null when it cannot be
// read (then put aside, never lost, and said).
function parseRecord(key, text) {
  try {
    const record = JSON.parse(text);
    if (!record || record.format !== 2 || typeof record.stamp !== "string") throw new Error("not a record");
    if (record.deleted === true) return { stamp: record.stamp, data: null };
    if (typeof record.data !== "string") throw new Error("no data");
    return { stamp: record.stamp, data: fromBase64(record.data) };
  } catch (error) {
    try { state.storage.setItem(asideKey(key), text); } catch (e) { /* kept where it was */ }
    state.storage.removeItem(key);
    tell(key.startsWith(storePrefix + "disk/")
      ? "A file this browser kept for the disk (" + key.slice(storePrefix.length + 5) + ") could not be read, so the disk's original is used (the unreadable copy is kept aside)."
      : "One of your own files this browser kept (" + key.slice(storePrefix.length + 6) + ") could not be read, so it is left out (the unreadable copy is kept aside).");
    return null;
  }
}

// The records of one folder: name -> {stamp, data}.
export function storedFolder(folder) {
  const records = new Map();
  if (!state.storage) return records;
  const prefix = recordKey(folder, "");
  const keys = [];
  for (let i = 0; i < state.storage.length; ++i) {
    const key = state.storage.key(i);
    if (key.startsWith(prefix)) keys.push(key);
  }
  for (const key of keys) {
    const name = key.slice(prefix.length);
    const record = plainName(name) ? parseRecord(key, state.storage.getItem(key)) : null;
    if (record) records.set(name, record);
  }
  return records;
}

// Before each file had its own record, each folder was one record ("tutorial-disk/files",
// "tutorial-disk/yours"): taken into the records of this page's folder once, then removed.
function takeOldRecords() {
  const old = [[diskFolder, "tutorial-disk/files", "tutorial-disk/files.unreadable",
                "The files this browser kept for the disk could not be read, so the disk's original files are used (the unreadable copy is kept aside)."],
               [ownFolder, "tutorial-disk/yours", "tutorial-disk/yours.unreadable",
                "Your own files this browser kept (the editor's copies) could not be read, so your folder starts empty (the unreadable copy is kept aside)."]];
  for (const [folder, key, aside, said] of old) {
    const text = state.storage.getItem(key);
    if (text === null) continue;
    try {
      const record = JSON.parse(text);
      if (!record || record.format !== 1 || typeof record.files !== "object" || !Array.isArray(record.deleted))
        throw new Error("not a record of files");
      const files = Object.entries(record.files).map(([name, data]) => {
        if (!plainName(name)) throw new Error("bad name");
        return [name, fromBase64(data)];
      });
      for (const [name, data] of files) writeRecord(recordKey(folder, name), data);
      for (const name of record.deleted) if (plainName(name)) writeRecord(recordKey(folder, name), null);
      state.storage.removeItem(key);
    } catch (error) {
      if (error && error.name === "QuotaExceededError") return;  // tried again at the next start
      try { state.storage.setItem(aside, text); } catch (e) { /* kept where it was */ }
      state.storage.removeItem(key);
      tell(said);
    }
  }
}

// Writes a record (data null: the file deleted) with a new stamp; gives the stamp. Throws
// when the storage is full.
export function writeRecord(key, data) {
  const stamp = tabId + "." + ++stampCount;
  const record = data === null ? { format: 2, stamp, deleted: true } : { format: 2, stamp, data: toBase64(data) };
  state.storage.setItem(key, JSON.stringify(record));
  return stamp;
}
const storedStamp = (key) => {
  const text = state.storage.getItem(key);
  if (text === null) return null;
  try { return JSON.parse(text).stamp || null; } catch (error) { return null; }
};

const fileDirty = new Set();// "folder/name" of files written since they were last kept
const dirtyKey = (folder, name) => folder + "/" + name;

// Notes the file a path names when it is in one of the kept folders.
function noteChange(path) {
  if (typeof path !== "string") return;
  if (!path.startsWith("/")) path = FS.cwd().replace(/\/$/, "") + "/" + path;
  const parts = [];
  for (const part of path.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") parts.pop(); else parts.push(part);
  }
  if (parts.length === 2 && folders.includes("/" + parts[0])) fileDirty.add(dirtyKey("/" + parts[0], parts[1]));
}

// The file system's calls that change a file, watched. A stream opened for writing counts
// as a change (a truncation or a new file), as does every write through it.
function watchFileSystem() {
  const wrap = (name, pathsOf) => {
    const real = FS[name];
    FS[name] = function (...args) {
      const result = real.apply(this, args);
      for (const p of pathsOf(args, result)) noteChange(p);
      return result;
    };
  };
  wrap("open", (args, stream) => (stream && (stream.flags & 3) !== 0 ? [stream.path] : []));
  wrap("write", ([stream]) => [stream.path]);
  wrap("ftruncate", ([fd]) => { const s = FS.getStream(fd); return s ? [s.path] : []; });
  wrap("truncate", ([path]) => [typeof path === "string" ? path : FS.getPath(path)]);
  wrap("unlink", ([path]) => [path]);
  wrap("rename", ([from, to]) => [from, to]);
}

// The file's bytes, or null when there is none (or the page cannot read it).
export function fileBytes(folder, name) {
  const p = folder + "/" + name;
  try { return FS.isFile(FS.stat(p).mode) ? FS.readFile(p) : null; } catch (error) { return null; }
}
// A file's size without reading it, or null when it is none the page can read (a program
// may take a file's permissions away).
export function fileSize(folder, name) {
  try {
    const st = FS.stat(folder + "/" + name);
    return FS.isFile(st.mode) && (st.mode & 0o400) ? st.size : null;
  } catch (error) { return null; }
}
export function fileNames(folder) {
  return FS.readdir(folder).filter((n) => n !== "." && n !== ".." && fileSize(folder, n) !== null);
}
export function sameBytes(a, b) {
  if (a === null || b === null || a === undefined || b === undefined) return a == b;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}
export function setFile(folder, name, data) {
  const p = folder + "/" + name;
  if (data === null) { try { FS.unlink(p); } catch (error) { /* gone already */ } } else FS.writeFile(p, data);
}

// What this tab last kept or took of each file (bytes or null), and the stamp of the record
// it then saw (null: none): per folder, name -> {data, stamp}.
const keptFiles = new Map(folders.map((f) => [f, new Map()]));
const keptOf = (folder, name) => keptFiles.get(folder).get(name) || { data: null, stamp: null };
// The original a disk file is compared with: the disk's file, none for the learner's folder.
const originalOf = (folder, name) => (folder === diskFolder && state.seeds.has(name) ? state.seeds.get(name) : null);

// The first free name of a numbered copy: NAME.save, NAME.save2, NAME.save3, ...
export function freeName(folder, base, from = 1) {
  for (let n = from; ; ++n) {
    const name = base + (n === 1 ? "" : String(n));
    if (fileBytes(folder, name) === null && !fileDirty.has(dirtyKey(folder, name))) return name;
  }
}

// Keeps one file as it is now; false when the storage refused it. A record another tab
// wrote since this one last took it is never written over without asking: the learner may
// keep the other tab's and have this tab's beside it as a numbered copy.
function keepFile(folder, name) {
  const data = fileBytes(folder, name);
  const kept = keptOf(folder, name);
  const key = recordKey(folder, name);
  const now = storedStamp(key);
  if (now !== kept.stamp) {
    const text = state.storage.getItem(key);
    const theirs = text === null ? null : parseRecord(key, text);
    const theirData = theirs ? theirs.data : originalOf(folder, name);
    if (sameBytes(theirData, data)) {
      keptFiles.get(folder).set(name, { data, stamp: now });
      return true;
    }
    const other = data === null ? "deleted it" : "changed it too";
    if (!confirm(name + " was changed in another tab of the disk since this tab took it, and this tab " + other +
                 ". Keep this tab's " + name + " over the other's?\n(Cancel keeps the other tab's" +
                 (data === null ? ")." : ", and this tab's as a numbered copy)."))) {
      if (data !== null) {
        const copy = freeName(folder, name + ".tab");
        FS.writeFile(folder + "/" + copy, data);
        tell("This tab's " + name + " is kept as " + copy + ": another tab had changed it.");
      }
      setFile(folder, name, theirData);
      keptFiles.get(folder).set(name, { data: theirData, stamp: now });
      return true;
    }
  }
  try {
    const original = originalOf(folder, name);
    let stamp = null;
    if (folder === diskFolder && sameBytes(data, original)) state.storage.removeItem(key);
    else if (folder === ownFolder && data === null) state.storage.removeItem(key);
    else stamp = writeRecord(key, data);
    keptFiles.get(folder).set(name, { data, stamp });
    return true;
  } catch (error) {
    return false;
  }
}

// Keeps the files changed since they were last kept. Called at the program's waits and
// when the page is hidden or left. A file the storage refused (full) is tried again when it
// changes again or when room is made; the learner is told where they look.
export function keepFiles() {
  if (!state.started || !state.storage) return;
  if (!fileDirty.size && !state.refused.size) return;  // nothing changed since the last keep
  let refusedNow = false;
  // A keep may make a file (a numbered copy): taken in the same keep.
  for (let round = 0; fileDirty.size && round < 4; ++round) for (const entry of [...fileDirty]) {
    const slash = entry.lastIndexOf("/");
    const folder = entry.slice(0, slash), name = entry.slice(slash + 1);
    fileDirty.delete(entry);
    const kept = keptOf(folder, name);
    if (sameBytes(fileBytes(folder, name), kept.data) && storedStamp(recordKey(folder, name)) === kept.stamp) {
      state.refused.delete(entry);
    } else if (keepFile(folder, name)) {
      state.refused.delete(entry);
    } else {
      // Not tried again at every key: again when the file changes or room is made.
      state.refused.add(entry);
      refusedNow = true;
    }
  }
  if (state.refused.size) {
    if (!state.storageFullTold) {
      state.storageFullTold = true;
      tell("The browser's storage for this page is full or refused: the latest changes to " + refusedNames().join(", ") +
           " are not kept (what was kept before still is). Delete a file under \"Your files\" to make room.");
    }
  } else {
    state.storageFullTold = false;
  }
  showNotKept(refusedNow);
  showYourFiles();
}
// A file laid as it is found elsewhere (a link's listing, which the link brings again), taken
// as kept: only a change of it is one to keep.
export function takeAsKept(folder, name) {
  fileDirty.delete(dirtyKey(folder, name));
  keptFiles.get(folder).set(name, { data: fileBytes(folder, name), stamp: state.storage ? storedStamp(recordKey(folder, name)) : null });
}
// Whether leaving the page now would lose files: ones the full storage refused, or, where
// the browser keeps none, the learner's folder changed on the editor's page.
export function filesUnkept() {
  if (!state.started) return false;
  if (state.storage) return state.refused.size > 0;
  return editing && [...fileDirty].some((entry) => entry.startsWith(ownFolder + "/"));
}
const refusedNames = () => [...state.refused].map((entry) => entry.slice(entry.lastIndexOf("/") + 1));
// Room was made: what was refused is tried again.
export function retryRefused() {
  for (const entry of state.refused) fileDirty.add(entry);
  keepFiles();
}

// A save that is not kept is said where the learner looks: on the editor's status row (the
// editor's own "saved" stands there until the next key), and in the page's line under it.
function showNotKept(onStatusRow) {
  const line = document.getElementById("not-kept");
  const names = refusedNames();
  line.hidden = names.length === 0;
  line.textContent = names.length ? "Not kept (the browser's storage is full): " + names.join(", ") +
    ". Delete a file under \"Your files\" to make room." : "";
  if (!onStatusRow || !editing || state.ended !== null) return;
  const text = (" NOT KEPT, storage full: delete a file under \"Your files\" " + names.join(" ")).slice(0, columns);
  const mem = heap(), base = cellsAddress() + 2 * (23 * columns);
  for (let x = 0; x < columns; ++x) {
    mem[base + 2 * x] = x < text.length ? text.charCodeAt(x) & 0x7f : 0x20;
    mem[base + 2 * x + 1] = 0x4f;
  }
  scheduleDraw();
}

// Another tab kept a file: taken into this tab's folder, unless this tab has changed that
// file too (then the next keep asks) or the editor here has it open.
function takeOtherTab(event) {
  if (!state.started || event.storageArea !== state.storage || !event.key || !event.key.startsWith(storePrefix)) return;
  const rest = event.key.slice(storePrefix.length);
  const slash = rest.indexOf("/");
  const folder = "/" + rest.slice(0, slash), name = rest.slice(slash + 1);
  if (!folders.includes(folder) || !plainName(name)) return;
  const kept = keptOf(folder, name);
  const mine = fileBytes(folder, name);
  if (!sameBytes(mine, kept.data)) return;  // changed here too: the next keep asks
  if (editing && folder === ownFolder && name === state.editName) {
    tell(name + " was changed in another tab: saving here will ask before writing over it.");
    return;
  }
  let data, stamp = null;
  if (event.newValue === null) data = originalOf(folder, name);
  else {
    const record = parseRecord(event.key, event.newValue);
    if (!record) return;
    data = record.data === null ? null : record.data;
    stamp = record.stamp;
  }
  setFile(folder, name, data);
  fileDirty.delete(dirtyKey(folder, name));
  keptFiles.get(folder).set(name, { data, stamp });
  showYourFiles();
}
window.addEventListener("storage", takeOtherTab);
export const seedsFetched = fetch("disk/files.json")
  .then((r) => { if (!r.ok) throw new Error("disk/files.json: " + r.status + " " + r.statusText); return r.json(); })
  .catch((error) => {
    tell("The list of the disk's files (disk/files.json) could not be loaded (" + error.message + "): the disk starts without its files; " + wholeFolder + ".");
    return [];
  })
  .then((names) => Promise.all(names.filter(plainName).map((name) =>
    fetch("disk/" + encodeURIComponent(name))
      .then((r) => { if (!r.ok) throw new Error(r.status + " " + r.statusText); return r.arrayBuffer(); })
      .then((data) => state.seeds.set(name, new Uint8Array(data)),
            (error) => state.missing.push(name + " (" + error.message + ")")))))
  .then(() => {
    if (state.missing.length)
      tell("Missing from the site's disk/ folder: " + state.missing.join(", ") + ". The disk runs without " +
           (state.missing.length === 1 ? "it" : "them") + "; to have " + (state.missing.length === 1 ? "it" : "them") + ", " + wholeFolder + ".");
  });

export function layFiles() {
  FS.mkdir(diskFolder);
  FS.mkdir(ownFolder);
  for (const [name, data] of state.seeds) FS.writeFile(diskFolder + "/" + name, data);
  state.storage = openStorage();
  if (state.storage) {
    if (params.has("fresh")) forgetDiskChanges();
  }
  if (params.has("fresh")) {
    // Used once: a reload or a bookmark of this address does not forget again.
    const url = new URL(location.href);
    url.searchParams.delete("fresh");
    history.replaceState(history.state, "", url.href);
  }
  if (state.storage) {
    takeOldRecords();
    for (const folder of folders) {
      for (const [name, record] of storedFolder(folder)) {
        setFile(folder, name, record.data);
        keptFiles.get(folder).set(name, { data: record.data, stamp: record.stamp });
      }
    }
  }
  for (const name of state.seeds.keys())
    if (!keptFiles.get(diskFolder).has(name)) keptFiles.get(diskFolder).set(name, { data: state.seeds.get(name), stamp: null });
  watchFileSystem();
  const rescued = fileNames(ownFolder).filter((name) => /\.save\d*$/.test(name));
  if (editing && rescued.length)
    tell("Changes not saved when the editor's page was left are in your folder as " + rescued.join(", ") +
      ": open one with the box below (or under \"Your files\") to take from it what you need.");
}

// The disk's folder back as it came: its records removed (the learner's folder stays).
function forgetDiskChanges() {
  const prefix = recordKey(diskFolder, "");
  const keys = [];
  for (let i = 0; i < state.storage.length; ++i) if (state.storage.key(i).startsWith(prefix)) keys.push(state.storage.key(i));
  for (const key of keys) state.storage.removeItem(key);
  state.storage.removeItem("tutorial-disk/files");
}

document.getElementById("start-again").addEventListener("click", () => {
  location.href = addressWith({});
});

// The disk's originals back; the learner's own folder (the editor's copies) is left as it
// is, and the question says so.
document.getElementById("restore").addEventListener("click", () => {
  const own = state.started ? fileNames(ownFolder).length : 0;
  const yours = own === 0 ? "" : " Your own copies from the editor (" + own + (own === 1 ? " file" : " files") +
    " in your folder) are kept.";
  if (!confirm("Put back the disk's original files? Your changes to the disk's listings and data files are lost." + yours)) return;
  if (state.storage) forgetDiskChanges();
  const url = new URL(location.href);
  url.searchParams.delete("fresh");
  location.href = url.href;
});
