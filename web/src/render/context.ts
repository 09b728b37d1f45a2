// The 2D contexts frames are drawn on: the preview's canvas and off-screen render canvases.
export type DrawContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;
