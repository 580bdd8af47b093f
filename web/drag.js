// Dragging files onto the page: one drag state for the whole page, with the
// sign at the top and the slot the files would go to marked. Each drop ends
// it, on a slot too, and so does a drag that leaves the window; listeners
// given to onDrop get the files and the element they were dropped on.

const body = document.body;
const sign = document.getElementById("drop-sign");
let depth = 0; // how many elements the drag is inside
let marked = null; // the element marked as where the files would go
let boxes = [];
const listeners = [];

function mark(target) {
  const box = boxes.find((element) => element.contains(target)) || null;
  if (box !== marked) {
    if (marked) {
      marked.classList.remove("over");
    }
    if (box) {
      box.classList.add("over");
    }
    marked = box;
  }
}

function end() {
  depth = 0;
  mark(null);
  body.classList.remove("dragging");
  sign.hidden = true;
}

// The files of a drop, each with whether it is a folder: only a drop's
// entries tell, and only during the drop event itself.
function dropped(transfer) {
  const items = Array.from(transfer.items || []).filter((item) => item.kind === "file");
  if (items.length === transfer.files.length) {
    return items.map((item) => {
      const entry = item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
      return { file: item.getAsFile(), isFolder: entry !== null && entry.isDirectory };
    });
  }
  return Array.from(transfer.files, (file) => ({ file, isFolder: false }));
}

document.addEventListener("dragenter", (event) => {
  depth++;
  body.classList.add("dragging");
  sign.hidden = false;
  mark(event.target);
});
document.addEventListener("dragleave", (event) => {
  depth = Math.max(0, depth - 1);
  const outside =
    event.relatedTarget === null &&
    (event.clientX <= 0 ||
      event.clientY <= 0 ||
      event.clientX >= window.innerWidth ||
      event.clientY >= window.innerHeight);
  if (depth === 0 || outside) {
    end();
  }
});
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = "copy";
});
document.addEventListener("dragend", end);
document.addEventListener("drop", (event) => {
  event.preventDefault();
  const entries = dropped(event.dataTransfer);
  end();
  for (const listener of listeners) {
    listener(entries, event.target);
  }
});

// The elements marked while files are dragged over them.
export function markable(elements) {
  boxes = elements;
}

export function onDrop(listener) {
  listeners.push(listener);
}
