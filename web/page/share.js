// Share links: a link that carries a listing in its fragment, made by the Share button and
// opened as a new file of the learner's folder, never over one there.
import { editWord, editable, editing, ownFolder, params, state, tell } from "./common.js";
import { fileBytes, fileNames, fromBase64, openStorage, takeAsKept, recordKey, sameBytes, storedFolder, toBase64, writeRecord } from "./files.js";
import { canvas } from "./screen.js";

// A link that carries a listing: index.html#share=1~NAME~DATA, in the fragment, so that no
// server sees it. DATA is the file's bytes compressed with deflate (raw, level 9) against a
// preset dictionary of the disk's listings (share-dictionary-1.txt, frozen with version 1,
// so that a link made today opens the same in any later page), in base64url. Opening one
// writes the listing as a new file of the learner's folder (never over one there: MINE-2.PAS
// beside a MINE.PAS that differs) and opens the editor on it. Deflate is written by pako
// (pako_deflate.min.js, loaded when a link is made); a link is opened by the browser's own
// DecompressionStream, the dictionary given as a stored block before the data.
const shareVersion = "1", largestShared = 1 << 20, longestLink = 1 << 16;
let dictionaryFetched = null;
function shareDictionary() {
  if (!dictionaryFetched)
    dictionaryFetched = fetch("share-dictionary-" + shareVersion + ".txt")
      .then((r) => { if (!r.ok) throw new Error("share-dictionary-" + shareVersion + ".txt: " + r.status); return r.arrayBuffer(); })
      .then((b) => new Uint8Array(b));
  return dictionaryFetched;
}
const toBase64Url = (bytes) => toBase64(bytes).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
const fromBase64Url = (text) => fromBase64(text.replace(/-/g, "+").replace(/_/g, "/"));

// The link's bytes, checked: a version this page knows, a plain name, and at most 1 MB once
// inflated (a link is outside input: it only ever becomes a file's text).
async function readShareLink(fragment) {
  const m = /^#share=([^~]*)~([^~]*)~([A-Za-z0-9_-]*)$/.exec(fragment);
  if (!m) throw new Error("it is not of the form #share=1~NAME~DATA");
  if (m[1] !== shareVersion) throw new Error("it was made by another version of the page (" + m[1] + ")");
  const name = decodeURIComponent(m[2]);
  if (!editable(name) || /^\d+$/.test(name)) throw new Error("\"" + name + "\" is no file name of the learner's folder");
  if (fragment.length > longestLink) throw new Error("it is longer than " + longestLink + " characters");
  const dictionary = await shareDictionary();
  const data = fromBase64Url(m[3]);
  // A stored block of the dictionary, then the data: the dictionary is the inflater's history.
  const stored = new Uint8Array(5 + dictionary.length);
  stored.set([0, dictionary.length & 0xff, dictionary.length >> 8, ~dictionary.length & 0xff, (~dictionary.length >> 8) & 0xff]);
  stored.set(dictionary, 5);
  const stream = new Blob([stored, data]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  const reader = stream.getReader();
  const parts = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    length += value.length;
    if (length > dictionary.length + largestShared) { reader.cancel(); throw new Error("its listing is larger than 1 MB"); }
    parts.push(value);
  }
  const whole = new Uint8Array(length);
  let at = 0;
  for (const part of parts) { whole.set(part, at); at += part.length; }
  return { name, bytes: whole.slice(dictionary.length) };
}

async function makeShareLink(name, bytes) {
  const [dictionary] = await Promise.all([shareDictionary(), new Promise((resolve, reject) => {
    if (window.pako) { resolve(); return; }
    const script = document.createElement("script");
    script.src = "pako_deflate.min.js";
    script.onload = resolve;
    script.onerror = () => reject(new Error("pako_deflate.min.js is missing"));
    document.head.appendChild(script);
  })]);
  const data = window.pako.deflateRaw(bytes, { level: 9, dictionary });
  const url = new URL(location.href);
  url.search = "";
  url.hash = "share=" + shareVersion + "~" + encodeURIComponent(name) + "~" + toBase64Url(data);
  return url.href;
}

// A shared listing's place in the learner's folder: its name, or the first numbered one free
// (MINE-2.PAS, MINE-3.PAS, ...); the file of that name when it holds the same text already.
function placeShared(name, bytes, folderNow) {
  const dot = name.lastIndexOf(".");
  const [stem, ending] = dot > 0 ? [name.slice(0, dot), name.slice(dot)] : [name, ""];
  for (let n = 1; ; ++n) {
    const candidate = n === 1 ? name : stem + "-" + n + ending;
    const there = [...folderNow.keys()].find((k) => k.toLowerCase() === candidate.toLowerCase());
    if (!there) return { name: candidate, isNew: true };
    if (sameBytes(folderNow.get(there).data, bytes)) return { name: there, isNew: false };
  }
}

// At start: a link opened becomes a file of the learner's folder, and the page goes to the
// editor on it. Resolves to true when it goes there (the page starts no program then).
export async function openShareLink() {
  if (!location.hash.startsWith("#share=")) return false;
  let shared;
  try {
    shared = await readShareLink(location.hash);
  } catch (error) {
    tell("The link's listing could not be opened: " + error.message + ".");
    history.replaceState(history.state, "", location.pathname + location.search);
    return false;
  }
  state.storage = state.storage || openStorage();
  let place = null, why = "this browser keeps no files for this page";
  if (state.storage) {
    place = placeShared(shared.name, shared.bytes, storedFolder(ownFolder));
    if (place.isNew) {
      try { writeRecord(recordKey(ownFolder, place.name), shared.bytes); } catch (error) {
        place = null;
        why = "the browser's storage for this page is full (delete a file under \"Your files\" to make room)";
      }
    }
  }
  const url = new URL(location.href);
  url.search = "";
  if (params.has("clock")) url.searchParams.set("clock", params.get("clock"));
  if (!place) {
    // Not kept: the listing opens for this visit all the same, the link staying in the
    // address (a reload opens it again), laid in the folder by layShared.
    if (editing && editWord === shared.name) {
      carried = { shared, why };
      return false;
    }
    url.searchParams.set("edit", shared.name);
    location.replace(url.href);
    return true;
  }
  url.hash = "";
  url.searchParams.set("edit", place.name);
  try {
    if (place.name !== shared.name) sessionStorage.setItem("tutorial-disk:shared", shared.name + "~" + place.name);
  } catch (error) { /* not said, then */ }
  location.replace(url.href);
  return true;
}

// A link's listing the storage could not take, laid in the learner's folder of this visit
// (beside a file of its name there that differs); gives the name it has there, or null.
let carried = null;
export function layShared() {
  if (!carried) return null;
  const { shared, why } = carried;
  const folderNow = new Map(fileNames(ownFolder).map((n) => [n, { data: fileBytes(ownFolder, n) }]));
  const place = placeShared(shared.name, shared.bytes, folderNow);
  if (place.isNew) {
    FS.writeFile(ownFolder + "/" + place.name, shared.bytes);
    takeAsKept(ownFolder, place.name);  // a reload opens the link again
  }
  tell("The link's " + shared.name + (place.name !== shared.name ? " (here " + place.name + ")" : "") +
       " is open until the page is closed, not kept: " + why + ". Download it under \"Your files\" to keep it.");
  return place.name;
}
try {
  const said = sessionStorage.getItem("tutorial-disk:shared");
  if (said && editing) {
    sessionStorage.removeItem("tutorial-disk:shared");
    const [asked, given] = said.split("~");
    if (given === editWord) tell("The link's " + asked + " is opened as " + given + ": your folder has another " + asked + ".");
  }
} catch (error) { /* no session storage */ }

const shareButton = document.getElementById("share");
shareButton.hidden = !editing;
shareButton.addEventListener("click", async () => {
  const bytes = state.editName && fileBytes(ownFolder, state.editName);
  if (!bytes) { tell("Save the listing first (Ctrl-S): the link carries its saved text."); return; }
  try {
    const link = await makeShareLink(state.editName, bytes);
    const field = document.getElementById("share-link");
    field.value = link;
    field.hidden = false;
    field.select();
    state.sharedLink = link;
    if (navigator.clipboard) navigator.clipboard.writeText(link).catch(() => { /* selected for copying */ });
    tell("A link to " + state.editName + " as saved (" + link.length + " characters)" +
         (link.length > 2000 ? ", longer than the 2,000 some places keep whole" : "") + ": it is selected to copy.");
  } catch (error) {
    tell("No link could be made: " + error.message + ".");
  }
  canvas.focus();
});
