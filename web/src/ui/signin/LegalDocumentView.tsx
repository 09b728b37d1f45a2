// One legal document as an article: its title and version line, the summary
// box, a table of contents and every section with its blocks. Paragraphs set
// wholly in capitals keep the conspicuous look the law asks of them.
import { isConspicuous, type LegalBlock, type LegalDocument } from "../../cloud/legal/document";

function Paragraph({ text }: { text: string }) {
  return <p className={isConspicuous(text) ? "legal-conspicuous" : undefined}>{text}</p>;
}

function Block({ block }: { block: LegalBlock }) {
  if (typeof block === "string") return <Paragraph text={block} />;
  if ("h" in block) return <h4>{block.h}</h4>;
  if ("list" in block) {
    return (
      <ul>
        {block.list.map((item, i) => (
          <li key={i} className={isConspicuous(item) ? "legal-conspicuous" : undefined}>
            {item}
          </li>
        ))}
      </ul>
    );
  }
  return (
    <table>
      <thead>
        <tr>
          {block.table.head.map((cell, i) => (
            <th key={i}>{cell}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {block.table.rows.map((row, r) => (
          <tr key={r}>
            {row.map((cell, i) => (
              <td key={i}>{cell}</td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function LegalDocumentView({ doc, summary = true }: { doc: LegalDocument; summary?: boolean }) {
  return (
    <article className={`legal legal-${doc.slug}`}>
      <h2 className="legal-title">{doc.title}</h2>
      <p className="legal-version">
        Version {doc.version}. Effective {doc.effective}.
      </p>
      {summary && (
        <section className="legal-summary" aria-label="In short">
          <h3>In short</h3>
          <ul>
            {doc.summary.map((line, i) => (
              <li key={i}>{line}</li>
            ))}
          </ul>
          <p className="legal-note">The summary is for orientation. The sections below are the agreement.</p>
        </section>
      )}
      <nav className="legal-toc" aria-label="Sections">
        <div className="legal-toc-label">Sections</div>
        <ol>
          {doc.sections.map((s) => (
            <li key={s.id}>
              <a
                href={`#${s.id}`}
                onClick={(e) => {
                  // The page's own address must not change: scroll inside the view instead.
                  e.preventDefault();
                  e.currentTarget
                    .closest(".legal")
                    ?.querySelector(`[id="${s.id}"]`)
                    ?.scrollIntoView({ block: "start" });
                }}
              >
                {s.title}
              </a>
            </li>
          ))}
        </ol>
      </nav>
      {doc.sections.map((s) => (
        <section key={s.id} id={s.id} className="legal-section">
          <h3>{s.title}</h3>
          {s.blocks.map((block, i) => (
            <Block key={i} block={block} />
          ))}
        </section>
      ))}
    </article>
  );
}
