// Boot of the main window's web user interface.
import { createRoot } from "react-dom/client";
import { StrictMode } from "react";
import { Placeholder } from "./shell/Placeholder";
import "./fonts.css";
import "./styles.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
