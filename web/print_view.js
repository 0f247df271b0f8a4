// The print-out in a print view of its own: a pop-up window holding the
// lines in a monospace font, whose printing is asked for. True once asked;
// else why it cannot be, worded by `reasons` (the page's language).
export function printView(text, reasons) {
  let view = null;
  try {
    view = window.open("", "_blank", "popup,width=720,height=560");
  } catch (e) {
    return reasons.cannotOpen(e);
  }
  if (!view) return reasons.blocked;
  try {
    const doc = view.document;
    doc.title = "Visamestari";
    const pre = doc.createElement("pre");
    pre.id = "print-out";
    pre.style.font = "12pt monospace";
    pre.textContent = text;
    doc.body.appendChild(pre);
    if (typeof view.print !== "function") {
      view.close();
      return reasons.noPrint;
    }
    view.focus();
    // The print view asks for the dialog on its own turn, so the game's page
    // is not held while the dialog is open.
    view.setTimeout(() => view.print(), 0);
    return true;
  } catch (e) {
    view.close();
    return reasons.failed(e);
  }
}
