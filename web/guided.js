"use strict";
// The guided copy: a slot for the PC file and one for the Mac file, the two
// choices, and Copy, which types one line into the console at the tool's
// menu: the menu's answer for the direction, the two files' names in the
// tool's folder and the answer for the kind of map data. It knows where the
// tool is only from the console, and the files only from the folder.

/* global fileFacts, folder, mapDataToolWasm, saving, toolConsole */
// Its words are messages as the folder has them (folder.textOf): the
// page's words as text, each file name as `{ name }`, shown isolated.
/* exported guidedCopy */
const guidedCopy = (() => {
  // The tool's answers for the choices: the menu's for the direction, the
  // map data question's for the kind of map data.
  const MENU_ANSWER = { "pc-to-mac": "1", "mac-to-pc": "2" };
  const VARIANT_ANSWER = { original: "1", ostrel: "2" };

  const byId = (id) => document.getElementById(id);
  const copyButton = byId("copy");
  const copyWhy = byId("copy-why");
  const copyFacts = byId("copy-facts");
  const resultBox = byId("guided-result");
  const slots = {};
  for (const name of ["pc", "mac"]) {
    slots[name] = {
      input: byId(`${name}-input`),
      box: byId(`${name}-slot`),
      shows: byId(`${name}-slot-file`),
      note: byId(`${name}-slot-note`),
      empty: byId(`${name}-slot-file`).textContent,
      own: null,
      reading: null, // the file given to it while it is read
    };
  }
  const VARIANT_NAMES = { original: "original", ostrel: "Ostrel" };

  // The slots' notes, which were about the files before now.
  function clearNotes() {
    for (const slot of Object.values(slots)) {
      slot.note.textContent = "";
    }
  }

  // Where the map table lies in each file, as the tool's own WebAssembly
  // gives it (web/page-layout.cpp), from an instance of its own in which the
  // tool never runs; made when it is first needed. Its C library sets
  // itself up before each export, looking for the folders it was given: it
  // has none, every call answered as one on no open file (WASI's EBADF).
  let layout = null;
  function tableLayout() {
    if (layout === null) {
      const EBADF = 8;
      const imports = {};
      for (const { module, name } of WebAssembly.Module.imports(mapDataToolWasm)) {
        imports[module] = imports[module] || {};
        imports[module][name] = () => EBADF;
      }
      const read = new WebAssembly.Instance(mapDataToolWasm, imports).exports;
      const recordBytes = read.layout_record_bytes();
      layout = {
        count: read.layout_record_count(),
        recordBytes,
        pc: (variant) => ({
          start: read.layout_pc_table_start(Number(VARIANT_ANSWER[variant])),
          stride: read.layout_pc_slot_bytes(),
          bytes: read.layout_pc_table_bytes(),
        }),
        mac: () => ({
          start: read.layout_mac_table_start(),
          stride: recordBytes,
          bytes: read.layout_mac_table_bytes(),
        }),
      };
    }
    return layout;
  }

  // The table of slot `name`'s file ("pc" or "mac") for the kind of map data.
  const tableOf = (name, variant) => tableLayout()[name](variant);

  // How many records differ between the table `one` in the bytes `a` and
  // the table `other` in `b`; a record cut short by a file's end differs.
  function recordsDiffering(a, one, b, other) {
    const { count, recordBytes } = tableLayout();
    let differing = 0;
    for (let i = 0; i < count; i++) {
      const x = one.start + one.stride * i;
      const y = other.start + other.stride * i;
      let same = x + recordBytes <= a.length && y + recordBytes <= b.length;
      for (let k = 0; same && k < recordBytes; k++) {
        same = a[x + k] === b[y + k];
      }
      if (!same) {
        differing++;
      }
    }
    return differing;
  }

  // The copy under way, from the click until the tool waits again: its
  // destination, how often the tool had written it, and its bytes then.
  let underWay = null;
  // The last copy made: its destination, where the tool was after it, what
  // it said, whether it wrote the file, which file of that name it wrote
  // (one added later replaces it), and the bytes it left.
  let told = null;
  let drawn = ""; // what the result shows

  function chosen(name) {
    const input = document.querySelector(`input[name="${name}"]:checked`);
    return input ? input.value : null;
  }

  // The file given to `slot`, or one of the same name as its own, still
  // being read (`reading`: the folder's names being read), or null.
  function readInto(slot, reading) {
    if (slot.reading !== null) {
      return slot.reading;
    }
    return slot.own !== null && reading.includes(slot.own) ? slot.own : null;
  }

  // A slot's file still being read: its name, or null. The slot shows it
  // only once it is in.
  function beingRead() {
    const reading = folder.reading();
    for (const slot of Object.values(slots)) {
      const read = readInto(slot, reading);
      if (read !== null) {
        return read;
      }
    }
    return null;
  }

  // The slot the copy goes into, for the direction chosen.
  const destinationSlot = (direction) => (direction === "pc-to-mac" ? "mac" : "pc");

  // What the destination lacks, in words, where it is shorter than the end
  // of the table it would receive, or null.
  function shortOf(direction, variant) {
    const name = destinationSlot(direction);
    const own = slots[name].own;
    const table = tableOf(name, variant);
    const end = table.start + table.bytes;
    const size = folder.size(own);
    if (size >= end) {
      return null;
    }
    const tableName =
      name === "pc" ? `the PC table of the ${VARIANT_NAMES[variant]} map data` : "the Mac table";
    return [
      ...folder.labelled(own),
      ` has ${fileFacts.sizeText(size)} bytes, and ${tableName} ends at ` +
        `byte ${fileFacts.sizeText(end)}: the copy would extend it to ${fileFacts.sizeText(end)} ` +
        `bytes. Is it the ${name === "pc" ? "PC" : "Mac"} file?`,
    ];
  }

  // What Copy would find, told beside it while both slots hold a file of
  // their own and the kind of map data is chosen: a destination too short
  // for its table, or how far the two tables are in step.
  function facts() {
    const direction = chosen("direction");
    const variant = chosen("variant");
    const { pc, mac } = slots;
    if (!variant || !folder.has(pc.own) || !folder.has(mac.own) || pc.own === mac.own) {
      return [];
    }
    const short = direction ? shortOf(direction, variant) : null;
    if (short !== null) {
      return [...short, " Copy asks before it goes on."];
    }
    const pcTable = tableOf("pc", variant);
    const macTable = tableOf("mac", variant);
    if (
      folder.size(pc.own) < pcTable.start + pcTable.bytes ||
      folder.size(mac.own) < macTable.start + macTable.bytes
    ) {
      return [];
    }
    const differing = recordsDiffering(
      folder.bytes(pc.own),
      pcTable,
      folder.bytes(mac.own),
      macTable,
    );
    const count = tableLayout().count;
    const kind = `With the ${VARIANT_NAMES[variant]} map data`;
    return [
      differing === 0
        ? `${kind}, the two files are in step: all ${count} map records are the same.`
        : `${kind}, ${differing} of the ${count} map records differ between the two files.`,
    ];
  }

  // Why Copy does not work now, or nothing where it does.
  function whyNot() {
    const state = toolConsole.state();
    if (state === "ended") {
      return ["The session has ended: start again below the console."];
    }
    if (underWay !== null || state === "working") {
      return ["The tool is working."];
    }
    const read = beingRead();
    if (read !== null) {
      return [{ name: read }, " is still being read: Copy works once it is in its slot."];
    }
    if (state !== "menu") {
      return [
        "The tool is in the middle of a dialogue typed at the console: finish it there, " +
          "and Copy works again once the tool is back at its menu.",
      ];
    }
    if (!folder.has(slots.pc.own) || !folder.has(slots.mac.own)) {
      return ["Choose the PC file and the Mac file first."];
    }
    if (slots.pc.own === slots.mac.own) {
      return [
        "The PC file and the Mac file are the same file, ",
        { name: slots.pc.own },
        ": choose the other file in one of the slots.",
      ];
    }
    if (!chosen("direction") || !chosen("variant")) {
      return ["Choose the direction and the PC file's map data first."];
    }
    return [];
  }

  // Shows the message `parts` in `element`, where its words changed.
  function show(element, parts) {
    if (element.textContent !== folder.textOf(parts)) {
      element.replaceChildren(...folder.shown(parts));
    }
  }

  function update() {
    const why = whyNot();
    show(copyWhy, why);
    show(copyFacts, beingRead() === null ? facts() : []);
    copyButton.setAttribute("aria-disabled", why.length === 0 ? "false" : "true");
  }

  // Each slot's file and its size as the tool left it, or the file being
  // read into it.
  function drawSlots() {
    const reading = folder.reading();
    for (const slot of Object.values(slots)) {
      const read = readInto(slot, reading);
      let shown = [slot.empty];
      if (read !== null) {
        shown = folder.shown([{ name: read }, " is being read…"]);
      } else if (folder.has(slot.own)) {
        const size = document.createElement("span");
        size.className = "size";
        size.textContent = fileFacts.sizeText(folder.size(slot.own)) + " bytes";
        shown = [...folder.shown(folder.labelled(slot.own)), ", ", size];
      }
      const key = shown.map((part) => part.textContent || part).join("");
      if (slot.shows.textContent !== key) {
        slot.shows.replaceChildren(...shown);
      }
    }
  }

  function copy(event) {
    // The second click of a double click, or any click before the tool is
    // back at its menu, copies nothing more.
    if (event.detail > 1 || whyNot().length > 0) {
      update();
      return;
    }
    const direction = chosen("direction");
    const variant = chosen("variant");
    const short = shortOf(direction, variant);
    // A browser may go on with the page's other work while it asks.
    if (
      short !== null &&
      (!window.confirm(`${folder.asked(short)} Copy into it all the same?`) || whyNot().length > 0)
    ) {
      update();
      return;
    }
    const destination = slots[destinationSlot(direction)].own;
    const table = tableOf(destinationSlot(direction), variant);
    underWay = {
      destination,
      table,
      writes: folder.writes(destination),
      version: folder.version(destination),
      // The bytes before the copy, to tell which records it changed: the
      // tool's writes go into a copy of them.
      before: folder.bytes(destination),
    };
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
    const { destination, table, writes, version, before } = underWay;
    underWay = null;
    const wrote = folder.writes(destination) > writes;
    const result = folder.bytes(destination);
    told = {
      destination,
      state,
      said: toolConsole.said(),
      wrote,
      added: folder.additions(destination),
      // The bytes the copy left, and whether they are those it found.
      result,
      version: folder.version(destination),
      changed: folder.version(destination) !== version && !fileFacts.sameBytes(before, result),
      records: wrote ? recordsDiffering(before, table, result, table) : 0,
      holds: null, // whether the file holds them, as last compared: { version, value }
    };
    drawResult();
    // Its words and a Save in view once the page is laid out with them,
    // unless the person went on at the console.
    requestAnimationFrame(() => {
      if (!toolConsole.answering()) {
        resultBox.scrollIntoView({ block: "nearest" });
        const save = resultBox.querySelector("button");
        if (save) {
          save.scrollIntoView({ block: "nearest" });
        }
      }
    });
    return true;
  }

  // Whether the destination of the last copy holds the bytes it left, as
  // compared once for each version of it.
  function holdsResult() {
    const version = folder.version(told.destination);
    if (told.holds === null || told.holds.version !== version) {
      const value =
        version === told.version ||
        fileFacts.sameBytes(folder.bytes(told.destination), told.result);
      told.holds = { version, value };
    }
    return told.holds.value;
  }

  // What became of the last copy, from the destination as the folder holds
  // it now, with what the tool said of it in its own words.
  function drawResult() {
    const lines = [];
    const line = (...parts) => {
      const element = document.createElement("p");
      element.append(...folder.shown(parts));
      lines.push(element);
    };
    if (told !== null) {
      const { destination, state, said, wrote, added, changed, records } = told;
      const shown = folder.labelled(destination);
      // One added since under the same name replaced the file the copy
      // wrote, unless it holds the very bytes the copy left.
      const replaced = folder.additions(destination) !== added;
      const holds = !replaced || holdsResult();
      const count = tableLayout().count;
      const what =
        records > 0
          ? [`Copied: ${records} of the ${count} map records in `, ...shown, " changed."]
          : changed
            ? [
                `Copied: none of the ${count} map records in `,
                ...shown,
                " changed, the two files were already in step, but the spare bytes after its " +
                  "records were set to zero.",
              ]
            : [
                `Copied: the two files were already in step, so none of the ${count} map ` +
                  "records in ",
                ...shown,
                " changed.",
              ];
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
      } else if (!holds) {
        if (changed) {
          line(
            "Copied into ",
            ...shown,
            ", but ",
            ...shown,
            " was replaced since by the file you added: the copy's change went with it.",
          );
        } else {
          line(...what, " ", ...shown, " was replaced since by the file you added.");
        }
      } else {
        line(...what);
        if (replaced) {
          line("The ", ...shown, " you added since holds what the copy left.");
        }
        if (!folder.changed().includes(destination)) {
          line(...shown, " holds the bytes it had when you added it, so there is nothing to save.");
        } else if (!folder.isSaved(destination)) {
          line(...shown, " has changed. Save it to keep the change.");
          lines.push(saving.button(destination, resultBox));
        }
      }
      const saved = wrote && holds ? saving.outcome(destination) : [];
      if (saved.length > 0) {
        line(...saved);
      }
    }
    const key = lines.map((element) => element.tagName + element.textContent).join("\0");
    if (key !== drawn) {
      drawn = key;
      resultBox.replaceChildren(...lines);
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
      slot.reading = null;
      const problems = results.filter((result) => result !== "" && result !== "kept");
      const added = entries.filter((entry, i) => results[i] === "");
      let note = problems.flatMap((problem, i) => (i === 0 ? problem : [" ", ...problem]));
      if (entries.length > 1) {
        note = [
          `This slot takes one file: the ${entries.length} files given to it went into the ` +
            "tool's folder, and the slot ",
          ...(folder.has(slot.own)
            ? ["keeps ", ...folder.labelled(slot.own), "."]
            : ["stays empty."]),
          ...(note.length > 0 ? [" ", ...note] : []),
        ];
      } else if (added.length === 1) {
        slot.own = added[0].file.name;
      } else if (results[0] === "kept") {
        note = [
          { name: entries[0].file.name },
          " was not added: the tool's folder keeps the file it had.",
        ];
      }
      slot.note.replaceChildren(...folder.shown(note));
      if (note.length > 0) {
        slot.note.scrollIntoView({ block: "nearest" });
      }
      draw();
    },
    // Files coming into the folder, given to slot `name` or to none (null):
    // the slots' notes were about files before these; a slot given one file
    // shows it as being read until the folder has it.
    adding(name, entries) {
      clearNotes();
      if (name !== null && entries.length === 1) {
        slots[name].reading = entries[0].file.name;
      }
      draw();
    },
    // A session starts: the slots' notes were about the last one.
    newSession: clearNotes,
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
