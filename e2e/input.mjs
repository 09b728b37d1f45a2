// Pointer and key actions as a person makes them, through WebDriver's action
// chains, and the on-screen centre of an element found by its text.

// The on-screen centre of the element that `find` (a function body run in the
// page with its arguments as `a`) returns, once it has settled: the same box in
// two reads a couple of frames apart, and the element is what a pointer at its
// centre hits (no overlay over it, no layout or scroll still moving). Waits up
// to `timeout` ms for that state. `scroll`: first scroll it into view with
// that block alignment ("center" for example).
export async function settledCentre(app, find, args = [], { timeout = 10000, scroll = null } = {}) {
  const at = await app.waitFor(
    () =>
      app.evaluate(
        `const [scroll, ...rest] = a;
         const find = () => ((...a) => { ${find} })(...rest);
         const box = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].join(","); };
         const el = find();
         if (!el) return null;
         if (scroll) el.scrollIntoView({ block: scroll });
         const before = box(el);
         await new Promise((r) => { const t = setTimeout(r, 200); requestAnimationFrame(() => requestAnimationFrame(() => { clearTimeout(t); r(); })); });
         if (find() !== el || box(el) !== before) return null;
         const r = el.getBoundingClientRect();
         if (r.width === 0 || r.height === 0) return null;
         const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
         const hit = document.elementFromPoint(x, y);
         return hit && (el.contains(hit) || hit.contains(el)) ? { x, y } : null;`,
        [scroll, ...args],
      ),
    { timeout },
  );
  // What to press again if the page moves it between this read and the click.
  return { ...at, again: { find, args, timeout, scroll } };
}

// The settled centre of the first element matching the selector whose text
// includes `text` (with `enabled`, the first that is not disabled).
export function centreOf(app, selector, text = "", { enabled = false, timeout } = {}) {
  return settledCentre(
    app,
    "return [...document.querySelectorAll(a[0])].find((e) => e.textContent.includes(a[1]) && !(a[2] && e.disabled));",
    [selector, text, enabled],
    { timeout, scroll: "center" },
  );
}

// Waits for the first element the XPath finds to settle, then presses it with
// the pointer, as clickOn does for a selector.
export async function pressXPath(app, xpath, { timeout = 20000 } = {}) {
  const at = await settledCentre(
    app,
    "return document.evaluate(a[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;",
    [xpath],
    { timeout, scroll: "center" },
  ).catch((e) => {
    throw new Error(`no ${xpath} to press: ${e.message}`);
  });
  await clickAt(app, at);
}

// Waits for the first enabled element matching the selector whose text includes `text` to settle, then clicks it with the pointer.
export async function clickOn(app, selector, text = "") {
  await clickAt(app, await centreOf(app, selector, text, { enabled: true }));
}

export async function pointer(app, steps) {
  await app.cmd("POST", "/actions", {
    actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: steps }],
  });
  await app.cmd("DELETE", "/actions");
}

// Two presses in quick succession at a point: a double-click.
export const doubleClickAt = (app, { x, y }) =>
  pointer(app, [
    { type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(x), y: Math.round(y) },
    { type: "pointerDown", button: 0 },
    { type: "pointerUp", button: 0 },
    { type: "pause", duration: 60 },
    { type: "pointerDown", button: 0 },
    { type: "pointerUp", button: 0 },
  ]);

// Notes where the next press and its click land against what `find` returns at
// that moment: `down` true on it, false elsewhere; `click` "on" it, "split" when
// the click went to an ancestor (the element moved between press and release),
// "elsewhere" (something the press opened took it), or null when none came.
// A press that lands beside it is kept from the page (its pointer, mouse and
// click events stopped before any of the page's listeners), so that pressing
// again does not follow a press on whatever had moved under the pointer.
// `done` is set in the task after the release: a click, when there is one, is
// dispatched with the release, so by then the record is whole.
const armPress = (body) => `const rest = [...arguments];
  const find = () => ((...a) => { ${body} })(...rest);
  const seen = { down: null, click: null, done: false };
  window.__e2ePress = seen;
  const kinds = ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click'];
  const keep = (e) => { if (seen.down === false) { e.preventDefault(); e.stopImmediatePropagation(); } };
  window.addEventListener('pointerdown', (e) => {
    const el = find();
    seen.down = !!el && (el.contains(e.target) || e.target.contains(el));
  }, { capture: true, once: true });
  window.addEventListener('pointerup', () => {
    setTimeout(() => {
      for (const k of kinds) window.removeEventListener(k, keep, { capture: true });
      seen.done = true;
    }, 0);
  }, { capture: true, once: true });
  window.addEventListener('click', (e) => {
    const el = find();
    seen.click = !el ? 'elsewhere' : el.contains(e.target) ? 'on' : e.target.contains(el) ? 'split' : 'elsewhere';
  }, { capture: true, once: true });
  // Last, so that the record above is still kept.
  for (const k of kinds) window.addEventListener(k, keep, { capture: true });
  return true;`;

// The press's record once the release has been handled (or the press landed
// elsewhere). A busy machine can take many seconds to deliver it; the bound is
// only against a press that never arrives, and then the record is taken as it is.
async function pressSeen(app) {
  const end = Date.now() + 60000;
  for (;;) {
    const seen = await app.execute("return window.__e2ePress ?? null;");
    if (!seen || seen.down === false || seen.click !== null || seen.done || Date.now() > end) return seen;
    await new Promise((r) => setTimeout(r, 50));
  }
}

const stillThere = (app, again) =>
  app.execute(`const rest = [...arguments]; return !!((...a) => { ${again.find} })(...rest);`, again.args);

// Presses at a point. A point from settledCentre is pressed again where its
// element now is when the page moved it (a count arriving beside it, say)
// between finding it and the press or its release, as a person would press again.
export async function clickAt(app, { x, y, again }) {
  for (let tries = 0; ; tries++) {
    if (again) await app.execute(armPress(again.find), again.args);
    await pointer(app, [
      { type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(x), y: Math.round(y) },
      { type: "pointerDown", button: 0 },
      { type: "pointerUp", button: 0 },
    ]);
    if (!again) return;
    const seen = await pressSeen(app);
    const missed =
      seen && (seen.down === false || (seen.down === true && (seen.click === null || seen.click === "split")));
    // Gone with the press (a menu item, say): it did its work.
    if (!missed || tries === 4 || !(await stillThere(app, again))) return;
    console.log(`       pressed again: the press ${seen.down === false ? "landed beside it" : "made no click on it"}`);
    ({ x, y } = await settledCentre(app, again.find, again.args, again));
  }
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

// Two painted frames, so that a screenshot shows the latest state.
export const painted = (app) =>
  app.evaluate("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;");

// Waits until every animation that ends has ended and two more frames are
// painted: the screen at rest, as a screenshot should show it.
export async function atRest(app, { timeout = 10000 } = {}) {
  await app.waitFor(
    () =>
      app.execute(
        `return document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getComputedTiming().endTime === Infinity);`,
      ),
    { timeout },
  );
  await painted(app);
}
