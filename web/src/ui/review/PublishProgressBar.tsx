// How far a publish is: a bar and "Rendering the review copy · 36%".
import type { PublishProgress } from "../../cloud/publish";
import { publishPercent, publishProgressText } from "../../cloud/publishProgress";

export function PublishProgressBar({ progress }: { progress: PublishProgress }) {
  const percent = publishPercent(progress);
  return (
    <div className="publish-bar">
      <div className="prog" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
        <div className="bar" style={{ width: `${percent}%` }} />
      </div>
      <span className="publish-label">{publishProgressText(progress)}</span>
    </div>
  );
}
