// The reading hook of the intake screens: successive drops add to one list of
// results, files dropped while a reading runs wait their turn, and every good
// read goes to the merge once a batch is done.
import { useCallback, useEffect, useRef, useState } from "react";
import { emptyCrewRead } from "../reading/crew/read";
import type { IntakeReader } from "../reading/intakeReader";
import type { FileRead, IntakeFile } from "../reading/intakeTypes";

export type ReadingState<M> =
  | { phase: "idle" }
  | { phase: "reading"; done: number; total: number; name: string }
  | { phase: "merging"; total: number }
  | { phase: "ready"; results: FileRead[]; merged: M };

export interface IntakeReading<M> {
  state: ReadingState<M>;
  start(files: IntakeFile[]): void;
  cancel(): void;
  reset(): void;
  fileFor(id: string): IntakeFile | undefined;
}

export const readingTexts = {
  couldNotStart: (message: string) => `Reading could not start (${message}).`,
};

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Earlier results, then the new ones not read before (a file read twice stays as first read). */
export function keptResults(earlier: readonly FileRead[], fresh: readonly FileRead[]): FileRead[] {
  const known = new Set(earlier.map((r) => r.id));
  const kept = [...earlier];
  for (const r of fresh) {
    if (!r.error && known.has(r.id)) continue;
    known.add(r.id);
    kept.push(r);
  }
  return kept;
}

export function useIntakeReading<M>(reader: IntakeReader, merge: (reads: FileRead[]) => M): IntakeReading<M> {
  const [state, setState] = useState<ReadingState<M>>({ phase: "idle" });
  const results = useRef<FileRead[]>([]);
  const files = useRef(new Map<string, IntakeFile>());
  const queue = useRef<IntakeFile[]>([]);
  const running = useRef<AbortController | null>(null);
  const generation = useRef(0);
  const latest = useRef({ reader, merge });
  latest.current = { reader, merge };

  const run = useCallback(async (batch: IntakeFile[]): Promise<void> => {
    const controller = new AbortController();
    running.current = controller;
    const gen = generation.current;
    const current = () => gen === generation.current;
    setState({ phase: "reading", done: 0, total: batch.length, name: "" });
    try {
      let got: FileRead[];
      try {
        got = await latest.current.reader.read(
          batch,
          (done, total, name) => current() && setState({ phase: "reading", done, total, name }),
          controller.signal,
        );
      } catch (e) {
        if (!current()) return;
        const message = e instanceof Error ? e.message : String(e);
        const failed = batch.map((f): FileRead => ({
          id: `unread:${f.name}`,
          name: f.name,
          modified: f.modified,
          kind: "unknown",
          read: emptyCrewRead(),
          cached: false,
          error: readingTexts.couldNotStart(message),
        }));
        const earlier = results.current;
        results.current = [...earlier, ...failed];
        setState({
          phase: "ready",
          results: results.current,
          merged: latest.current.merge(earlier.filter((r) => !r.error)),
        });
        return;
      }
      if (!current()) return;
      const whole = got.length === batch.length;
      got.forEach((r, i) => {
        if (r.error) return;
        const file = whole ? batch[i] : batch.find((f) => f.name === r.name);
        if (file) files.current.set(r.id, file);
      });
      const kept = keptResults(results.current, got);
      setState({ phase: "merging", total: kept.length });
      await pause(30);
      const merged = latest.current.merge(kept.filter((r) => !r.error));
      if (!current()) return;
      results.current = kept;
      setState({ phase: "ready", results: kept, merged });
    } finally {
      if (running.current === controller) running.current = null;
      const next = queue.current.splice(0);
      if (next.length) void run(next);
    }
  }, []);

  const start = useCallback(
    (batch: IntakeFile[]) => {
      if (running.current) queue.current.push(...batch);
      else void run(batch);
    },
    [run],
  );

  const cancel = useCallback(() => {
    queue.current = [];
    running.current?.abort();
  }, []);

  const reset = useCallback(() => {
    generation.current++;
    queue.current = [];
    running.current?.abort();
    results.current = [];
    files.current.clear();
    setState({ phase: "idle" });
  }, []);

  useEffect(() => () => running.current?.abort(), []);

  const fileFor = useCallback((id: string) => files.current.get(id), []);
  return { state, start, cancel, reset, fileFor };
}
