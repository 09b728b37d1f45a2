import { describe, expect, it } from "vitest";
import type { CloudProjectRow } from "../cloud";
import { buildHomeItems, seasonPrefix, statusLine } from "./homeList";
import { homeRow } from "./hostedHome";

const row: CloudProjectRow = {
  id: "h1",
  name: "Pilot",
  updated_at: "2026-12-01T10:00:00Z",
  owner_id: "owner",
  archived_at: null,
  deletion_scheduled_for: null,
  episode_number: 3,
  season: { id: "s1", number: 2, deletion_scheduled_for: null, series: { name: "Harbour" } },
  versions: [
    {
      n: 4,
      approved_at: null,
      approval_requested_at: "2026-12-01T09:00:00Z",
      duration_seconds: 95,
      approvals: [{ approver_id: "me", status: "pending" }],
    },
  ],
  role: "editor",
};

describe("hosted listing rows on the home list", () => {
  it("keep the season's series and the approvals' approver, so the row says whose signature waits", () => {
    const hosted = homeRow(row);
    expect(seasonPrefix(hosted)).toBe("Harbour, Season 2, episode 3. ");
    const [item] = buildHomeItems({ locals: [], rows: [hosted], links: new Map(), pending: new Map(), userId: "me" });
    expect(item.kind).toBe("cloud");
    expect(item.awaitingMe).toBe(true);
    expect(statusLine(item)?.label).toBe("v4 awaiting your signature");
  });
});
