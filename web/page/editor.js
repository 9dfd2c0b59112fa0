// The editor's control: a listing's number or a file name opens the editor on it, at
// index.html?edit=..., names taken in any case.
import { addressWith, editWord, editable, editing, ownFolder, state, tell } from "./common.js";
import { fileNames } from "./files.js";
import { diskNameOf } from "./your-files.js";

const editWordField = document.getElementById("edit-word");
document.getElementById("edit-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const word = editWordField.value.trim();
  if (!editable(word)) {
    tell("\"" + word + "\" is no listing to edit: give a number from 1 to 25 or a file name such as MINE.PAS (letters, digits, _ . -).");
    return;
  }
  location.href = addressWith({ edit: word });
});
if (editing) {
  editWordField.value = editWord;
  const back = document.getElementById("to-menu");
  back.href = addressWith({ edit: null });
  back.hidden = false;
  document.title = "The tutorial disk: editing " + editWord;
}

// The word of ?edit= as the editor takes it, names in any case: a file of the learner's
// folder by its own spelling; a disk's listing EXAMnn.PAS as its number (the editor copies
// it in); another file of the disk's (a data file) copied into the learner's folder first. A
// name without an ending is the listing of that name when there is one (EXAM05, MINE).
export function editedName(word) {
  if (/^\d+$/.test(word)) return word;
  const ownNamed = (name) => fileNames(ownFolder).find((n) => n.toLowerCase() === name.toLowerCase());
  if (!word.includes(".") && !ownNamed(word) && (ownNamed(word + ".PAS") || diskNameOf(word + ".PAS"))) word += ".PAS";
  const own = ownNamed(word);
  if (own) return own;
  const disk = diskNameOf(word);
  if (!disk) return word;
  const listing = /^EXAM(\d\d)\.PAS$/i.exec(disk);
  if (listing && +listing[1] >= 1 && +listing[1] <= 25) return listing[1];
  FS.writeFile(ownFolder + "/" + disk, state.seeds.get(disk));
  return disk;
}
