// The home screen's place in the frame, until the home screen itself comes:
// it says how many productions this computer holds and offers File > Open.
import { useEffect } from "react";
import { signalAppReady } from "../shell/appReady";
import { openFileEvent } from "../shell/windowEvents";
import { wording, shortcut } from "../shell/wording";
import type { HomeScreenProps } from "./types";

function countLine(n: number): string {
  if (n === 0) return `No productions on ${wording.thisComputer} yet.`;
  return `${n} ${n === 1 ? "production" : "productions"} on ${wording.thisComputer}.`;
}

export function HomeScreen({ projects, projectsRead }: HomeScreenProps) {
  useEffect(() => {
    if (projectsRead) signalAppReady();
  }, [projectsRead]);
  return (
    <main className="frame-screen frame-home">
      <div className="frame-card">
        <div className="frame-eyebrow">Home</div>
        <h1 className="frame-title ov-blur-in">Orvane</h1>
        <div className="frame-strip" aria-hidden="true" />
        <p className="frame-line" aria-live="polite">
          {projectsRead ? countLine(projects.length) : "Reading your productions…"}
        </p>
        <p className="frame-note">The list of productions and the new-production wizard come here.</p>
        <div className="frame-actions">
          <button type="button" className="btn-primary" onClick={() => window.dispatchEvent(new Event(openFileEvent))}>
            Import a production file…
          </button>
          <span className="frame-key">{shortcut("⌘O")}</span>
        </div>
      </div>
    </main>
  );
}
