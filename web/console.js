"use strict";
// The tool's console: its transcript, the answer field, what was typed and
// not yet read, and the one account of where the tool is. The tool's output
// and its reads come in here (web/tool-run.js); every other part of
// the page learns where the tool is from the listeners given to onState.
//
// The tool is "working" while it runs, "waiting" while it waits for an
// answer, "menu" while it waits at its menu with nothing typed ahead, and
// "ended" once it has exited. The page learns the menu's line from the tool
// (the line it first waits at) rather than holding a copy of it.

/* exported toolConsole */
const toolConsole = (() => {
  const byId = (id) => document.getElementById(id);
  const transcript = byId("transcript");
  const answer = byId("answer");
  const answerPrompt = byId("answer-prompt");
  const box = byId("console");

  let decoder = null;
  let output = ""; // what the tool printed in this session
  let sinceRead = ""; // what it printed since its last read
  let said = ""; // the line it printed before its question, or before it ended
  let menuLine = null; // the line it waits at when it starts
  let typed = new Uint8Array(0); // sent by the user, not yet read by the tool
  let waiting = null; // the tool's read, while it waits for input
  let state = "ended";
  let following = true; // the transcript is scrolled to its end
  let scrolledTo = 0; // where the console last scrolled itself
  let frameAsked = false; // atNextFrame's work is waiting for the frame
  let focusAsked = false; // a session's start asked for the answer field's focus
  const listeners = [];

  function setState(next) {
    state = next;
    for (const listener of listeners) {
      listener(state);
    }
    // Not while the tool works: it runs on to its next read or its end,
    // which scroll.
    if (following && next !== "working") {
      atNextFrame();
    }
  }

  // The console's end back in view, and the focus a session's start asked
  // for, at the next frame, before it is painted: the page is laid out once
  // then, with all that changed around the console. Done at once, a
  // session's start would lay out the whole page before the tool's first
  // prompt is in it.
  function atNextFrame() {
    if (frameAsked) {
      return;
    }
    frameAsked = true;
    requestAnimationFrame(() => {
      frameAsked = false;
      if (following) {
        toEnd();
      }
      if (focusAsked) {
        focusAsked = false;
        if (state !== "ended" && answerInWindow()) {
          answer.focus({ preventScroll: true });
          keepInView();
        }
      }
    });
  }

  function toEnd() {
    box.scrollTop = box.scrollHeight;
    scrolledTo = box.scrollTop;
    following = true;
  }

  function show(text, className) {
    if (className) {
      const span = document.createElement("span");
      span.className = className;
      span.textContent = text;
      transcript.appendChild(span);
    } else {
      transcript.appendChild(document.createTextNode(text));
    }
  }

  // The last line the tool printed, a line end after it aside: the menu
  // repeated after a wrong answer ends with one.
  function lastLine() {
    const text = output.endsWith("\n") ? output.slice(0, -1) : output;
    return text.slice(text.lastIndexOf("\n") + 1);
  }

  function lastLineOf(text) {
    const trimmed = text.trimEnd();
    return trimmed.slice(trimmed.lastIndexOf("\n") + 1).trim();
  }

  function deliver() {
    if (waiting === null || typed.length === 0) {
      return;
    }
    const give = waiting.give;
    const bytes = typed.slice(0, waiting.room);
    waiting = null;
    typed = typed.slice(bytes.length);
    setState("working");
    give(bytes);
  }

  function consoleOutput(bytes) {
    const text = decoder.decode(bytes, { stream: true });
    output += text;
    sinceRead += text;
    // Not scrolled to the end here: each scroll would lay the page out
    // again for every line. The tool prints only while it runs, and its next
    // read or its end scrolls (setState), as the transcript's growing does
    // before the next frame (keepEnd).
    show(text);
  }

  function consoleInput(room, give) {
    if (menuLine === null) {
      menuLine = lastLine();
    }
    // The question is the last paragraph printed before the read; the line
    // the tool printed before it is its last word on what it was given.
    const paragraphs = sinceRead.split(/\n\s*\n/);
    answerPrompt.textContent = paragraphs.pop().trim();
    said = lastLineOf(paragraphs.join("\n\n"));
    sinceRead = "";
    waiting = { room, give };
    deliver();
    if (waiting !== null) {
      setState(lastLine() === menuLine ? "menu" : "waiting");
      keepInView();
    }
  }

  // Sends one line as a terminal does: echoed, with its line end.
  function sendLine(text) {
    if (state === "ended") {
      return;
    }
    show(text + "\n", "echo");
    toEnd();
    const bytes = new TextEncoder().encode(text + "\n");
    const joined = new Uint8Array(typed.length + bytes.length);
    joined.set(typed);
    joined.set(bytes, typed.length);
    typed = joined;
    deliver();
  }

  // The latest prompt and the answer field in the window, while the person
  // is at the console.
  function keepInView() {
    if (document.activeElement === answer) {
      answer.scrollIntoView({ block: "nearest" });
    }
  }

  // Whether the window shows the answer field as it is, without scrolling.
  function answerInWindow() {
    const rect = answer.getBoundingClientRect();
    return rect.height > 0 && rect.top >= 0 && rect.bottom <= window.innerHeight;
  }

  // Whatever changes the console's box or what it holds (the save area
  // growing beside it, the session's end, the window resized), its end stays
  // in view unless the person scrolled back to read.
  const keepEnd = new ResizeObserver(() => {
    if (following) {
      toEnd();
    }
  });
  keepEnd.observe(box);
  keepEnd.observe(transcript);
  // Only the person scrolls it back: the box shrinking after it scrolled
  // itself to its end leaves it where it was, which is no scroll back.
  window.addEventListener("resize", () => {
    if (following) {
      toEnd();
    }
  });
  box.addEventListener("scroll", () => {
    following =
      box.scrollTop >= scrolledTo - 1 || box.scrollTop + box.clientHeight >= box.scrollHeight - 2;
  });

  answer.addEventListener("keydown", (event) => {
    // Enter while an input method composes a word ends the word, not the line.
    if (event.key !== "Enter" || event.isComposing || event.keyCode === 229) {
      return;
    }
    event.preventDefault();
    const text = answer.value;
    answer.value = "";
    sendLine(text);
  });
  // Pasted lines are sent as if typed one by one; the last, unfinished one
  // stays for editing.
  answer.addEventListener("paste", (event) => {
    const text = event.clipboardData ? event.clipboardData.getData("text/plain") : "";
    if (!/[\r\n]/.test(text) || state === "ended") {
      return;
    }
    event.preventDefault();
    const before = answer.value.slice(0, answer.selectionStart);
    const lines = (before + text).split(/\r\n|\r|\n/);
    answer.value = lines.pop() + answer.value.slice(answer.selectionEnd);
    for (const line of lines) {
      sendLine(line);
    }
  });
  box.addEventListener("click", () => {
    if (state !== "ended" && window.getSelection().isCollapsed) {
      answer.focus();
    }
  });

  return {
    // The standard output and input a run of the tool is given.
    streams: { output: consoleOutput, input: consoleInput },
    begin() {
      decoder = new TextDecoder();
      output = "";
      sinceRead = "";
      said = "";
      menuLine = null;
      typed = new Uint8Array(0);
      waiting = null;
      transcript.replaceChildren();
      answer.hidden = false;
      answer.value = "";
      following = true;
      setState("working");
    },
    end() {
      said = lastLineOf(sinceRead);
      waiting = null;
      answer.hidden = true;
      setState("ended");
      toEnd();
    },
    sendLine,
    state: () => state,
    // The line the tool printed before its latest question, or last before
    // it ended: its own word on how the answers it was given went.
    said: () => said,
    // Whether the person is at the console's answer field.
    answering: () => document.activeElement === answer,
    onState(listener) {
      listeners.push(listener);
    },
    // Gives the answer field the focus; `unlessHidden`: at the next frame,
    // with the console scrolled to its end, and only where the window shows
    // the answer field then, so that nothing scrolls.
    focusAnswer(unlessHidden = false) {
      if (state === "ended") {
        return;
      }
      if (unlessHidden) {
        focusAsked = true;
        atNextFrame();
        return;
      }
      answer.focus();
      keepInView();
    },
  };
})();
