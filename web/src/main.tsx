// Boot of the main window's web user interface.
import { createRoot } from "react-dom/client";
import { StrictMode } from "react";
import { Placeholder } from "./shell/Placeholder";
import { setMeasureContext } from "./layout/measure";
import { watchFontLoads } from "./render/fonts";
import { installAssetReader } from "./render/pictures";
import "./fonts.css";
import "./styles.css";

// One shared measuring context for all layout; pictures resolve from the store.
if (typeof OffscreenCanvas !== "undefined") setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d"));
watchFontLoads();
installAssetReader();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
