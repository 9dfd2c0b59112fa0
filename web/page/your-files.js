// Your files: the learner's folder listed; each file opened, downloaded, deleted, or put back as
// the disk's original (the learner's kept as a numbered copy); a file uploaded, up to 1 MB.
import { addressWith, editable, editing, ownFolder, state, tell } from "./common.js";
import { fileBytes, fileNames, fileSize, freeName, keepFiles, retryRefused, sameBytes, setFile } from "./files.js";

const largestUpload = 1 << 20;
export const diskNameOf = (name) => [...state.seeds.keys()].find((n) => n.toLowerCase() === name.toLowerCase()) || null;

// The originals of the learner's files: the disk's file of that name, or, for an exercise's
// copy (NN-K.PAS), the course's starting file, once the course is read (it tells through
// here: has(name), and bytes(name), asked only when the learner takes it).
let courseOriginals = { has: () => false, bytes: () => null };
export function knowCourseOriginals(originals) {
  courseOriginals = originals;
  const list = document.getElementById("your-files-list");
  if (list) delete list.dataset.shown;
  showYourFiles();
}
const hasOriginal = (name) => diskNameOf(name) !== null || courseOriginals.has(name);
function originalBytes(name) {
  const disk = diskNameOf(name);
  return disk ? state.seeds.get(disk) : courseOriginals.bytes(name);
}

export function showYourFiles() {
  const list = document.getElementById("your-files-list");
  if (!state.started || !list) return;
  const names = fileNames(ownFolder).sort();
  const shown = names.map((n) => n + ":" + fileSize(ownFolder, n)).join("/");
  if (list.dataset.shown === shown) return;
  list.dataset.shown = shown;
  list.textContent = "";
  if (!names.length) {
    const empty = document.createElement("li");
    empty.textContent = "None yet: open a listing in the editor, or upload a file.";
    list.appendChild(empty);
  }
  for (const name of names) {
    const item = document.createElement("li");
    item.dataset.name = name;
    const open = document.createElement("a");
    open.href = addressWith({ edit: name });
    open.textContent = name;
    open.className = "file-open";
    item.append(open, " (" + fileSize(ownFolder, name) + " bytes) ");
    const button = (label, action, title) => {
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = label;
      b.className = "file-" + action.name;
      b.title = title + " " + name;
      b.addEventListener("click", () => action(name));
      item.append(b, " ");
    };
    button("Download", downloadFile, "download");
    button("Delete", deleteFile, "delete");
    if (hasOriginal(name)) button("Original", originalFile, diskNameOf(name) ? "the disk's original of" : "the starting file of");
    list.appendChild(item);
  }
}

function downloadFile(name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([fileBytes(ownFolder, name)], { type: "application/octet-stream" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

function deleteFile(name) {
  if (!confirm("Delete " + name + " from your folder? It cannot be had back.")) return;
  setFile(ownFolder, name, null);
  if (state.rescueName === name) state.rescueName = null;
  keepFiles();
  retryRefused();
  tell(name + " is deleted from your folder.");
}

// The original (the disk's, or an exercise's starting file) in place of the learner's file;
// the learner's kept as NAME.old, ...
function originalFile(name) {
  const original = originalBytes(name);
  const what = diskNameOf(name) ? "the disk's original" : "the exercise's starting file";
  if (!original) { tell("The original of " + name + " cannot be had: the course lacks its starting file."); return; }
  if (sameBytes(fileBytes(ownFolder, name), original)) { tell(name + " is " + what + " already."); return; }
  const aside = freeName(ownFolder, name + ".old");
  if (!confirm("Put " + what + " of " + name + " in your folder? Yours is kept as " + aside + ".")) return;
  FS.rename(ownFolder + "/" + name, ownFolder + "/" + aside);
  FS.writeFile(ownFolder + "/" + name, original);
  keepFiles();
  tell("Your " + name + " is " + what + " again; yours is kept as " + aside + ".");
  // The editor open on it opens it again (its unsaved text, if any, is kept as a rescue copy).
  if (editing && state.editName === name) location.href = addressWith({ edit: name });
}

document.getElementById("upload").addEventListener("change", (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (!file || !state.started) return;
  if (!editable(file.name) || /^\d+$/.test(file.name)) {
    tell("\"" + file.name + "\" cannot be a file of your folder: its name must be letters, digits, _ . - (such as MINE.PAS).");
    return;
  }
  if (file.size > largestUpload) {
    tell(file.name + " is not taken: it has " + file.size + " bytes, and a file of your folder may have up to 1 MB (" + largestUpload + " bytes).");
    return;
  }
  const there = fileNames(ownFolder).find((n) => n.toLowerCase() === file.name.toLowerCase());
  if (there && !confirm("Your folder has " + there + " already. Write the uploaded " + file.name + " over it?")) return;
  file.arrayBuffer().then((data) => {
    if (there) setFile(ownFolder, there, null);
    FS.writeFile(ownFolder + "/" + file.name, new Uint8Array(data));
    keepFiles();
    if (state.storage && !state.refused.has(ownFolder + "/" + file.name)) {
      // The editor open on it opens it again (its unsaved text, if any, kept as a rescue
      // copy); an upload not kept would be lost on the way, so the editor is left as it is.
      if (editing && state.editName && state.editName.toLowerCase() === file.name.toLowerCase()) {
        location.href = addressWith({ edit: file.name });
        return;
      }
      tell(file.name + " is in your folder (" + data.byteLength + " bytes): open it with the box below.");
    } else
      tell(file.name + " is in your folder until the page is closed, not kept: " + (state.storage
        ? "the browser's storage for this page is full (delete a file to make room, and it is kept)."
        : "this browser keeps no files for this page."));
  });
});
