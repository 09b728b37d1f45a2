// Window events that coordinate the editor's panels and its preview.

export const showPictureEvent = "ov-show-picture";
export const openFinishRollEvent = "ov-open-finish-roll";
export const focusFieldEvent = "ov-focus-field";

export interface ShowPictureDetail {
  blockId: string;
  pictureId?: string;
  logoId?: string;
}

/** The text being edited: its kind, block and, where there is one, row. */
export interface FieldRef {
  k: string;
  block: string;
  row?: string;
  field?: string;
  index?: number;
}

export function focusField(detail: FieldRef | null): void {
  window.dispatchEvent(new CustomEvent<FieldRef | null>(focusFieldEvent, { detail }));
}
