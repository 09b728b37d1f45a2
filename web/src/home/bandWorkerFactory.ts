// The band's worker, bundled with the layout and the frame drawer and started
// from the page's own bytes, so it needs no file at a path.
import BandWorker from "./bandWorker?worker&inline";

export function makeBandWorker(): Worker {
  return new BandWorker({ name: "band" });
}
