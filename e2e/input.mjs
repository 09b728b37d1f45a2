// Pointer and key actions as a person makes them, through WebDriver's action
// chains, and the on-screen centre of an element found by its text.

// The centre of the first element matching the selector whose text includes `text`.
export function centreOf(app, selector, text = "") {
  return app.execute(
    `const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]));
     if (!el) return null;
     el.scrollIntoView({ block: "center" });
     const r = el.getBoundingClientRect();
     return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
    [selector, text],
  );
}

// Waits for the first enabled element matching the selector whose text includes `text`, then clicks it with the pointer.
export async function clickOn(app, selector, text = "") {
  const at = await app.waitFor(() =>
    app.execute(
      `const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]) && !e.disabled);
       if (!el) return null;
       el.scrollIntoView({ block: "center" });
       const r = el.getBoundingClientRect();
       return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
      [selector, text],
    ),
  );
  await clickAt(app, at);
}

export async function pointer(app, steps) {
  await app.cmd("POST", "/actions", { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: steps }] });
  await app.cmd("DELETE", "/actions");
}

export async function clickAt(app, { x, y }) {
  await pointer(app, [
    { type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(x), y: Math.round(y) },
    { type: "pointerDown", button: 0 },
    { type: "pointerUp", button: 0 },
  ]);
}

// Each argument is typed as text, or pressed as a chord when it is a list (modifiers first).
export async function keys(app, ...sequence) {
  const actions = [];
  for (const k of sequence) {
    if (Array.isArray(k)) {
      for (const m of k.slice(0, -1)) actions.push({ type: "keyDown", value: m });
      actions.push({ type: "keyDown", value: k.at(-1) }, { type: "keyUp", value: k.at(-1) });
      for (const m of k.slice(0, -1).reverse()) actions.push({ type: "keyUp", value: m });
    } else for (const ch of k) actions.push({ type: "keyDown", value: ch }, { type: "keyUp", value: ch });
  }
  await app.cmd("POST", "/actions", { actions: [{ type: "key", id: "kb", actions }] });
  await app.cmd("DELETE", "/actions");
}
