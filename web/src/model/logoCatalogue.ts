// The catalogue of outside parties' credit logos: who may use each, which ending
// logo it can fill, and how to get the file when the logo library has none.
// Searching folds accents and case, so "Munchen" and "münchen" compare alike.

export type LogoGroup = "camera" | "post" | "union" | "incentive" | "funder" | "certification";

export interface LogoEntry {
  key: string;
  company?: string;
  name: string;
  group: LogoGroup;
  hosted: boolean;
  shaded?: boolean;
  keepColours?: boolean;
  words?: string[];
  fills?: string[];
  eligible?: string;
  howTo?: string[];
  contact: string;
}

export const logoGroups: readonly { key: LogoGroup; title: string }[] = Object.freeze([
  { key: "camera", title: "Cameras, lenses and rentals" },
  { key: "post", title: "Post, sound and formats" },
  { key: "union", title: "Unions and ratings" },
  { key: "incentive", title: "Incentives and film offices" },
  { key: "funder", title: "Funders and broadcasters" },
  { key: "certification", title: "Certifications" },
]);

type Extra = Partial<Omit<LogoEntry, "key" | "name" | "group" | "hosted">>;

function hosted(
  group: LogoGroup,
  key: string,
  name: string,
  eligible: string,
  contact: string,
  extra: Extra = {},
): LogoEntry {
  return { key, name, group, hosted: true, eligible, contact, ...extra };
}

function asked(
  group: LogoGroup,
  key: string,
  name: string,
  howTo: string[],
  contact: string,
  extra: Extra = {},
): LogoEntry {
  return { key, name, group, hosted: false, howTo, contact, ...extra };
}

export function postFacility(
  key: string,
  name: string,
  words: string[] = [],
  fills: string[] | null = [key],
  contact = "",
): LogoEntry {
  return {
    key,
    name,
    group: "post",
    hosted: false,
    company: name,
    ...(words.length ? { words } : {}),
    ...(fills && fills.length ? { fills } : {}),
    howTo: [
      `Ask ${name}. A facility's credit and logo are agreed in its contract with the production.`,
      "Drop the file they send on its spot.",
    ],
    contact,
  };
}

const arri = { company: "ARRI", fills: ["arri"] };
const red = { company: "RED" };
const shotOnRed = (model: string) => `For productions shot on a RED ${model} camera.`;

const camera: LogoEntry[] = [
  hosted("camera", "arri-alexa-35", "ARRI ALEXA 35", "For productions shot on the ALEXA 35.", "arri.com", {
    ...arri,
    words: ["alexa"],
  }),
  hosted("camera", "arri-alexa-lf", "ARRI ALEXA LF", "For productions shot on the ALEXA LF.", "arri.com", {
    ...arri,
    words: ["large format"],
  }),
  hosted(
    "camera",
    "arri-alexa-mini",
    "ARRI ALEXA Mini",
    "For productions shot on the ALEXA Mini or Mini LF.",
    "arri.com",
    arri,
  ),
  hosted(
    "camera",
    "red",
    "Shot on RED",
    "For productions shot on a RED camera. RED authorizes the Shot on RED logo for end credits.",
    "red.com",
    { ...red, shaded: true },
  ),
  hosted("camera", "red-v-raptor", "Shot on RED V-RAPTOR", shotOnRed("V-RAPTOR"), "red.com", red),
  hosted("camera", "red-komodo", "Shot on RED KOMODO", shotOnRed("KOMODO"), "red.com", red),
  hosted("camera", "red-monstro", "Shot on RED MONSTRO", shotOnRed("MONSTRO"), "red.com", { ...red, shaded: true }),
  hosted("camera", "red-helium", "Shot on RED HELIUM", shotOnRed("HELIUM"), "red.com", { ...red, shaded: true }),
  hosted("camera", "red-gemini", "Shot on RED GEMINI", shotOnRed("GEMINI"), "red.com", { ...red, shaded: true }),
  hosted("camera", "red-dragon", "Shot on RED DRAGON", shotOnRed("DRAGON"), "red.com", { ...red, shaded: true }),
  hosted("camera", "canon", "Canon", "For productions shot on Canon cameras or lenses.", "usa.canon.com", {
    company: "Canon",
  }),
  hosted(
    "camera",
    "canon-cinema-eos",
    "Canon Cinema EOS",
    "For productions shot on a Canon Cinema EOS camera.",
    "usa.canon.com",
    { company: "Canon", words: ["c300", "c500", "c70"] },
  ),
  hosted(
    "camera",
    "panavision",
    "Panavision",
    "For productions shot with Panavision cameras or lenses.",
    "panavision.com",
    { company: "Panavision", fills: ["panavision"] },
  ),
  hosted(
    "camera",
    "kodak",
    "Shot on Kodak Film",
    "For productions shot on Kodak motion picture film.",
    "kodak.com/motion",
    { company: "Kodak", fills: ["kodak"], words: ["film stock", "35mm", "16mm"] },
  ),
  hosted("camera", "atlas", "Atlas Lens Co.", "For productions shot on Atlas anamorphic lenses.", "atlaslensco.com", {
    company: "Atlas Lens Co",
    words: ["anamorphic"],
  }),
  hosted("camera", "hawk", "Filmed with Hawk", "For productions shot on Hawk anamorphic lenses.", "vantagefilm.com", {
    company: "Vantage Film",
    words: ["anamorphic"],
  }),
  hosted(
    "camera",
    "vantage",
    "Filmed with Vantage",
    "For productions shot with Vantage Film lenses.",
    "vantagefilm.com",
    { company: "Vantage Film" },
  ),
  hosted(
    "camera",
    "keslow",
    "Keslow Camera",
    "For productions that rented their camera package from Keslow Camera.",
    "keslowcamera.com",
    { company: "Keslow Camera" },
  ),
  hosted(
    "camera",
    "movietech",
    "MovieTech",
    "For productions that rented camera or grip from MovieTech.",
    "movietech.de",
    { company: "MovieTech", words: ["munich", "berlin", "prague"] },
  ),
];

const post: LogoEntry[] = [
  asked(
    "post",
    "dolby",
    "Dolby",
    ["Ask Dolby's licensing team; the logo comes with the format licence of the mix."],
    "dolby.com",
    { company: "Dolby", fills: ["dolby"], words: ["atmos", "vision"] },
  ),
  asked("post", "imax", "IMAX", ["Ask IMAX; the logo is granted with the IMAX release agreement."], "imax.com", {
    company: "IMAX",
    fills: ["imax"],
  }),
  asked("post", "dts", "DTS", ["Ask DTS licensing for the logo that goes with a DTS:X mix."], "dts.com", {
    company: "DTS",
  }),
  postFacility("company3", "Company 3", ["co3", "efilm"], ["company3"], "company3.com"),
  postFacility("deluxe", "Deluxe", [], ["deluxe"], "bydeluxe.com"),
  postFacility("fotokem", "FotoKem", [], ["fotokem"], "fotokem.com"),
  postFacility("picture-shop", "Picture Shop", [], ["picture-shop"], "pictureshop.com"),
  postFacility("light-iron", "Light Iron", [], ["light-iron"], "lightiron.com"),
  postFacility("skywalker", "Skywalker Sound", ["lucasfilm"], ["skywalker"], "skysound.com"),
  postFacility("technicolor", "Technicolor", ["the mill", "mpc"], ["technicolor"], "technicolor.com"),
  postFacility("harbor", "Harbor", [], null, "harborpicturecompany.com"),
  postFacility("formosa", "Formosa Group", [], null, "formosagroup.com"),
];

const union: LogoEntry[] = [
  asked(
    "union",
    "mpa",
    "MPA",
    [
      "Comes with your rating. The Classification and Rating Administration issues the certificate number and the seal with it.",
      "The MPA says the seal may not be self-applied. Use the file CARA sends.",
    ],
    "filmratings.com",
    { company: "MPA", fills: ["mpa"], words: ["rating", "cara", "mpaa"] },
  ),
  asked(
    "union",
    "iatse",
    "IATSE",
    [
      "Ask the production's IATSE local or the union's communications office for the bug.",
      "The jurisdiction lines around it are written for you.",
    ],
    "iatse.net",
    { company: "IATSE", fills: ["iatse"], words: ["animation guild", "839"] },
  ),
  asked(
    "union",
    "sag",
    "SAG-AFTRA",
    ["Ask your SAG-AFTRA business representative for the signatory logo."],
    "sagaftra.org",
    { company: "SAG-AFTRA", fills: ["sag"] },
  ),
  hosted("union", "actra", "ACTRA", "For productions made under an ACTRA agreement.", "actra.ca", { company: "ACTRA" }),
  asked("union", "teamsters", "Teamsters", ["Ask the production's Teamsters local for the logo."], "teamster.org", {
    company: "Teamsters",
    words: ["local 399"],
  }),
  asked("union", "icg", "ICG Local 600", ["Ask the International Cinematographers Guild for the bug."], "icg600.com", {
    company: "ICG",
    words: ["cinematographers guild"],
  }),
  asked("union", "dgc", "DGC", ["Ask the Directors Guild of Canada for the logo."], "dgc.ca", {
    company: "DGC",
    words: ["directors guild canada"],
  }),
];

const fundedBy = (who: string) => `For productions funded by ${who}.`;
const incentiveOf = (office: string) => [`Ask the ${office}. The logo comes with the incentive's credit requirements.`];

const incentive: LogoEntry[] = [
  hosted(
    "incentive",
    "place:New Mexico",
    "New Mexico Film Office",
    "For productions that received the New Mexico film production tax credit. It shows for 3 seconds before the crew crawl.",
    "nmfilm.com",
    { words: ["nm"] },
  ),
  hosted("incentive", "place:Australia", "Screen Australia", fundedBy("Screen Australia"), "screenaustralia.gov.au", {
    keepColours: true,
  }),
  hosted(
    "incentive",
    "ontario-creates",
    "Ontario Creates",
    "For productions that received an Ontario production tax credit.",
    "ontariocreates.ca",
    { fills: ["place:Ontario"], words: ["toronto"] },
  ),
  hosted("incentive", "screen-scotland", "Screen Scotland", fundedBy("Screen Scotland"), "screen.scot", {
    fills: ["place:Scotland"],
    words: ["glasgow", "edinburgh"],
  }),
  hosted(
    "incentive",
    "place:Iceland",
    "Film in Iceland",
    "For productions that received the Icelandic production reimbursement.",
    "filminiceland.com",
  ),
  hosted(
    "incentive",
    "place:Czech Republic",
    "Czech Film Incentives",
    "For productions that received the Czech film incentive.",
    "filmcommission.cz",
    { words: ["prague", "czechia"] },
  ),
  hosted(
    "incentive",
    "place:Hungary",
    "Hungarian Film Incentive",
    "For productions that received the Hungarian film tax incentive.",
    "nfi.hu",
    { words: ["budapest"] },
  ),
  hosted("incentive", "dfff", "German Federal Film Fund (DFFF)", fundedBy("the German Federal Film Fund"), "ffa.de", {
    fills: ["place:Germany"],
    words: ["germany", "ffa"],
  }),
  asked(
    "incentive",
    "place:Georgia",
    "Georgia Film Office",
    [
      "Ask the Georgia Film Office for the Georgia peach logo once the tax credit is certified.",
      "It must show for 5 seconds before the crew crawl. Finish the roll puts it there.",
    ],
    "georgia.org/film",
    { words: ["ga", "atlanta", "peach"] },
  ),
  asked(
    "incentive",
    "place:Louisiana",
    "Louisiana Entertainment",
    incentiveOf("Louisiana Entertainment office"),
    "louisianaentertainment.gov",
    { words: ["new orleans"] },
  ),
  asked(
    "incentive",
    "place:Texas",
    "Texas Film Commission",
    incentiveOf("Texas Film Commission"),
    "gov.texas.gov/film",
    { words: ["austin"] },
  ),
  asked(
    "incentive",
    "place:Pennsylvania",
    "Pennsylvania Film Office",
    incentiveOf("Pennsylvania Film Office"),
    "filminpa.com",
    { words: ["pittsburgh", "philadelphia"] },
  ),
  asked(
    "incentive",
    "place:New Zealand",
    "New Zealand Film Commission",
    incentiveOf("New Zealand Film Commission"),
    "nzfilm.co.nz",
    { words: ["nzsg", "screen production grant"] },
  ),
  asked(
    "incentive",
    "place:Canada",
    "Canada (CPTC)",
    ["Ask the Canadian Audio-Visual Certification Office for the CPTC logo.", "It keeps its own colours on the roll."],
    "canada.ca/cavco",
    { words: ["cavco", "tax credit"] },
  ),
  asked("incentive", "creative-bc", "Creative BC", incentiveOf("Creative BC office"), "creativebc.com", {
    fills: ["place:British Columbia"],
    words: ["vancouver"],
  }),
  asked("incentive", "sodec", "SODEC", incentiveOf("SODEC"), "sodec.gouv.qc.ca", {
    fills: ["place:Quebec"],
    words: ["montreal"],
  }),
  asked("incentive", "vicscreen", "VicScreen", incentiveOf("VicScreen office"), "vicscreen.vic.gov.au", {
    fills: ["place:Victoria"],
    words: ["melbourne"],
  }),
  asked("incentive", "screen-nsw", "Screen NSW", incentiveOf("Screen NSW office"), "screen.nsw.gov.au", {
    words: ["sydney", "new south wales"],
  }),
  asked(
    "incentive",
    "screen-queensland",
    "Screen Queensland",
    incentiveOf("Screen Queensland office"),
    "screenqueensland.com.au",
    { words: ["brisbane", "gold coast"] },
  ),
  asked("incentive", "screen-ireland", "Screen Ireland", incentiveOf("Screen Ireland office"), "screenireland.ie", {
    words: ["dublin"],
  }),
  asked(
    "incentive",
    "northern-ireland-screen",
    "Northern Ireland Screen",
    incentiveOf("Northern Ireland Screen office"),
    "northernirelandscreen.co.uk",
    { words: ["belfast"] },
  ),
];

const funder: LogoEntry[] = [
  hosted("funder", "cmf", "Canada Media Fund", fundedBy("the Canada Media Fund"), "cmf-fmc.ca", { words: ["fmc"] }),
  hosted(
    "funder",
    "czech-audiovisual-fund",
    "Czech Audiovisual Fund",
    fundedBy("the Czech Audiovisual Fund"),
    "fondkinematografie.cz",
  ),
  hosted(
    "funder",
    "medienboard",
    "Medienboard Berlin-Brandenburg",
    fundedBy("Medienboard Berlin-Brandenburg"),
    "medienboard.de",
  ),
  hosted("funder", "fff-bayern", "FFF Bayern", fundedBy("FFF Bayern"), "fff-bayern.de", {
    words: ["munich", "bavaria"],
  }),
  hosted(
    "funder",
    "creative-europe-media",
    "Creative Europe MEDIA",
    fundedBy("Creative Europe MEDIA"),
    "culture.ec.europa.eu",
    { words: ["european union"] },
  ),
  hosted(
    "funder",
    "justfilms",
    "Ford Foundation JustFilms",
    fundedBy("Ford Foundation JustFilms"),
    "fordfoundation.org",
    { company: "Ford Foundation" },
  ),
  hosted(
    "funder",
    "film-independent",
    "Film Independent",
    "For productions supported by a Film Independent program.",
    "filmindependent.org",
  ),
  hosted("funder", "gotham", "The Gotham", "For productions supported by The Gotham.", "thegotham.org"),
  asked(
    "funder",
    "telefilm",
    "Telefilm Canada",
    ["Ask your Telefilm Canada analyst for the logo and its credit wording."],
    "telefilm.ca",
  ),
  asked("funder", "eurimages", "Eurimages", ["Ask the Eurimages secretariat for the logo."], "coe.int/eurimages"),
  asked("funder", "bfi", "BFI", ["Ask your BFI executive for the lottery-funded logo."], "bfi.org.uk", {
    words: ["british film institute", "lottery"],
  }),
  asked(
    "funder",
    "sundance",
    "Sundance Institute",
    ["Ask the Sundance Institute program that supported the film."],
    "sundance.org",
  ),
];

const certification: LogoEntry[] = [
  asked(
    "certification",
    "humane",
    "American Humane",
    [
      "Ask your American Humane certified safety representative for the end-credit disclaimer and logo.",
      "The certificate number goes under it.",
    ],
    "humanepro.org",
    { fills: ["humane"], words: ["no animals were harmed"] },
  ),
  asked(
    "certification",
    "ema-green-seal",
    "EMA Green Seal",
    ["Ask the Environmental Media Association once the production earns the seal."],
    "green4ema.org",
  ),
  asked(
    "certification",
    "albert",
    "BAFTA Albert",
    ["Ask albert once the production is certified."],
    "wearealbert.org",
    { words: ["sustainability"] },
  ),
  asked("certification", "ecoprod", "Ecoprod", ["Ask Ecoprod once the production holds its label."], "ecoprod.com"),
];

export const logoCatalogue: readonly LogoEntry[] = Object.freeze([
  ...camera,
  ...post,
  ...union,
  ...incentive,
  ...funder,
  ...certification,
]);

const byKey = new Map(logoCatalogue.map((e) => [e.key, e]));

export function logoEntry(key: string): LogoEntry | undefined {
  return byKey.get(key);
}

// ---------------------------------------------------------------- search

export function foldText(text: string): string {
  return text.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
}

export function foldTokens(text: string): string[] {
  return foldText(text)
    .split(/[^\p{L}\p{N}]+/u)
    .filter((t) => t !== "");
}

function matches(query: readonly string[], text: string): boolean {
  const tokens = foldTokens(text);
  return query.every((q) => tokens.some((t) => t.startsWith(q)));
}

export function searchLogos(query: string, entries: readonly LogoEntry[] = logoCatalogue): LogoEntry[] {
  const q = foldTokens(query);
  if (q.length === 0) return [...entries];
  const byName = entries.filter((e) => matches(q, e.name));
  const rest = entries.filter(
    (e) => !byName.includes(e) && matches(q, [e.name, e.company ?? "", ...(e.words ?? [])].join(" ")),
  );
  return [...byName, ...rest];
}

const companyStopWords = new Set(
  "camera cameras lens lenses rental rentals sound post studio studios lighting equipment film films digital cinema the and inc llc ltd co company".split(
    " ",
  ),
);

export function logosForCompany(company: string): LogoEntry[] {
  const input = company.trim();
  if (input === "") return [];
  const folded = foldText(input);
  const own = logoCatalogue.filter((e) => e.company !== undefined && foldText(e.company) === folded);
  if (own.length > 0) return own;
  const facilities = logoCatalogue.filter((e) => e.group === "camera" || e.group === "post");
  const found = searchLogos(input, facilities);
  if (found.length > 0) return found;
  const kept = foldTokens(input).filter((t) => t.length >= 2 && !companyStopWords.has(t));
  return kept.length === 0 ? [] : searchLogos(kept.join(" "), facilities);
}

export function logosForNeed(needKey: string): LogoEntry[] {
  const found = logoCatalogue.filter((e) => e.key === needKey || (e.fills ?? []).includes(needKey));
  if (found.length === 0 && needKey.startsWith("other:")) return logosForCompany(needKey.slice("other:".length));
  return found;
}
