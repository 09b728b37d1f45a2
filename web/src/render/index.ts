// Frame drawing: timeline frames and laid-out documents on a 2D context.
export * from "./context";
export * from "./draw";
export * from "./pictures";
export * from "./resample";
export * from "../shell/busy";
export * from "./renderRoll";
