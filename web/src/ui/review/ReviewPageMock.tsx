// A small picture of the review page the team will open, drawn from the
// roll's own first credits. Decoration only: hidden from assistive technology.
import type { PairRow, Roll } from "../../model/roll";

const sampleRole = "Producer";
const sampleReviewer = "Maya R.";

function firstCrawl(roll: Roll): { heading: string; rows: PairRow[] } | null {
  for (const b of roll.blocks) {
    if (b.type !== "pairs" || b.card) continue;
    const rows = b.rows.filter((r) => (r.role ?? "").trim() !== "" && (r.name ?? "").trim() !== "");
    if (rows.length >= 2) return { heading: b.heading, rows: rows.slice(0, 3) };
  }
  return null;
}

export function reviewAddress(site: string, hostedId: string | null): string {
  if (!hostedId) return "…";
  return `${site.replace(/^[a-z]+:\/\//i, "").replace(/\/$/, "")}/p/${hostedId.slice(0, 8)}…`;
}

export function ReviewPageMock({ roll, site, hostedId }: { roll: Roll; site: string; hostedId: string | null }) {
  const crawl = firstCrawl(roll);
  const second = crawl?.rows[1];
  const first = (second?.name ?? "").trim().split(/\s+/)[0] ?? "";
  const { width, height } = roll.config;
  return (
    <div className="rpm" aria-hidden="true">
      <div className="rpm-bar">
        <span className="rpm-dot" />
        <span className="rpm-dot" />
        <span className="rpm-dot" />
        <span className="rpm-address">{reviewAddress(site, hostedId)}</span>
      </div>
      <div className="rpm-body">
        <div>
          <div className="rpm-player" style={{ aspectRatio: `${width} / ${height}` }}>
            {crawl && (
              <>
                <span className="rpm-heading">{crawl.heading}</span>
                {crawl.rows.map((r) => (
                  <span key={r.id} className="rpm-row">
                    <span className="rpm-role">{r.role}</span>
                    <span className="rpm-name">{r.name}</span>
                  </span>
                ))}
              </>
            )}
          </div>
          <div className="rpm-scrub" />
          <div className="rpm-signoff">
            <span>Sign-off</span>
            <span className="rpm-approve">Approve</span>
          </div>
        </div>
        <div className="rpm-notes">
          <span>Notes</span>
          <div className="rpm-note">
            <strong>{sampleReviewer}</strong> · {second?.role || sampleRole}
            <div>{first ? `Is ${first} spelled the way they like it?` : "Can we check the spelling here?"}</div>
          </div>
        </div>
      </div>
    </div>
  );
}
