// Files dragged onto the window: a flag while they hover (off 150 ms after the
// last drag-over), and the dropped files handed on, unless another handler on
// the page took the event first.
import { useEffect, useRef, useState } from "react";
import { droppedFiles } from "../reading/fileSources";

const carriesFiles = (e: DragEvent) => !!e.dataTransfer && [...e.dataTransfer.types].includes("Files");

export function useFileDrop(onFiles: (files: File[]) => void, enabled = true): boolean {
  const [over, setOver] = useState(false);
  const latest = useRef(onFiles);
  latest.current = onFiles;

  useEffect(() => {
    if (!enabled) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onDragOver = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      clearTimeout(timer);
      if (e.defaultPrevented) {
        setOver(false);
        return;
      }
      e.preventDefault();
      setOver(true);
      timer = setTimeout(() => setOver(false), 150);
    };
    const onDrop = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      clearTimeout(timer);
      setOver(false);
      if (e.defaultPrevented) return;
      e.preventDefault();
      void droppedFiles(e.dataTransfer!).then((files) => {
        if (files.length) latest.current(files);
      });
    };
    window.addEventListener("dragover", onDragOver);
    window.addEventListener("drop", onDrop);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("dragover", onDragOver);
      window.removeEventListener("drop", onDrop);
      setOver(false);
    };
  }, [enabled]);

  return over;
}
