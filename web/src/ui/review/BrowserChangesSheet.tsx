// The sheet around the review of browser edits: "Changes from the browser"
// to decide, or "What came in from the browser" to look back at a settle.
import { SheetFrame } from "../SheetFrame";
import { BrowserChangesReview, type BrowserChangesReviewProps } from "./BrowserChangesReview";

export function BrowserChangesSheet(props: Omit<BrowserChangesReviewProps, "inline">) {
  const title = props.mode === "receipt" ? "What came in from the browser" : "Changes from the browser";
  return (
    <SheetFrame title={title} onClose={props.onClose} locked={!!props.busy} wide>
      <BrowserChangesReview {...props} />
    </SheetFrame>
  );
}
