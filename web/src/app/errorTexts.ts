// The last few error texts the interface has shown, kept in memory for the
// problem report. The recorder looks only at the nodes that changed.

export interface RecordedError {
  at: number;
  text: string;
}

export const problemTextLimit = 300;
export const errorTextSelector = '.err, .sea-err, [role="alert"]';
const kept = 5;

let recentErrors: RecordedError[] = [];

// Every run of white space (the Unicode spaces included) becomes one space.
function collapse(text: string): string {
  return text.replace(/\s+/gu, " ").trim().slice(0, problemTextLimit);
}

export function recordErrorText(text: string, at: number = Date.now()): void {
  const clean = collapse(text);
  if (!clean || recentErrors.at(-1)?.text === clean) return;
  recentErrors = [...recentErrors, { at, text: clean }].slice(-kept);
}

export function recentErrorTexts(): RecordedError[] {
  return recentErrors.map((e) => ({ ...e }));
}

export function clearErrorTextsForTest(): void {
  recentErrors = [];
}

function examine(el: Element | null, selector: string): void {
  if (!el) return;
  if (el.matches(selector)) return recordErrorText(el.textContent ?? "");
  const above = el.parentElement?.closest(selector);
  if (above) return recordErrorText(above.textContent ?? "");
  for (const hit of el.querySelectorAll(selector)) recordErrorText(hit.textContent ?? "");
}

export function watchErrorTexts(root: Node, selector: string = errorTextSelector): () => void {
  const observer = new MutationObserver((changes) => {
    for (const change of changes) {
      if (change.type === "characterData") {
        examine(change.target.parentElement, selector);
        continue;
      }
      for (const node of change.addedNodes) {
        examine(node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement, selector);
      }
    }
  });
  observer.observe(root, { subtree: true, childList: true, characterData: true });
  return () => observer.disconnect();
}
