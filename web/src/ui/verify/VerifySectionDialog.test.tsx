// @vitest-environment jsdom
// Asking a section against the local backend: addresses from the files and
// from a Contacts lookup, one Send that asks each address once, the rows that
// wait, and a row the person already disowned.
import { act } from "react";
import { migrateRoll } from "../../model/migrate";
import { buildNewRoll } from "../../model/templates";
import { newRollConfig, type PairsBlock, type Roll } from "../../model/roll";
import { signedInComputer, stopComputers, type Computer } from "../../cloud/testComputer";
import { hook, startBackend, testAddress, testPassword, type TestBackend } from "../../cloud/testBackend";
import type { ContactsLookup } from "../../cloud";
import { mount } from "../testRender";

let b: TestBackend;
let c: Computer;
let Dialog: typeof import("./VerifySectionDialog").VerifySectionDialog;

beforeAll(async () => {
  b = await startBackend();
  const email = testAddress("section");
  await hook(b, "users", { email, password: testPassword });
  c = await signedInComputer(b, email);
  Dialog = (await import("./VerifySectionDialog")).VerifySectionDialog;
});

afterAll(async () => {
  stopComputers(c);
  await b?.stop().catch(() => {});
});

async function until(ok: () => boolean, what: string) {
  for (let i = 0; i < 400 && !ok(); i++) await act(() => new Promise((r) => setTimeout(r, 25)));
  if (!ok()) throw new Error(`never saw ${what}: ${document.body.textContent}`);
}
const text = () => document.body.textContent ?? "";
const button = (label: string) =>
  [...document.querySelectorAll("button")].find((x) => x.textContent === label) as HTMLButtonElement | undefined;

// The names a contacts folder knows; the host's own lookup is walked in the window tests.
const contacts = (known: Record<string, string>): ContactsLookup => ({
  access: async () => "unknown",
  addresses: async (names) => names.map((n) => (known[n] ? [known[n]] : [])),
});

it("asks each address once, with addresses from the files and from Contacts", async () => {
  const roll: Roll = migrateRoll(buildNewRoll({ config: newRollConfig("film"), kind: "simple" }));
  const cast = roll.blocks.find((x): x is PairsBlock => x.type === "pairs")!;
  cast.heading = "Cast";
  const names = ["Ada Moss", "Bo Park", "Cy Lee", "Di Oak", "Ed Fry"];
  cast.rows = names.map((name, i) => ({ id: `r${i}`, role: `Part ${i}`, name }));
  roll.intake = { addresses: { "ada moss": ["ada@example.test"] } } as unknown as Roll["intake"];
  const p = { id: "section-1", name: "Section roll", updatedAt: Date.now(), roll };
  await c.store.saveProduction(p);
  const hostedId = await c.cloud.putOnline(p);
  let sent = 0;
  const m = mount(
    <Dialog
      projectId={p.id}
      cloudProjectId={hostedId}
      roll={roll}
      blockId={cast.id}
      verifications={[]}
      onSent={() => sent++}
      onClose={() => {}}
      deps={{
        send: c.cloud.sendVerification,
        contacts: contacts({ "Bo Park": "bo@example.test", "Cy Lee": "BO@example.test", "Di Oak": "di@example.test" }),
        inSeason: async () => false,
      }}
    />,
  );
  await until(() => !!button("Look in Contacts"), "the Contacts button");
  expect(button("Look in Contacts")!.title).toBe("Look up 4 names with no address");
  expect(button("Send to 1 person")).toBeDefined();
  act(() => button("Look in Contacts")!.click());
  await until(() => text().includes("Found 3 of 4 in Contacts."), "the lookup");
  expect(text().match(/From Contacts/g)).toHaveLength(3);
  // Bo Park and Cy Lee share an address: three people are asked, one credit waits
  act(() => button("Send to 3 people")!.click());
  await until(() => text().includes("Sent to 3 people"), "the results");
  expect(text()).toContain(
    "1 credit shares an address with another and waits for the next Send. Nobody gets two emails at once.",
  );
  expect(sent).toBe(1);
  const asked = await c.cloud.fetchCreditVerifications(c.cloud.backendClient()!, hostedId);
  // two asks are in flight at once, so the site records them in either order
  expect(asked.map((v) => [v.askedName, v.email]).sort()).toEqual([
    ["Ada Moss", "ada@example.test"],
    ["Bo Park", "bo@example.test"],
    ["Di Oak", "di@example.test"],
  ]);
  m.unmount();
});
