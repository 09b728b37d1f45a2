// Files dragged onto the window: a flag while they hover (off 150 ms after the
// last drag-over), a call as they start to hover so the readers can get ready,
// and the dropped files handed on, unless another handler on the page took the
// event first.
import { useEffect, useRef, useState } from "react";
import { droppedFiles } from "../reading/fileSources";

const carriesFiles = (e: DragEvent) => !!e.dataTransfer && [...e.dataTransfer.types].includes("Files");

export function useFileDrop(onFiles: (files: File[]) => void, enabled = true, onHover?: () => void): boolean {
  const [over, setOver] = useState(false);
  const latest = useRef({ onFiles, onHover });
  latest.current = { onFiles, onHover };

  useEffect(() => {
    if (!enabled) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let hovering = false;
    const leave = () => {
      hovering = false;
      setOver(false);
    };
    const onDragOver = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      clearTimeout(timer);
      if (e.defaultPrevented) {
        leave();
        return;
      }
      e.preventDefault();
      if (!hovering) latest.current.onHover?.();
      hovering = true;
      setOver(true);
      timer = setTimeout(leave, 150);
    };
    const onDrop = (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      clearTimeout(timer);
      leave();
      if (e.defaultPrevented) return;
      e.preventDefault();
      void droppedFiles(e.dataTransfer!).then((files) => {
        if (files.length) latest.current.onFiles(files);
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
