// Editing the roll: the reducer with its action types and handlers, the edit
// history, the menu item builders and the compound picture moves.
export * from "./actionTypes";
export * from "./actions";
export * from "./rowMoves";
export * from "./dayPlayers";
export * from "./intakeQuestions";
export * from "./pictures";
export * from "./menus";
export * from "./history";
export * from "./styleTemplates";
export { namesKeptKey } from "./blockActions";
