// The update notices at the bottom of the window (an installed update ready
// to restart into; the version just updated to) and the About sheet, opened
// by the About event over every screen.
import { useEffect, useState, type ReactNode } from "react";
import { aboutEvent } from "../shell/windowEvents";
import { appVersion, recordRunningVersion, useUpdateState } from "../store/updates";
import { AboutSheet, RestartNowButton } from "./AboutSheet";

export const dismissedKey = "ov.updateToastDismissed";
export const updatedToMs = 6000;
const versionRetryMs = 500;

function readDismissed(): string | null {
  try {
    return localStorage.getItem(dismissedKey);
  } catch {
    return null;
  }
}

// The version just updated to, on the first start of a new version; retried
// until the running version is known.
function useUpdatedTo(): [string | null, () => void] {
  const [updatedTo, setUpdatedTo] = useState<string | null>(null);
  useEffect(() => {
    let retry: ReturnType<typeof setInterval> | undefined;
    const step = () => {
      if (!appVersion()) return false;
      if (recordRunningVersion() !== null) setUpdatedTo(appVersion());
      return true;
    };
    if (!step()) {
      retry = setInterval(() => {
        if (step()) clearInterval(retry);
      }, versionRetryMs);
    }
    return () => clearInterval(retry);
  }, []);
  // Timed by the notice itself, so a remount of the effect above cannot leave it up.
  useEffect(() => {
    if (!updatedTo) return;
    const hide = setTimeout(() => setUpdatedTo(null), updatedToMs);
    return () => clearTimeout(hide);
  }, [updatedTo]);
  return [updatedTo, () => setUpdatedTo(null)];
}

export function UpdateNotices() {
  const state = useUpdateState();
  const [aboutOpen, setAboutOpen] = useState(false);
  const [dismissed, setDismissed] = useState(readDismissed);
  const [updatedTo, closeUpdatedTo] = useUpdatedTo();

  useEffect(() => {
    const open = () => setAboutOpen(true);
    window.addEventListener(aboutEvent, open);
    return () => window.removeEventListener(aboutEvent, open);
  }, []);

  const later = (version: string) => {
    setDismissed(version);
    try {
      localStorage.setItem(dismissedKey, version);
    } catch {
      // Hidden for this run all the same.
    }
  };

  let notice: ReactNode = null;
  if (state.kind === "ready" && state.version !== dismissed && !aboutOpen) {
    notice = (
      <div className="update-toast" role="status">
        <span>Version {state.version} is ready</span>
        <RestartNowButton />
        <button
          type="button"
          className="collapse-btn"
          title="Later"
          aria-label="Later"
          onClick={() => later(state.version)}
        >
          ✕
        </button>
      </div>
    );
  } else if (updatedTo) {
    notice = (
      <div className="update-toast" role="status">
        <span>Updated to {updatedTo}</span>
        <button type="button" className="collapse-btn" title="Close" aria-label="Close" onClick={closeUpdatedTo}>
          ✕
        </button>
      </div>
    );
  }
  return (
    <>
      {aboutOpen && <AboutSheet onClose={() => setAboutOpen(false)} />}
      {notice}
    </>
  );
}
