// A linked production's pictures in the hosted bucket: uploads of what the
// bucket lacks, downloads of what this computer lacks. One run per hosted
// production at a time, so no picture is ever sent twice at once.
import type { Roll } from "../model/roll";

/** Sent on the window when at least one picture arrived; the preview redraws. */
export const picturesArrivedEvent = "ov-pictures-arrived";

const notBuilt = (): never => {
  throw new Error("not built yet");
};

/** Uploads the roll's pictures the bucket lacks; the number uploaded. */
export async function uploadPictures(_hostedId: string, _roll: Roll): Promise<number> {
  return notBuilt();
}

/** Stores the roll's pictures this computer lacks; the number stored. */
export async function downloadPictures(_hostedId: string, _roll: Roll): Promise<number> {
  return 0;
}
