"use strict";
// The guided copy: a slot for the PC file and one for the Mac file, the two
// choices, and Copy, which types one line into the console at the tool's
// menu: the menu's answer for the direction, the two files' names in the
// tool's folder and the answer for the kind of map data. It knows where the
// tool is only from the console, and the files only from the folder.

/* global fileFacts, folder, saving, toolConsole */
/* exported guidedCopy */
const guidedCopy = (() => {
  // The tool's answers for the choices: the menu's for the direction, the
  // map data question's for the kind of map data.
  const MENU_ANSWER = { "pc-to-mac": "1", "mac-to-pc": "2" };
  const VARIANT_ANSWER = { original: "1", ostrel: "2" };

  const byId = (id) => document.getElementById(id);
  const copyButton = byId("copy");
  const copyWhy = byId("copy-why");
  const result = byId("guided-result");
  const slots = {};
  for (const name of ["pc", "mac"]) {
    slots[name] = {
      input: byId(`${name}-input`),
      box: byId(`${name}-slot`),
      shows: byId(`${name}-slot-file`),
      note: byId(`${name}-slot-note`),
      own: null,
    };
  }

  // The copy under way, from the click until the tool waits again: its
  // destination and how often the tool had written it.
  let underWay = null;
  // The last copy made: its destination, where the tool was after it, what
  // it said, whether it wrote the file, and which file of that name it
  // wrote (one added later replaces it).
  let told = null;
  let drawn = ""; // what the result shows

  function chosen(name) {
    const input = document.querySelector(`input[name="${name}"]:checked`);
    return input ? input.value : null;
  }

  // Why Copy does not work now, or "" where it does.
  function whyNot() {
    const state = toolConsole.state();
    if (state === "ended") {
      return "The session has ended: start again below the console.";
    }
    if (underWay !== null || state === "working") {
      return "The tool is working.";
    }
    if (state !== "menu") {
      return (
        "The tool is in the middle of a dialogue typed at the console: finish it there, " +
        "and Copy works again once the tool is back at its menu."
      );
    }
    if (!folder.has(slots.pc.own) || !folder.has(slots.mac.own)) {
      return "Choose the PC file and the Mac file first.";
    }
    if (slots.pc.own === slots.mac.own) {
      return (
        `The PC file and the Mac file are the same file, ${slots.pc.own}: ` +
        "choose the other file in one of the slots."
      );
    }
    if (!chosen("direction") || !chosen("variant")) {
      return "Choose the direction and the PC file's map data first.";
    }
    return "";
  }

  function update() {
    const why = whyNot();
    if (copyWhy.textContent !== why) {
      copyWhy.textContent = why;
    }
    copyButton.setAttribute("aria-disabled", why === "" ? "false" : "true");
  }

  // Each slot's file and its size as the tool left it.
  function drawSlots() {
    for (const slot of Object.values(slots)) {
      if (!folder.has(slot.own)) {
        continue;
      }
      const size = document.createElement("span");
      size.className = "size";
      size.textContent = fileFacts.sizeText(folder.size(slot.own)) + " bytes";
      slot.shows.replaceChildren(folder.label(slot.own) + ", ", size);
    }
  }

  function copy(event) {
    // The second click of a double click, or any click before the tool is
    // back at its menu, copies nothing more.
    if (event.detail > 1 || whyNot() !== "") {
      update();
      return;
    }
    const direction = chosen("direction");
    const destination = direction === "pc-to-mac" ? slots.mac.own : slots.pc.own;
    underWay = { destination, writes: folder.writes(destination) };
    told = null;
    drawResult();
    update();
    toolConsole.sendLine(
      [
        MENU_ANSWER[direction],
        folder.folderName(slots.pc.own),
        folder.folderName(slots.mac.own),
        VARIANT_ANSWER[chosen("variant")],
      ].join(" "),
    );
  }

  // Notes what the copy did, once the tool waits again; whether it did.
  function finish(state) {
    if (underWay === null || state === "working") {
      return false;
    }
    const { destination, writes } = underWay;
    underWay = null;
    const wrote = folder.has(destination) && folder.writes(destination) > writes;
    const added = folder.has(destination) ? folder.additions(destination) : 0;
    told = { destination, state, said: toolConsole.said(), wrote, added };
    drawResult();
    if (document.activeElement === copyButton) {
      result.scrollIntoView({ block: "nearest" });
    }
    return true;
  }

  // What became of the last copy, from the destination as the folder holds
  // it now, with what the tool said of it in its own words.
  function drawResult() {
    const lines = [];
    const line = (text) => {
      const element = document.createElement("p");
      element.textContent = text;
      lines.push(element);
    };
    if (told !== null) {
      const { destination, state, said, wrote, added } = told;
      const shown = folder.has(destination) ? folder.label(destination) : destination;
      // One added since under the same name replaced the file the copy wrote.
      const replaced = !folder.has(destination) || folder.additions(destination) !== added;
      if (state !== "menu") {
        line(
          state === "ended"
            ? "The session ended: see the console."
            : "The tool is waiting for an answer: see the console.",
        );
      } else if (!wrote) {
        // The tool's own words say why.
        line(
          said === "" ? "The copy changed nothing." : "The copy changed nothing. The tool said:",
        );
        if (said !== "") {
          const quote = document.createElement("blockquote");
          quote.textContent = said;
          lines.push(quote);
        }
      } else if (replaced) {
        line(
          `Copied into ${shown}, but ${shown} was replaced since by the file you added: the copy's change went with it.`,
        );
      } else if (!folder.changed().includes(destination)) {
        line(
          `Copied: ${shown} holds the bytes it had when you added it, so there is nothing to save.`,
        );
      } else if (!folder.isSaved(destination)) {
        line(`Copied: ${shown} has changed. Save it to keep the change.`);
        lines.push(saving.button(destination, result));
      } else {
        line(`Copied: ${shown} has changed.`);
      }
      const saved = wrote && !replaced ? saving.outcome(destination) : "";
      if (saved !== "") {
        line(saved);
      }
    }
    const key = lines.map((element) => element.tagName + element.textContent).join("\0");
    if (key !== drawn) {
      drawn = key;
      result.replaceChildren(...lines);
    }
  }

  function draw() {
    drawSlots();
    drawResult();
    update();
  }

  copyButton.addEventListener("click", copy);
  for (const input of document.querySelectorAll('input[type="radio"]')) {
    input.addEventListener("change", update);
  }

  return {
    // Where the tool is now; whether the page told of a copy's result.
    toolState(state) {
      const finished = finish(state);
      draw();
      return finished;
    },
    // Draws the slots, the result and Copy's reason from the folder as it is.
    draw,
    // The files given to slot `name` ("pc" or "mac"), once the folder has
    // them, with what stopped each ("" where nothing did). A slot holds
    // one file: given several, it keeps what it held.
    given(name, entries, results) {
      const slot = slots[name];
      const problems = results.filter((text) => text !== "" && text !== "kept");
      const added = entries.filter((entry, i) => results[i] === "");
      let note = problems.join(" ");
      if (entries.length > 1) {
        note =
          `This slot takes one file: the ${entries.length} files given to it went into the ` +
          "tool's folder, and the slot " +
          (folder.has(slot.own) ? `keeps ${slot.own}.` : "stays empty.") +
          (note ? " " + note : "");
      } else if (added.length === 1) {
        slot.own = added[0].file.name;
      } else if (results[0] === "kept") {
        note = `${entries[0].file.name} was not added: the tool's folder keeps the file it had.`;
      }
      slot.note.textContent = note;
      if (note !== "") {
        slot.note.scrollIntoView({ block: "nearest" });
      }
      draw();
    },
    // Where a drop landed: the name of its slot, or null.
    slotAt(target) {
      for (const [name, slot] of Object.entries(slots)) {
        if (slot.box.contains(target)) {
          return name;
        }
      }
      return null;
    },
    inputs: () => Object.entries(slots).map(([name, slot]) => [name, slot.input]),
    boxes: () => Object.values(slots).map((slot) => slot.box),
  };
})();
