// @vitest-environment jsdom
// The one-credit sheet against the local backend: a production not online is
// put online first, an ask goes out with the typed address, a lost email
// leaves the link to send by hand, and an earlier ask is named as replaced.
import { act } from "react";
import { migrateRoll } from "../../model/migrate";
import { buildNewRoll } from "../../model/templates";
import { newRollConfig, type PairsBlock } from "../../model/roll";
import { signedInComputer, stopComputers, type Computer } from "../../cloud/testComputer";
import { hook, startBackend, testAddress, testPassword, type TestBackend } from "../../cloud/testBackend";
import { mount } from "../testRender";

let b: TestBackend;
let c: Computer;
let Sheet: typeof import("./VerifyCreditSheet").VerifyCreditSheet;

beforeAll(async () => {
  b = await startBackend();
  const email = testAddress("sheet");
  await hook(b, "users", { email, password: testPassword });
  c = await signedInComputer(b, email);
  // loaded after the computer, so the sheet talks through its cloud modules
  Sheet = (await import("./VerifyCreditSheet")).VerifyCreditSheet;
});

afterAll(async () => {
  stopComputers(c);
  await b?.stop().catch(() => {});
});

function production(id: string) {
  const roll = migrateRoll(buildNewRoll({ config: newRollConfig("film"), kind: "simple" }));
  const cast = roll.blocks.find((x): x is PairsBlock => x.type === "pairs")!;
  cast.rows[0] = { ...cast.rows[0], name: "Ada Moss", role: "Editor" };
  return { project: { id, name: "Sheet roll", updatedAt: Date.now(), roll }, cast };
}

async function until(ok: () => boolean, what: string) {
  for (let i = 0; i < 400 && !ok(); i++) await act(() => new Promise((r) => setTimeout(r, 25)));
  if (!ok()) throw new Error(`never saw ${what}`);
}

const text = () => document.body.textContent ?? "";
const button = (label: string) =>
  [...document.querySelectorAll("button")].find((x) => x.textContent === label) as HTMLButtonElement;
function type(el: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(el, value);
  act(() => void el.dispatchEvent(new Event("input", { bubbles: true })));
}

function sheet(p: ReturnType<typeof production>, hostedId: string | null, over: Record<string, unknown> = {}) {
  const calls = { linked: [] as string[], sent: 0, closed: 0 };
  const node = (id: string | null) => (
    <Sheet
      project={p.project}
      roll={p.project.roll}
      credit={{ blockId: p.cast.id, rowId: p.cast.rows[0].id, name: "Ada Moss", role: "Editor" }}
      cloudProjectId={id}
      verifications={[]}
      onLinked={(x) => calls.linked.push(x)}
      onSent={() => calls.sent++}
      onClose={() => calls.closed++}
      deps={{ send: c.cloud.sendVerification, putOnline: c.cloud.putOnline, contacts: null, members: async () => [] }}
      {...over}
    />
  );
  const m = mount(node(hostedId));
  return { m, calls, rerender: (id: string) => m.rerender(node(id)) };
}

describe("verifying one credit", () => {
  it("puts the production online, then sends the ask and closes", async () => {
    const p = production("sheet-1");
    await c.store.saveProduction(p.project);
    const s = sheet(p, null);
    await until(() => s.calls.linked.length === 1, "the production online");
    s.rerender(s.calls.linked[0]);
    await until(() => text().includes("Ada Moss will receive an email to confirm or correct their name."), "the form");
    expect(button("Send").disabled).toBe(true);
    type(document.querySelector<HTMLInputElement>("input[list]")!, "ada@example.test");
    act(() => button("Send").click());
    await until(() => s.calls.closed === 1, "the sheet closing");
    expect(s.calls.sent).toBe(1);
    const list = await c.cloud.fetchCreditVerifications(c.cloud.backendClient()!, s.calls.linked[0]);
    expect(list.map((v) => [v.email, v.askedName, v.askedRole])).toEqual([["ada@example.test", "Ada Moss", "Editor"]]);
    s.m.unmount();
  });

  it("leaves the link to send by hand when the email did not go, and names the ask it replaces", async () => {
    const p = production("sheet-2");
    await c.store.saveProduction(p.project);
    const hostedId = await c.cloud.putOnline(p.project);
    const first = await c.cloud.sendVerification({
      projectId: hostedId,
      blockId: p.cast.id,
      rowId: p.cast.rows[0].id,
      email: "old@example.test",
      name: "Ada Moss",
      role: "Editor",
      replyBy: null,
      note: null,
    });
    expect(first.mailed).toBe(true);
    const verifications = await c.cloud.fetchCreditVerifications(c.cloud.backendClient()!, hostedId);
    const s = sheet(p, hostedId, { verifications });
    await until(() => text().includes("This replaces the link sent to old@example.test on"), "the replaced ask");
    expect(document.querySelector<HTMLInputElement>("input[list]")!.value).toBe("old@example.test");
    await hook(b, "site-fails", { mode: "mail" });
    act(() => button("Send").click());
    await until(
      () => text().includes("The ask was made, but the email did not go. Send them this link yourself:"),
      "the link to send by hand",
    );
    expect(document.querySelector<HTMLInputElement>("input[readonly]")!.value).toMatch(/\/v\//);
    expect(s.calls).toMatchObject({ sent: 1, closed: 0 });
    s.m.unmount();
  });
});
