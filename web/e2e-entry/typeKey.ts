// Types text into a focused field the way a key does: through the web view's
// own editing, which fires the input event the page listens to. Setting the
// field's value from script instead makes the web view lay the field out
// again at its next frame, 10 to 50 ms a frame that no key costs.

export interface Keystroke {
  /** ms in the page's input listeners (React's among them). */
  script: number;
  /** ms of the whole keystroke: the web view's editing and the listeners. */
  keystroke: number;
}

let listenersFrom = 0;
let listenersTo = 0;
let listening = false;

// Outermost listeners: the first to hear the event and the last.
function listen() {
  if (listening) return;
  listening = true;
  window.addEventListener("input", () => (listenersFrom = performance.now()), { capture: true });
  window.addEventListener("input", () => (listenersTo = performance.now()));
}

/** Types `text` at the end of `field`, which is focused first. */
export function typeKey(field: HTMLInputElement | HTMLTextAreaElement, text: string): Keystroke {
  listen();
  if (document.activeElement !== field) field.focus();
  const end = field.value.length;
  field.setSelectionRange(end, end);
  listenersFrom = listenersTo = 0;
  const t0 = performance.now();
  if (!document.execCommand("insertText", false, text)) throw new Error("the field took no text");
  const keystroke = performance.now() - t0;
  return { script: listenersTo - listenersFrom, keystroke };
}
