// The native floor rule on a table of includes, and the checker over a small
// tree: what climbs is reported with its place, what goes down passes.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { climbs, floorViolation } from "./floors.mjs";

test("includes go down or stay in their folder", () => {
  const cases = [
    ["exports", "sequences/writer.hpp", null],
    ["exports", "exports/encoder.hpp", null],
    ["host", "link_opener_js.hpp", null],
    ["main.cpp", "host/run.hpp", null],
    ["sequences", "frames/frame_feed.hpp", null],
    [
      "sequences",
      "exports/writer_slots.hpp",
      "sequences/ may not include exports/writer_slots.hpp: exports/ is a higher floor",
    ],
    ["base", "disk/paths.hpp", "base/ may not include disk/paths.hpp: disk/ is a higher floor"],
    ["commands", "host/shell_ops.hpp", "commands/ may not include host/shell_ops.hpp: host/ is a higher floor"],
    ["gadgets", "base/result.hpp", "gadgets/ has no floor in tools/floors.mjs"],
    ["projects", "gadgets/x.hpp", "gadgets/ has no floor in tools/floors.mjs"],
  ];
  for (const [from, include, why] of cases) assert.equal(floorViolation(from, include), why, `${from} -> ${include}`);
});

test("the checker names each climbing include by file and line", () => {
  const root = mkdtempSync(join(tmpdir(), "floors-"));
  try {
    mkdirSync(join(root, "disk"));
    mkdirSync(join(root, "projects"));
    writeFileSync(
      join(root, "disk", "paths.cpp"),
      '#include "disk/paths.hpp"\n#include "base/result.hpp"\n  # include "projects/projects.hpp"\n',
    );
    writeFileSync(join(root, "projects", "projects.cpp"), '#include "disk/paths.hpp"\n#include <vector>\n');
    assert.deepEqual(climbs(root), [
      `${join("disk", "paths.cpp")}:3: disk/ may not include projects/projects.hpp: projects/ is a higher floor`,
    ]);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
