// The roll document model: records, defaults, factories and the pure functions over them.
export * from "./ids";
export * from "./roll";
export * from "./speed";
export * from "./styles";
export * from "./labels";
export * from "./cards";
export * from "./lists";
export * from "./logos";
export * from "./lanes";
export * from "./splits";
export * from "./departments";
export * from "./phases";
export * from "./migrate";
export * from "./templates";
export * from "./logoInk";
export * from "./logoKeys";
