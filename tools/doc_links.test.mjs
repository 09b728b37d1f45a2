// The guide's link check over a small tree: missing pictures, links and
// headings are named, links out of the repository and code are left alone,
// and a picture no page shows is reported.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { anchors, docFaults } from "./doc_links.mjs";

test("headings give the anchors a repository page gives them", () => {
  const text =
    "# The guide\n## Start and home\n## Where files are kept\n### Ctrl+O, `File › Open`\n## Start and home\n";
  assert.deepEqual(
    [...anchors(text)],
    ["the-guide", "start-and-home", "where-files-are-kept", "ctrlo-file--open", "start-and-home-1"],
  );
});

test("every picture and link named exists, and every picture is shown", () => {
  const root = mkdtempSync(join(tmpdir(), "doc-links-"));
  try {
    mkdirSync(join(root, "docs", "pictures"), { recursive: true });
    for (const p of ["home.png", "editor one.png", "stale.png"]) writeFileSync(join(root, "docs", "pictures", p), "");
    writeFileSync(
      join(root, "README.md"),
      "# Orvane\n![The editor](docs/pictures/editor%20one.png)\nRead [the guide](docs/guide.md#keyboard).\n",
    );
    writeFileSync(
      join(root, "docs", "guide.md"),
      [
        "# Guide",
        "## Keyboard",
        "![Home](pictures/home.png)",
        '![Gone](pictures/gone.png "a title")',
        "[Up](../README.md) [Site](https://example.com) [Mail](mailto:a@example.com)",
        "[Nowhere](#troubleshooting) [Here](#keyboard) [Missing](missing.md)",
        '<img src="https://example.com/x.png">',
        "`![code](pictures/none.png)`",
        "```\n[block](nothing.md)\n```",
      ].join("\n"),
    );
    assert.deepEqual(docFaults(root), [
      "docs/guide.md: the picture pictures/gone.png names nothing",
      "docs/guide.md: the link #troubleshooting names no heading",
      "docs/guide.md: the link missing.md names nothing",
      "docs/guide.md: the picture https://example.com/x.png is not in the repository",
      "docs/pictures/stale.png: no page shows it",
    ]);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
