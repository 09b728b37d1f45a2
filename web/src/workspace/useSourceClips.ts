// Cutting the clips that show reviewers where each name stood in the source
// files: for a linked production, on opening and whenever files read into it
// leave credited people without clips. Each request is tried once a session.
import { useEffect, useMemo, useRef, useState } from "react";
import { backendClient, clipUploader, makeSourceClips, type ClipRequest } from "../cloud";
import type { HistoryAction } from "../edit/history";
import type { Roll } from "../model/roll";
import type { SourceClip, SourcesRecord } from "../model/sources";
import { locateSourceFile } from "../reading/fileSources";
import { loadDocumentLibraries, numbersToXlsx, pdfWorkerUrl } from "../reading/intakeReader";
import { recognizeText } from "../reading/recognize";
import { pendingClips } from "../reading/sources/records";

const requestKey = (c: SourceClip) => `${c.kind}|${c.key}|${c.file}`;

export function useSourceClips(
  roll: Roll,
  hostedId: string | null,
  signedIn: boolean,
  dispatch: (a: HistoryAction) => void,
) {
  const sources = roll.sources as SourcesRecord | undefined;
  const pending = useMemo(() => (sources ? pendingClips(sources, roll) : []), [sources, roll.blocks]);
  const tried = useRef(new Set<string>());
  const running = useRef(false);
  // A run ending looks again: files read while it ran may have left new requests.
  const [runs, setRuns] = useState(0);
  const latest = useRef({ sources, dispatch });
  latest.current = { sources, dispatch };

  useEffect(() => {
    const client = backendClient();
    if (!client || !hostedId || !signedIn || running.current) return;
    const fresh = pending.filter((c) => !tried.current.has(requestKey(c)));
    if (fresh.length === 0) return;
    for (const c of fresh) tried.current.add(requestKey(c));
    running.current = true;
    const fileFor = async (hash: string) => {
      const record = latest.current.sources?.files.find((f) => f.hash === hash);
      const bytes = record ? await locateSourceFile(record) : null;
      return record && bytes ? { name: record.name, bytes } : null;
    };
    const requests: ClipRequest[] = fresh.map((c) => ({
      key: c.key,
      kind: c.kind,
      file: c.file,
      name: String(c.name ?? ""),
      role: String(c.role ?? ""),
    }));
    void makeSourceClips(requests, {
      load: loadDocumentLibraries,
      workerUrl: pdfWorkerUrl,
      recognize: recognizeText,
      toXlsx: numbersToXlsx,
      fileFor,
      upload: clipUploader(client, hostedId),
    })
      .then((clips) => {
        if (clips.length > 0) latest.current.dispatch({ type: "addClips", clips: clips as SourceClip[] });
      })
      .catch(() => undefined)
      .finally(() => {
        running.current = false;
        setRuns((n) => n + 1);
      });
  }, [pending, hostedId, signedIn, runs]);
}
