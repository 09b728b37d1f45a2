// Application-wide window events of the frame.

// File > Open: import a production file.
export const openFileEvent = "ov:open-file";
// Open the About sheet.
export const aboutEvent = "ov:about";
// Open the problem report; its detail may carry an `attach` text.
export const problemEvent = "ov:problem";
