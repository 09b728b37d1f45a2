// Shared by the window benchmarks: the resident memory of the application's
// web process (every WebKit web process under the driver that started it), the
// processor time of the app's processes, and the figure printed beside its
// baseline and goal.
import { readFileSync, readdirSync } from "node:fs";

function children() {
  const out = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const ppid = Number(stat.slice(close + 2).split(" ")[1]);
      if (!out.has(ppid)) out.set(ppid, []);
      out.get(ppid).push({ pid: Number(d), comm });
    } catch {
      // the process ended meanwhile
    }
  }
  return out;
}

/** The app's web processes: every WebKit web process descended from its driver. */
function webProcesses(app) {
  const tree = children();
  const out = [];
  const walk = (pid) => {
    for (const c of tree.get(pid) ?? []) {
      if (c.comm.startsWith("WebKitWebProc")) out.push(c.pid);
      walk(c.pid);
    }
  };
  walk(app.driver.pid);
  return out;
}

/** The sum over the app's web processes of a number read from one of its files; one that ended meanwhile counts 0. */
function sumOver(app, read) {
  let sum = 0;
  for (const pid of webProcesses(app)) {
    try {
      sum += read(pid);
    } catch {
      // it ended meanwhile
    }
  }
  return sum;
}

/** Resident megabytes of the web processes descended from the app's driver. */
export function webProcessMb(app) {
  const kb = sumOver(app, (pid) =>
    Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0),
  );
  return kb / 1024;
}

/**
 * Processor seconds (user and system) used so far by every process descended
 * from the app's driver, with those of the children they have waited for (an
 * encoder that ended), so that a difference over a span counts both.
 */
export function processCpuSeconds(app) {
  const tree = children();
  let ticks = 0;
  const walk = (pid) => {
    for (const c of tree.get(pid) ?? []) {
      try {
        const stat = readFileSync(`/proc/${c.pid}/stat`, "utf8");
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        ticks += Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
      } catch {
        // it ended meanwhile
      }
      walk(c.pid);
    }
  };
  walk(app.driver.pid);
  // The kernel counts in clock ticks of 1/100 s on Linux.
  return ticks / 100;
}

/** "name: figure (baseline B, +D over it; goal G)" with one decimal. */
export function beside(name, figure, baseline, goal) {
  const d = figure - baseline;
  return `${name}: ${figure.toFixed(1)} (baseline ${baseline.toFixed(1)}, ${d >= 0 ? "+" : ""}${d.toFixed(1)} over it; goal ${goal})`;
}

/**
 * Milliseconds the main threads of the app's web processes have run on a
 * processor so far (the scheduler's own count in nanoseconds). Unlike a wall
 * clock it does not grow while a busy machine keeps the thread waiting, so the
 * difference over an interaction is its cost on the page's thread.
 */
export function webMainThreadMs(app) {
  const ns = sumOver(app, (pid) => Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, "utf8").split(" ")[0]));
  return ns / 1e6;
}
