"use strict";
// Saving what the tool changed: the list of changed files with a Save
// button each, the note that tells what became of a save, and the question
// before the page is left with a change unsaved. A file counts as saved only
// once its download has started.

/* global folder */
/* exported saving */
const saving = (() => {
  const byId = (id) => document.getElementById(id);
  const section = byId("save-section");
  const changes = byId("changes");
  const saveNote = byId("save-note");
  let shown = "";
  let told = new Set(); // the unsaved changes already told of
  const listSaved = [];

  // Hands the file to the browser's downloads; gives what to tell, and
  // whether the download started. A blob the browser cannot read back would
  // start a download the browser cancels at once, so it is read first.
  async function download(own) {
    let href = null;
    try {
      const blob = new Blob([folder.bytes(own)], { type: "application/octet-stream" });
      await blob.slice(Math.max(0, blob.size - 1)).arrayBuffer();
      href = URL.createObjectURL(blob);
      const link = document.createElement("a");
      link.href = href;
      link.download = own;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(href), 60000);
    } catch (error) {
      if (href !== null) {
        URL.revokeObjectURL(href);
      }
      return {
        started: false,
        text:
          `${own} could not be saved: the browser refused (${error.name}). ` +
          "Nothing was lost: it is still here, try again.",
      };
    }
    folder.markSaved(own);
    return {
      started: true,
      text: `${own} was handed to your browser's downloads: keep it from there.`,
    };
  }

  function render() {
    const changed = folder.changed();
    const key = changed.map((own) => own + (folder.isSaved(own) ? "\0saved" : "")).join("\0\0");
    if (key === shown) {
      return;
    }
    shown = key;
    const note = document.createElement("p");
    if (changed.length === 0) {
      note.textContent = "No file has changed yet.";
      changes.replaceChildren(note);
      return;
    }
    const unsaved = changed.filter((own) => !folder.isSaved(own));
    if (unsaved.length === 0) {
      note.textContent =
        changed.join(", ") +
        (changed.length === 1 ? " has changed and was saved" : " have changed and were saved") +
        ": save again for another copy.";
    } else {
      note.textContent =
        unsaved.length === 1
          ? unsaved[0] + " has changed. Save it under its own name to keep the change:"
          : unsaved.join(", ") + " have changed. Save each under its own name to keep the changes:";
    }
    const list = document.createElement("ul");
    for (const own of changed) {
      const item = document.createElement("li");
      item.appendChild(
        button(own, (text) => {
          saveNote.textContent = text;
          for (const listener of listSaved) {
            listener();
          }
        }),
      );
      if (folder.isSaved(own)) {
        item.append(" saved");
      }
      list.appendChild(item);
    }
    changes.replaceChildren(note, list);
  }

  // A Save button for `own`; `tell` gets what became of each save.
  function button(own, tell) {
    const element = document.createElement("button");
    element.type = "button";
    element.dataset.name = own;
    element.textContent = "Save " + own;
    element.addEventListener("click", async () => {
      const { started, text } = await download(own);
      if (started) {
        // Nothing goes on saying it needs saving.
        saveNote.textContent = "";
      }
      tell(text, started);
      render();
    });
    return element;
  }

  window.addEventListener("beforeunload", (event) => {
    if (folder.anyUnsaved()) {
      event.preventDefault();
      event.returnValue = "";
    }
  });

  return {
    // Offers each changed file; rebuilt only when that list or what was
    // saved changes. `announce`: say so in the one live note, where no other
    // part has told of the change.
    show(announce) {
      render();
      const unsaved = folder.changed().filter((own) => !folder.isSaved(own));
      const fresh = unsaved.filter((own) => !told.has(own));
      told = new Set(unsaved);
      if (announce && fresh.length > 0) {
        saveNote.textContent =
          fresh.join(", ") +
          (fresh.length === 1 ? " has changed" : " have changed") +
          ": keep the change with its Save button.";
      }
    },
    onListSave(listener) {
      listSaved.push(listener);
    },
    button,
    // The save area in the window, below the console.
    bringIntoView() {
      section.scrollIntoView({ block: "nearest" });
    },
  };
})();
