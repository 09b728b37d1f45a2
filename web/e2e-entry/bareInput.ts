// A plain input outside the app's screens, on the same page: the yardstick for typing.
export function bareInput(): HTMLInputElement {
  let el = document.getElementById("e2e-bare-input") as HTMLInputElement | null;
  if (!el) {
    el = document.createElement("input");
    el.id = "e2e-bare-input";
    el.style.cssText = "position:fixed;left:8px;bottom:8px;z-index:9999;width:200px";
    document.body.append(el);
  }
  return el;
}
