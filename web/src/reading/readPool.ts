// Several files read at once: a few workers share one index into the list,
// each result lands in its file's own slot, and an abort stops new files
// from starting while those under way finish.
import type { FileRead, IntakeFile, ReadContext } from "./intakeTypes";
import { readIntakeFile } from "./readIntakeFile";

export interface PoolReport {
  done: number;
  total: number;
  name: string;
  cached: boolean;
  error?: string;
}

export async function readFilesPooled(
  files: readonly IntakeFile[],
  context: ReadContext,
  progress: (report: PoolReport) => void = () => {},
  workers = 4,
  signal?: AbortSignal,
): Promise<FileRead[]> {
  const ctx: ReadContext = context.shared ? context : { ...context, shared: new Map() };
  const slots: (FileRead | undefined)[] = new Array(files.length);
  let next = 0;
  let done = 0;
  async function work(): Promise<void> {
    while (!signal?.aborted && next < files.length) {
      const at = next++;
      const result = await readIntakeFile(files[at], ctx);
      slots[at] = result;
      done++;
      try {
        progress({ done, total: files.length, name: result.name, cached: result.cached, error: result.error });
      } catch {
        // A failing listener must not lose the read.
      }
    }
  }
  const count = Math.max(1, Math.min(workers, files.length));
  await Promise.all(Array.from({ length: count }, work));
  return slots.filter((r): r is FileRead => r !== undefined);
}
