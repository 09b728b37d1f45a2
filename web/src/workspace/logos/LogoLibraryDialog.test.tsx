// @vitest-environment jsdom
import { createServer, type Server } from "node:http";
import { act } from "react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { forgetLogoManifests, loadLogoManifest, type LibraryFetch } from "../../store/logoLibrary";
import { byText, click, mount, press, settleUntil } from "../../ui/testRender";
import { LogoLibraryDialog } from "./LogoLibraryDialog";

// The public bucket, served on the loopback address; `down` fails the manifest.
let server: Server;
let base = "";
let down = false;
const png = Buffer.from([0x89, 0x50, 0x4e, 0x47]);

beforeAll(async () => {
  server = createServer((req, res) => {
    if (req.url === "/lib/manifest.json") {
      if (down) return void res.writeHead(500).end();
      return void res.end(
        JSON.stringify({ logos: { "arri-alexa-35": { file: "camera/0123456789ab.png", w: 10, h: 5 } } }),
      );
    }
    if (req.url === "/lib/camera/0123456789ab.png") return void res.end(png);
    res.writeHead(404).end();
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  const a = server.address();
  base = `http://127.0.0.1:${typeof a === "object" && a ? a.port : 0}/lib/`;
});
afterAll(() => new Promise<void>((r) => server.close(() => r())));
beforeEach(() => {
  forgetLogoManifests();
  down = false;
});

const get: LibraryFetch = async (url) => {
  const r = await fetch(url);
  return { ok: r.ok, bytes: async () => new Uint8Array(await r.arrayBuffer()) };
};

const addButton = (name: string) =>
  [...document.querySelectorAll(".ll-row")]
    .find((r) => r.querySelector(".ll-name")?.textContent === name)
    ?.querySelector<HTMLButtonElement>(".ll-act");

async function until(probe: () => boolean) {
  expect(await settleUntil(probe)).toBe(true);
}

describe("logo library dialog", () => {
  it("leaves hosted rows disabled after a failed load and offers them again when reopened", async () => {
    down = true;
    const first = mount(<LogoLibraryDialog base={base} get={get} onAdd={() => {}} onClose={() => {}} />);
    // The failed load has finished before the bucket comes back (a load in flight is shared).
    await act(() => loadLogoManifest(base, get));
    expect(addButton("ARRI ALEXA 35")?.disabled).toBe(true);
    first.unmount();

    down = false;
    const again = mount(<LogoLibraryDialog base={base} get={get} onAdd={() => {}} onClose={() => {}} />);
    await until(() => addButton("ARRI ALEXA 35")?.disabled === false);
    // Not in the manifest: stays disabled.
    expect(addButton("ARRI ALEXA LF")?.disabled).toBe(true);
    again.unmount();
  });

  it("adds a hosted logo with its bytes and closes", async () => {
    const onAdd = vi.fn();
    const onClose = vi.fn();
    const m = mount(<LogoLibraryDialog base={base} get={get} onAdd={onAdd} onClose={onClose} />);
    await until(() => addButton("ARRI ALEXA 35")?.disabled === false);
    click(addButton("ARRI ALEXA 35")!);
    await until(() => onClose.mock.calls.length === 1);
    expect(onAdd.mock.calls[0][0].key).toBe("arri-alexa-35");
    expect([...onAdd.mock.calls[0][1]]).toEqual([...png]);
    m.unmount();
  });

  it("shows how to get a logo it does not hold, and takes Escape for itself", async () => {
    const onClose = vi.fn();
    const beneath = vi.fn();
    window.addEventListener("keydown", beneath);
    const m = mount(<LogoLibraryDialog base={base} get={get} only={["mpa"]} onAdd={() => {}} onClose={onClose} />);
    click(byText("How to get it")!);
    expect(document.querySelector(".ll-howto ol")?.textContent).toContain(
      "The MPA says the seal may not be self-applied.",
    );
    press("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(beneath).not.toHaveBeenCalled();
    window.removeEventListener("keydown", beneath);
    m.unmount();
  });
});
