// The fixed crew vocabulary of production documents: column header texts,
// section labels, department names as call sheets write them, and the word
// lists that mark job titles, characters, companies, services and placeholders.
// Texts are in their match-key form (lower case, punctuation as spaces).

export type ColumnKind =
  | "role"
  | "name"
  | "castName"
  | "character"
  | "department"
  | "first"
  | "last"
  | "middle"
  | "suffix"
  | "combined"
  | "contact"
  | "other"
  | "index";

export const columnHeaderSynonyms: Readonly<Record<ColumnKind, readonly string[]>> = {
  role: [
    "position", "title", "job", "job title", "role", "crew position", "crew title", "crew role", "credit title",
    "occupation", "crew", "roles", "role character", "position character", "job character", "credit role",
    "position and name", "title and name", "job and name", "position name", "title name",
  ],
  name: [
    "name", "full name", "crew name", "person", "credit name", "credited name", "credited as", "legal name", "names",
    "worker name", "employee name", "name last first", "name surname first", "last first",
  ],
  castName: [
    "actor", "actress", "performer", "talent", "cast", "cast member", "principal talent", "played by", "actor name",
    "cast name", "performer name", "portrayed by", "actor actress",
  ],
  character: ["character", "character name", "part", "playing"],
  department: ["department", "dept", "section", "group", "category", "block name", "dept name"],
  first: ["first name", "first", "given name", "firstname"],
  last: ["last name", "last", "surname", "family name", "lastname"],
  middle: ["middle name", "middle initial", "middle"],
  suffix: ["suffix", "name suffix"],
  combined: ["credit", "credits", "credit line"],
  contact: [
    "phone", "mobile", "cell", "email", "e mail", "contact", "phone number", "main", "other", "cell phone",
    "mobile phone", "address", "home address", "emergency contact",
  ],
  other: [
    "call", "wrap", "call time", "set call", "out", "lose", "in", "p u", "pick up", "pickup", "h mu w", "mu war",
    "on set", "status", "swf", "union", "worker type", "onboarded", "notes", "note", "loc", "rate", "make up notes",
    "rpt to", "rpt at", "report to", "lv", "rpt", "report", "leave", "credit notes", "imdb name id", "imdb id",
    "name id", "start date", "end date", "hire date", "week ending", "union local", "pay rate", "deal memo",
    "loan out", "shirt size", "agent", "agent name", "talent agent", "agency contact", "representation", "rep",
  ],
  index: [
    "#", "id", "no", "qty", "seq", "sequence", "billing", "billing order", "employee id", "employee no",
    "employee number",
  ],
};

/** Header texts of the column that orders cast billing. */
export const billingHeaders: readonly string[] = [
  "seq", "sequence", "billing", "billing order", "order", "cast #", "cast no", "#", "no",
];

export type SectionKind = "cast" | "extras" | "client" | "vendor" | "ignore";

export const sectionLabels: Readonly<Record<SectionKind, readonly string[]>> = {
  cast: [
    "cast", "talent", "principal talent", "principal cast", "cast and day players", "actors", "day players",
    "cast members",
  ],
  extras: [
    "extras", "background", "background actors", "bg", "bkgd", "stand ins", "standins", "stand ins and background",
    "background and stand ins", "atmosphere", "standins and background atmosphere",
  ],
  client: ["client", "clients", "agency", "agencies"],
  vendor: ["vendor", "vendors", "equipment", "equip", "item", "location reps", "vendors and equipment"],
  ignore: [
    "schedule", "advance schedule", "production report", "daily report", "production notes", "important notes",
    "notes", "department notes", "catering notes", "additional notes", "picture vehicles", "production summary",
    "daily footage log", "walkie channels", "transportation notes", "pick ups", "pickups", "catering ready times",
    "ready times", "meal counts", "points of contact", "set scene description", "sc #", "scenes",
    "special instructions", "red flags", "quote of the day", "fun fact of the day", "fun fact", "fun facts",
    "head count", "headcount", "total", "meal", "weather", "hospital", "parking", "location and parking",
  ],
};

export const sceneScheduleWords: readonly string[] = [
  "scene", "sc", "set and description", "set description", "d n", "pgs", "location notes",
];

export const crewListWords: readonly string[] = [
  "crew", "additional crew", "other crew", "additional labor", "add l labor", "addl labor", "additional labour",
  "additional", "other add crew", "production crew", "crew list", "full crew", "crew roster", "crew members",
  "complete crew", "full credits",
];

/** Department names as documents write them, besides each heading's own. */
export const departmentSynonyms: readonly (readonly [heading: string, labels: readonly string[]])[] = [
  ["FILMMAKERS", [
    "filmmakers", "above the line", "writing", "writers office", "writers room", "directed by", "writing credits",
    "written by", "produced by",
  ]],
  ["PRODUCTION", [
    "production", "prod", "production office", "production support", "pa nation", "pas", "production assistants",
    "assistant directors", "ads", "ad", "management", "episode production", "production management",
    "second unit or assistant director", "second unit director or assistant director",
  ]],
  ["CAMERA", ["camera", "cam", "cinematography by", "camera and electrical"]],
  ["AERIAL", ["aerial", "aerials", "uav", "drone"]],
  ["PRODUCTION SOUND", ["production sound", "sound", "audio", "audio visual", "av"]],
  ["CONTINUITY", ["continuity", "script", "script and continuity"]],
  ["ART DEPARTMENT", ["art", "production design by", "art direction by", "art direction"]],
  ["SET DECORATION", [
    "set decoration", "set dec", "set decorating", "set dressing", "set decorating props", "set decoration by",
  ]],
  ["PROPERTY", ["property", "props", "prop"]],
  ["CONSTRUCTION", ["construction"]],
  ["COSTUME", ["costume", "costumes", "wardrobe", "ward", "costume design by", "costume and wardrobe"]],
  ["MAKEUP", [
    "makeup", "make up", "hair and makeup", "makeup hair", "make up hair", "hmu", "vanities", "makeup wardrobe",
    "make up wardrobe",
  ]],
  ["HAIR", ["hair"]],
  ["GRIP", ["grip", "grips", "grip rigging", "rigging"]],
  ["ELECTRIC", ["electric", "electrical", "lighting", "electric rigging", "g and e", "grip and electric"]],
  ["SPECIAL EFFECTS", ["special effects", "sfx", "spfx"]],
  ["STUNTS", ["stunts", "stunt", "stunts and armourer", "stunts and armorer"]],
  ["CASTING", ["casting", "casting by"]],
  ["LOCATIONS", ["locations", "location", "location support", "location management"]],
  ["TRANSPORTATION", ["transportation", "transpo", "transport", "drivers"]],
  ["CRAFT SERVICE & CATERING", ["craft service", "craft services", "catering", "crafty", "catering crafty"]],
  ["ACCOUNTING", ["accounting", "payroll"]],
  ["SET SAFETY", [
    "set safety", "safety", "medical", "medic", "health and safety", "medic fire safety", "security",
  ]],
  ["POST PRODUCTION", ["post production", "post", "postproduction"]],
  ["EDITORIAL", ["editorial", "editing", "film editing by", "editing by"]],
  ["COLOR & FINISHING", ["color", "colour", "finishing"]],
  ["VISUAL EFFECTS", ["visual effects", "vfx", "animation"]],
  ["TITLE DESIGN", ["title design", "titles"]],
  ["MUSIC", ["music", "music by", "original music by"]],
  ["SOUND POST", ["sound post", "post sound", "sound design"]],
  ["ADR & FOLEY", ["adr", "foley"]],
  ["RECREATIONS", [
    "recreations", "recreation", "recreations crew", "recreation crew", "recreations unit", "reenactments",
    "reenactment", "re enactments", "re enactment", "drama unit", "dramatizations", "dramatisations",
    "reconstruction crew", "reconstruction sequences crew", "reconstruction unit", "reenactment unit", "drama crew",
  ]],
  ["RECREATIONS CAST", [
    "recreation cast", "reenactment cast", "re enactment cast", "drama cast", "dramatization cast",
    "dramatisation cast", "reconstruction cast", "reconstruction sequences cast",
  ]],
];

/** Headings a job title never overrides. */
export const nonStandardSections: readonly string[] = ["RECREATIONS", "RECREATIONS CAST"];

/** Words in a job title that tell its department, first rule first. */
export const titleWordRules: readonly (readonly [heading: string, words: readonly string[]])[] = [
  ["ACCOUNTING", ["accountant", "accountants", "accounting", "payroll", "bookkeeper", "cashier", "auditor"]],
  ["TRANSPORTATION", ["driver", "drivers", "transportation", "transport", "dispatcher", "chauffeur", "mechanic"]],
  ["SET SAFETY", ["medic", "medics", "nurse", "paramedic", "safety", "security", "covid", "health"]],
  ["CRAFT SERVICE & CATERING", [
    "caterer", "caterers", "catering", "chef", "cook", "craft service", "craft services", "crafty", "kitchen",
  ]],
  ["CONSTRUCTION", [
    "carpenter", "carpenters", "plasterer", "plasterers", "painter", "painters", "scenic", "construction",
    "labourer", "labourers", "laborer", "laborers", "welder", "sculptor", "greens", "greensman", "standby",
  ]],
  ["COSTUME", [
    "costumer", "costumers", "tailor", "tailors", "seamstress", "stitcher", "cutter", "dyer", "ager", "wardrobe",
    "costume",
  ]],
  ["HAIR", ["hair", "hairstylist", "hairstylists", "barber", "wig", "wigs", "wigmaker"]],
  ["MAKEUP", ["makeup", "make up", "prosthetic", "prosthetics"]],
  ["VISUAL EFFECTS", [
    "compositor", "compositors", "compositing", "animator", "animators", "animation", "modeler", "modelers",
    "modeller", "modellers", "rotoscope", "roto", "matchmove", "match move", "previs", "postvis", "lidar", "texture",
    "lighting td", "fx td", "cg", "cgi", "vfx", "matte painter", "layout artist", "rigging td", "creature",
  ]],
  ["COLOR & FINISHING", [
    "colorist", "colourist", "color", "colour", "grader", "grading", "online editor", "conform", "finishing",
  ]],
  ["MUSIC", ["orchestrator", "orchestrators", "copyist", "music", "score", "composer", "conductor", "musician"]],
  ["SOUND POST", [
    "foley", "adr", "re recording", "dialogue editor", "sound effects", "sound designer", "sound editor",
  ]],
  ["EDITORIAL", ["editor", "editorial", "dailies", "assistant editor"]],
  ["LOCATIONS", ["location", "locations", "unit assistant", "unit manager"]],
  ["STUNTS", ["stunt", "stunts"]],
  ["LEGAL", ["legal", "clearance", "clearances", "lawyer", "attorney", "counsel"]],
  ["PRODUCTION", [
    "publicist", "publicity", "tutor", "teacher", "assistant to", "production assistant", "coordinator",
    "secretary", "runner", "pa",
  ]],
];

/** Section headings that imply their people's job. */
export const jobWords: readonly (readonly [words: string, heading: string])[] = [
  ["director", "FILMMAKERS"],
  ["writer", "FILMMAKERS"],
  ["producer", "FILMMAKERS"],
  ["composer", "MUSIC"],
  ["cinematographer", "CAMERA"],
  ["editor", "EDITORIAL"],
  ["casting director", "CASTING"],
  ["production designer", "ART DEPARTMENT"],
  ["art director", "ART DEPARTMENT"],
  ["set decorator", "SET DECORATION"],
  ["costume designer", "COSTUME"],
  ["production manager", "PRODUCTION"],
  ["second unit director or assistant director", "PRODUCTION"],
  ["second unit or assistant director", "PRODUCTION"],
  ["thanks", "SPECIAL THANKS"],
  ["special thanks", "SPECIAL THANKS"],
];

/** Title-ending vehicle words: a truck or van title is a driver's. */
export const vehicleWords: readonly string[] = [
  "truck", "stakebed", "stake bed", "van", "shorty", "trailer", "tractor", "honey wagon", "cube", "sprinter",
  "cargo", "tr", "convertible",
];

// Each of these also counts with a plural "s" or "es".
export const titleWords: readonly string[] = [
  "assistant", "asst", "coordinator", "coord", "supervisor", "sup", "operator", "op", "manager", "mgr", "director",
  "dir", "designer", "technician", "tech", "artist", "mixer", "editor", "producer", "master", "grip", "gaffer",
  "electrician", "electric", "driver", "captain", "scout", "dresser", "decorator", "carpenter", "painter",
  "stylist", "medic", "pa", "intern", "consultant", "photographer", "teacher", "officer", "writer", "composer",
  "colorist", "compositor", "animator", "accountant", "buyer", "shopper", "swing", "wrangler", "utility", "loader",
  "puller", "foreman", "lead", "key", "boom", "dit", "vtr", "bts", "stills", "hmu", "hmua", "mua", "upm", "dp",
  "ad", "camera", "sound", "makeup", "hair", "wardrobe", "costumer", "prop", "craft", "crafty", "caterer",
  "security", "covid", "chef", "barber", "tailor", "standby", "playback", "teleprompter", "precision", "stunt",
  "double", "creative", "account", "executive", "showrunner", "ep", "associate", "line", "post", "social", "media",
  "data", "digital", "drone", "pilot", "armourer", "armorer", "nurse", "actor", "actress", "cinematographer",
];

export const characterWords: readonly string[] = [
  "mom", "mother", "dad", "father", "guy", "girl", "boy", "man", "woman", "lady", "kid", "kids", "son", "daughter",
  "brother", "sister", "grandpa", "grandma", "grandmother", "grandfather", "husband", "wife", "partner", "friend",
  "nurse", "doctor", "officer", "cop", "detective", "agent", "waiter", "waitress", "bartender", "customer",
  "runner", "athlete", "delivery", "narrator", "voice", "herself", "himself", "themself", "boyfriend",
  "girlfriend", "teen", "teenager", "student", "coach", "boss", "neighbour", "neighbor", "stranger", "passenger",
  "guard", "soldier", "king", "queen", "prince", "princess", "priest", "mayor", "reporter", "host", "hippie",
  "chubby", "college", "baby", "old", "young",
];

export const companyWords: readonly string[] = [
  "inc", "llc", "ltd", "corp", "co", "company", "rental", "rentals", "studio", "studios", "productions", "catering",
  "lighting", "insurance", "service", "services", "supply", "supplies", "enterprise", "enterprises", "group",
  "agency", "industries", "creations", "partners", "division", "optics", "equipment", "trucking", "locations",
  "potty", "panavision", "cinelease",
];

/** Words of a vendor line that names a service rather than a job. */
export const serviceWords: readonly string[] = [
  "catering", "caterer", "caterers", "craft service", "craft services", "equipment", "equip", "rental", "rentals",
  "supplies", "expendables", "service", "services", "payroll", "insurance", "walkie", "walkies", "radio", "radios",
  "honey wagon", "honey wagons", "restroom", "restrooms", "toilet", "toilets", "truck", "trucks", "vehicle",
  "vehicles", "picture car", "picture cars", "camera car", "camera cars", "generator", "generators", "dailies",
  "lab", "laboratory", "stock footage", "storage", "hard drive", "hard drives", "permit", "permits", "stage",
  "stages", "facility", "facilities", "security", "compliance", "teleprompter", "teleprompters",
];

/** Header words of contact columns that belong to someone other than the person. */
export const agentContactWords: readonly string[] = [
  "agent", "agency", "manager", "mgmt", "rep", "reps", "representation", "publicist", "assistant", "emergency",
  "parent", "guardian", "spouse", "lawyer", "attorney", "account", "accounts", "payroll",
];

/** Words in a tab's name that mark a tab of notes rather than crew. */
export const notesTabWords: readonly string[] = [
  "notes", "note", "info", "information", "emergency", "contact", "contacts", "location", "locations", "parking",
  "vendor", "vendors", "hospital", "hospitals", "directions", "map", "maps", "wifi", "weather",
];

/** Acronyms a title-cased role writes in capitals. */
export const roleAcronyms: readonly string[] = [
  "adr", "vfx", "sfx", "spfx", "dit", "di", "cg", "cgi", "2d", "3d", "upm", "ad", "ac", "pa", "dp", "dop", "hod",
  "imax", "tv", "bts", "epk", "uav", "hmu", "ai", "ii", "iii", "usa", "uk", "llc", "bb", "bbe", "bbg", "td", "fx",
  "lx", "vtr", "dmt", "pga", "wga", "dga", "vp", "svp", "evp", "ep", "covid", "vo", "aclt", "clt", "apoc", "poc",
  "cco", "ceo", "cfo", "coo", "cmo", "fso", "fsa", "sag",
];

/** Small words a title-cased role keeps in lower case. */
export const roleSmallWords: readonly string[] = [
  "a", "an", "and", "as", "at", "by", "for", "in", "of", "on", "or", "the", "to", "with",
];

/** Particles that may stand uncapitalised inside a person's name. */
export const nameParticles: readonly string[] = [
  "de", "da", "del", "della", "di", "van", "von", "der", "den", "la", "le", "du", "dos", "bin", "al", "el",
];
