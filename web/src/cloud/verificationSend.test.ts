// One Send of the section dialog: shared addresses wait, at most 300 go, two
// asks are in flight at a time, and each row's outcome has its text.
import {
  contactsFoundText,
  contactsHoverText,
  distinctAddresses,
  sendAsks,
  sendButtonLabel,
  sentHeadline,
  waitingText,
  type AskItem,
} from "./verificationSend";
import type { VerificationRequest } from "./verification";

const item = (n: number, email = `p${n}@example.test`): AskItem => ({
  blockId: "b",
  rowId: `r${n}`,
  name: `Person ${n}`,
  role: "Grip",
  email,
});

/** The site, answering each ask on a later turn; it notes the most asks it saw at once. */
function site(
  answer: (b: VerificationRequest) => { mailed: boolean; url: string } | Error = () => ({ mailed: true, url: "u" }),
) {
  const asked: VerificationRequest[] = [];
  let open = 0;
  let most = 0;
  const send = async (b: VerificationRequest) => {
    asked.push(b);
    most = Math.max(most, ++open);
    await new Promise((r) => setTimeout(r, 0));
    open--;
    const a = answer(b);
    if (a instanceof Error) throw a;
    return a;
  };
  return { send, asked, most: () => most };
}

const common = { projectId: "p", replyBy: "2026-03-20", note: "  Thanks  " };

describe("a Send", () => {
  it("asks one of three credits that share an address and keeps two for the next Send", async () => {
    const s = site();
    const items = [item(1, "crew@example.test"), item(2, "CREW@example.test"), item(3, " crew@example.test")];
    const { results, waiting } = await sendAsks(items, common, s.send);
    expect(s.asked).toEqual([
      {
        projectId: "p",
        blockId: "b",
        rowId: "r1",
        name: "Person 1",
        role: "Grip",
        email: "crew@example.test",
        replyBy: "2026-03-20",
        note: "Thanks",
      },
    ]);
    expect(results.map((r) => r.outcome)).toEqual(["sent"]);
    expect(waiting).toBe(2);
    expect(waitingText(waiting)).toBe(
      "2 credits share an address with another and wait for the next Send. Nobody gets two emails at once.",
    );
    expect(waitingText(1)).toMatch(/^1 credit shares an address with another and waits for the next Send/);
  });

  it("sends the first 300 addresses two at a time and reports progress", async () => {
    const s = site();
    const items = Array.from({ length: 302 }, (_, i) => item(i));
    const seen: string[] = [];
    const { results, waiting } = await sendAsks(items, { ...common, note: " " }, s.send, (d, t) =>
      seen.push(sendButtonLabel(300, { done: d, total: t })),
    );
    expect(s.asked).toHaveLength(300);
    expect(s.asked[0].note).toBeNull();
    expect(s.most()).toBe(2);
    expect(results).toHaveLength(300);
    expect(waiting).toBe(2);
    expect(seen[0]).toBe("Sending 0 of 300");
    expect(seen.at(-1)).toBe("Sending 300 of 300");
  });

  it("keeps each row's outcome: sent, a link to send by hand, or the failure", async () => {
    const s = site((b) =>
      b.rowId === "r2"
        ? { mailed: false, url: "https://site/v/x" }
        : b.rowId === "r3"
          ? new Error("No more than 300 asks a day.")
          : { mailed: true, url: "u" },
    );
    const { results } = await sendAsks([item(1), item(2), item(3)], common, s.send);
    expect(results).toEqual([
      { item: item(1), outcome: "sent" },
      { item: item(2), outcome: "unsent", url: "https://site/v/x" },
      { item: item(3), outcome: "failed", message: "No more than 300 asks a day." },
    ]);
    expect(sentHeadline(results)).toBe("Sent to 1 person");
    expect(sentHeadline(results.slice(1))).toBe("Nothing was sent");
  });
});

describe("the dialog's texts", () => {
  it.each([
    [0, "Send"],
    [1, "Send to 1 person"],
    [2, "Send to 2 people"],
    [301, "Send to 300 people"],
  ])("%i people: %s", (n, label) => expect(sendButtonLabel(n, null)).toBe(label));

  it("counts distinct e-mail-like addresses and words the Contacts lookup", () => {
    expect(distinctAddresses([{ email: "A@x.io" }, { email: "a@x.io " }, { email: "nope" }, { email: "b@x.io" }])).toBe(
      2,
    );
    expect(contactsFoundText(3, 5)).toBe("Found 3 of 5 in Contacts.");
    expect(contactsFoundText(0, 1)).toBe("None of 1 name in Contacts.");
    expect(contactsFoundText(0, 4)).toBe("None of 4 names in Contacts.");
    expect(contactsHoverText(2)).toBe("Look up 2 names with no address");
    expect(contactsHoverText(0)).toBe("Everyone here has an address");
  });
});
