// A view hook over assetUrl: a data URL at once, a reference once resolved.
import { useEffect, useState } from "react";
import { assetUrl, isPictureReference } from "./pictures";

export function useImageUrl(src: string): string {
  const immediate = src.startsWith("data:") ? src : "";
  const [url, setUrl] = useState(immediate);
  useEffect(() => {
    let live = true;
    setUrl(immediate);
    if (isPictureReference(src)) void assetUrl(src).then((u) => live && setUrl(u));
    return () => {
      live = false;
    };
  }, [src, immediate]);
  return url;
}
