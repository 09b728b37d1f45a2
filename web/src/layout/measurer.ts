// The one measurer timelines lay out with and frames are drawn with, so that the
// drawn baselines agree with the laid-out boxes.
export { sharedMeasurer as textMeasurer } from "./measure";
