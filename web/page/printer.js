// The printed pages: the panel that holds what the printer was sent, saved as a text file or
// torn off; the printer switched off is not ready.
import { state } from "./common.js";
import { canvas } from "./screen.js";

export const printerNotReady = 152;

document.getElementById("save-pages").addEventListener("click", () => {
  const blob = new Blob([state.paper], { type: "text/plain;charset=utf-8" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "printed-pages.txt";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  canvas.focus();
});
document.getElementById("tear-off").addEventListener("click", () => {
  state.paper = "";
  document.getElementById("paper").textContent = "";
  canvas.focus();
});
document.getElementById("printer-on").addEventListener("change", () => canvas.focus());
