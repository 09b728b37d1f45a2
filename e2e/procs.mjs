// The machine's processes as /proc shows them, for the tests that look for the
// application's own children and the encoders of a render.
import { readdirSync, readFileSync } from "node:fs";

/** Every process still there once read: its pid, its parent's and its command line's words. */
export function processes() {
  const out = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      // The command may hold spaces and brackets: the fields after its last ")" are fixed.
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      const argv = readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0").filter(Boolean);
      out.push({ pid: Number(name), ppid, argv });
    } catch {
      // the process ended meanwhile
    }
  }
  return out;
}

/** The processes whose parent is `pid`. */
export const childrenOf = (pid) => processes().filter((p) => p.ppid === pid);

/** The encoders whose command line names `folder`: those of a render into it. */
export const encodersWriting = (folder) =>
  processes()
    .filter((p) => p.argv.some((a) => a.includes("ffmpeg")) && p.argv.some((a) => a.includes(folder)))
    .map((p) => p.pid);
