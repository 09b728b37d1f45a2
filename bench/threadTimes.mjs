// Processor time of the application's processes by thread, read from /proc:
// the window's host, its web process and the X server it draws on. Set beside
// a count of frames, it says where a frame's time goes, and unlike a frame
// rate it hardly moves with the machine's load.
import { readFileSync, readdirSync } from "node:fs";

const ticksMs = 10; // USER_HZ is 100 on Linux

const read = (path) => {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return null;
  }
};

function children(pid) {
  const text = read(`/proc/${pid}/task/${pid}/children`);
  return text ? text.trim().split(/\s+/).filter(Boolean).map(Number) : [];
}

function descendants(pid, out = []) {
  for (const k of children(pid)) {
    out.push(k);
    descendants(k, out);
  }
  return out;
}

// The process a thread belongs to, by its program's name.
function processKind(comm) {
  if (comm.startsWith("WebKitWebProces")) return "web";
  if (comm.startsWith("WebKitNetwork") || comm.startsWith("WebKitWebDriver")) return null;
  if (comm.startsWith("Xvfb")) return "X";
  return "host";
}

// Threads grouped by what they do: the GL rasteriser's pool is one group.
function threadGroup(pid, tid, comm) {
  if (comm.startsWith("llvmpipe")) return "GL rasteriser";
  if (tid === pid) return "main";
  if (comm.includes("Compositor")) return "compositor";
  if (comm.startsWith("Skia")) return "painting";
  return "other";
}

/** The processes to watch: those under the driver that started the app, and the X server of this run. */
export function watchedProcesses(driverPid) {
  const xvfb = children(process.ppid).filter((p) => (read(`/proc/${p}/comm`) ?? "").startsWith("Xvfb"));
  return () => [...descendants(driverPid), ...xvfb];
}

/** Processor milliseconds so far, by "process: thread group". */
export function threadTimes(pids) {
  const out = new Map();
  for (const pid of pids()) {
    const kind = processKind((read(`/proc/${pid}/comm`) ?? "").trim());
    if (!kind) continue;
    let tids;
    try {
      tids = readdirSync(`/proc/${pid}/task`).map(Number);
    } catch {
      continue;
    }
    for (const tid of tids) {
      const comm = (read(`/proc/${pid}/task/${tid}/comm`) ?? "").trim();
      const stat = read(`/proc/${pid}/task/${tid}/stat`);
      if (!stat) continue;
      const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const ms = (Number(f[11]) + Number(f[12])) * ticksMs;
      const key = `${kind}: ${threadGroup(pid, tid, comm)}`;
      out.set(key, (out.get(key) ?? 0) + ms);
    }
  }
  return out;
}

/** Milliseconds per frame by group between two readings, largest first, and their sum. */
export function perFrame(before, after, frames) {
  const parts = [];
  let total = 0;
  for (const [k, v] of after) {
    const d = (v - (before.get(k) ?? 0)) / Math.max(1, frames);
    total += d;
    if (d >= 0.05) parts.push([k, d]);
  }
  parts.sort((a, b) => b[1] - a[1]);
  return { total, parts };
}

export const formatPerFrame = ({ total, parts }) =>
  `${total.toFixed(1)} ms of processor a frame (` + parts.map(([k, d]) => `${k} ${d.toFixed(1)}`).join(", ") + ")";
