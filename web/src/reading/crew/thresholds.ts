// The score thresholds of the crew grid reader in one place, named by what they
// decide.

/** A cell at or above this person score is a certain person. */
export const certainPerson = 0.9;
/** A likely person: a name column's cells, a name beside a title. */
export const likelyPerson = 0.55;
/** Person-like: a name under a title row, a name after a title with a colon. */
export const personLike = 0.5;
/** Title-like: at or above this title score a cell reads as a job title. */
export const titleLike = 0.6;
/** The least average that lets a column be read as roles, names or characters. */
export const columnFloor = 0.35;
/** The share of department headings that turns a row of departments sideways. */
export const departmentsAcrossShare = 0.75;
/** The share of the cells below such a row that must read as people. */
export const peopleBelowShare = 0.6;
/** A department column's department share must beat its title average by this. */
export const departmentShareLead = 0.5;
/** Two name-column values closer than this leave the question to the user. */
export const nameTieMargin = 0.15;
/** Rows below a header row searched for titles followed by people. */
export const headerLookahead = 15;
/** How far a header may move to reach its data column. */
export const headerReach = 3;
/** How far a region's start may differ from a later header's and still end it. */
export const regionReach = 3;
