// The one measurer timelines lay out with and frames are drawn with, so that the
// drawn baselines agree with the laid-out boxes.
// Until the shared canvas measuring lands this is the fixed no-canvas rule set.
export { fallbackMeasurer as textMeasurer } from "./measureStub";
