// Layout: documents from blocks, the layout engine, card pages and picture slides.
export * from "./types";
export * from "./measure";
export * from "./geometry";
export * from "./engine";
export * from "./songs";
export * from "./blocks";
export * from "./pagination";
export * from "./slides";
export * from "./timeline";
export * from "./proxies";
