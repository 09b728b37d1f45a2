// Start page shown until the router exists: proves the page, its policy and the
// command channel work by showing the host's answer to `macos_version`.
import { useEffect, useState } from "react";
import { invoke } from "./invoke";

export function Placeholder() {
  const [system, setSystem] = useState<string>("…");
  useEffect(() => {
    invoke<string | null>("macos_version").then(
      (v) => setSystem(v ?? "unknown system"),
      (e) => setSystem(`no answer: ${String(e)}`),
    );
  }, []);
  return (
    <main className="placeholder">
      <h1>Orvane has started</h1>
      <p>
        Running on <span id="system-version">{system}</span>
      </p>
    </main>
  );
}
