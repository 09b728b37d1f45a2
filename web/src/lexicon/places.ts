// Places: countries, regions, big cities, US states and Canadian provinces, with
// which units shooting elsewhere are recognised in tab names, file names, header
// rows and job titles.
import { cellText } from "./cells";

const countries = [
  "Afghanistan",
  "Albania",
  "Algeria",
  "Andorra",
  "Angola",
  "Argentina",
  "Armenia",
  "Australia",
  "Austria",
  "Azerbaijan",
  "Bahamas",
  "Bahrain",
  "Bangladesh",
  "Barbados",
  "Belarus",
  "Belgium",
  "Belize",
  "Bhutan",
  "Bolivia",
  "Bosnia",
  "Botswana",
  "Brazil",
  "Bulgaria",
  "Cambodia",
  "Cameroon",
  "Canada",
  "Chile",
  "China",
  "Colombia",
  "Costa Rica",
  "Croatia",
  "Cuba",
  "Cyprus",
  "Czech Republic",
  "Czechia",
  "Denmark",
  "Dominican Republic",
  "Ecuador",
  "Egypt",
  "Estonia",
  "Ethiopia",
  "Fiji",
  "Finland",
  "France",
  "Georgia",
  "Germany",
  "Ghana",
  "Greece",
  "Greenland",
  "Guatemala",
  "Honduras",
  "Hong Kong",
  "Hungary",
  "Iceland",
  "India",
  "Indonesia",
  "Iran",
  "Iraq",
  "Ireland",
  "Northern Ireland",
  "Israel",
  "Italy",
  "Jamaica",
  "Japan",
  "Jordan",
  "Kazakhstan",
  "Kenya",
  "Korea",
  "South Korea",
  "Kuwait",
  "Laos",
  "Latvia",
  "Lebanon",
  "Lithuania",
  "Luxembourg",
  "Madagascar",
  "Malaysia",
  "Maldives",
  "Malta",
  "Mauritius",
  "Mexico",
  "Moldova",
  "Monaco",
  "Mongolia",
  "Montenegro",
  "Morocco",
  "Mozambique",
  "Myanmar",
  "Namibia",
  "Nepal",
  "Netherlands",
  "Holland",
  "New Zealand",
  "Nicaragua",
  "Nigeria",
  "North Macedonia",
  "Norway",
  "Oman",
  "Pakistan",
  "Panama",
  "Paraguay",
  "Peru",
  "Philippines",
  "Poland",
  "Portugal",
  "Puerto Rico",
  "Qatar",
  "Romania",
  "Russia",
  "Rwanda",
  "Saudi Arabia",
  "Scotland",
  "Senegal",
  "Serbia",
  "Singapore",
  "Slovakia",
  "Slovenia",
  "South Africa",
  "Spain",
  "Sri Lanka",
  "Sweden",
  "Switzerland",
  "Taiwan",
  "Tanzania",
  "Thailand",
  "Tunisia",
  "Turkey",
  "Türkiye",
  "Uganda",
  "Ukraine",
  "United Arab Emirates",
  "UAE",
  "United Kingdom",
  "UK",
  "England",
  "Wales",
  "United States",
  "USA",
  "US",
  "Uruguay",
  "Uzbekistan",
  "Venezuela",
  "Vietnam",
  "Zambia",
  "Zimbabwe",
  "Abu Dhabi",
  "Dubai",
  "Svalbard",
  "Tahiti",
  "Bali",
];

const countryAliases: [string, string][] = [
  ["united kingdom", "UK"],
  ["great britain", "UK"],
  ["britain", "UK"],
  ["united states", "US"],
  ["usa", "US"],
  ["u.s.", "US"],
  ["u.s.a.", "US"],
  ["america", "US"],
  ["united arab emirates", "UAE"],
  ["czechia", "Czech Republic"],
  ["holland", "Netherlands"],
  ["türkiye", "Turkey"],
  ["south korea", "Korea"],
];

const citiesAbroad: [string, string][] = [
  ["London", "UK"],
  ["Manchester", "UK"],
  ["Liverpool", "UK"],
  ["Glasgow", "Scotland"],
  ["Edinburgh", "Scotland"],
  ["Belfast", "Northern Ireland"],
  ["Cardiff", "Wales"],
  ["Dublin", "Ireland"],
  ["Paris", "France"],
  ["Marseille", "France"],
  ["Nice", "France"],
  ["Lyon", "France"],
  ["Rome", "Italy"],
  ["Venice", "Italy"],
  ["Naples", "Italy"],
  ["Milan", "Italy"],
  ["Florence", "Italy"],
  ["Sicily", "Italy"],
  ["Sardinia", "Italy"],
  ["Matera", "Italy"],
  ["Madrid", "Spain"],
  ["Barcelona", "Spain"],
  ["Seville", "Spain"],
  ["Canary Islands", "Spain"],
  ["Gran Canaria", "Spain"],
  ["Tenerife", "Spain"],
  ["Lisbon", "Portugal"],
  ["Porto", "Portugal"],
  ["Berlin", "Germany"],
  ["Munich", "Germany"],
  ["Hamburg", "Germany"],
  ["Cologne", "Germany"],
  ["Vienna", "Austria"],
  ["Prague", "Czech Republic"],
  ["Budapest", "Hungary"],
  ["Warsaw", "Poland"],
  ["Krakow", "Poland"],
  ["Belgrade", "Serbia"],
  ["Zagreb", "Croatia"],
  ["Dubrovnik", "Croatia"],
  ["Split", "Croatia"],
  ["Athens", "Greece"],
  ["Crete", "Greece"],
  ["Rhodes", "Greece"],
  ["Amsterdam", "Netherlands"],
  ["Brussels", "Belgium"],
  ["Copenhagen", "Denmark"],
  ["Stockholm", "Sweden"],
  ["Oslo", "Norway"],
  ["Helsinki", "Finland"],
  ["Reykjavik", "Iceland"],
  ["Istanbul", "Turkey"],
  ["Marrakech", "Morocco"],
  ["Marrakesh", "Morocco"],
  ["Ouarzazate", "Morocco"],
  ["Casablanca", "Morocco"],
  ["Rabat", "Morocco"],
  ["Tangier", "Morocco"],
  ["Dakhla", "Morocco"],
  ["Essaouira", "Morocco"],
  ["Agadir", "Morocco"],
  ["Amman", "Jordan"],
  ["Wadi Rum", "Jordan"],
  ["Petra", "Jordan"],
  ["Cairo", "Egypt"],
  ["Cape Town", "South Africa"],
  ["Johannesburg", "South Africa"],
  ["Tokyo", "Japan"],
  ["Osaka", "Japan"],
  ["Seoul", "Korea"],
  ["Beijing", "China"],
  ["Shanghai", "China"],
  ["Mumbai", "India"],
  ["Delhi", "India"],
  ["Bangkok", "Thailand"],
  ["Phuket", "Thailand"],
  ["Sydney", "Australia"],
  ["Melbourne", "Australia"],
  ["Gold Coast", "Australia"],
  ["Brisbane", "Australia"],
  ["Auckland", "New Zealand"],
  ["Wellington", "New Zealand"],
  ["Queenstown", "New Zealand"],
  ["Mexico City", "Mexico"],
  ["Guadalajara", "Mexico"],
  ["Buenos Aires", "Argentina"],
  ["Rio de Janeiro", "Brazil"],
  ["São Paulo", "Brazil"],
  ["Bogota", "Colombia"],
  ["Lima", "Peru"],
  ["Toronto", "Ontario"],
  ["Vancouver", "British Columbia"],
  ["Montreal", "Quebec"],
  ["Calgary", "Alberta"],
  ["Doha", "Qatar"],
  ["Riyadh", "Saudi Arabia"],
  ["Al Ula", "Saudi Arabia"],
  ["AlUla", "Saudi Arabia"],
  ["Muscat", "Oman"],
  ["Valletta", "Malta"],
];

const northAmerica = [
  "Alabama",
  "Alaska",
  "Arizona",
  "Arkansas",
  "California",
  "Colorado",
  "Connecticut",
  "Delaware",
  "Florida",
  "Hawaii",
  "Idaho",
  "Illinois",
  "Indiana",
  "Iowa",
  "Kansas",
  "Kentucky",
  "Louisiana",
  "Maine",
  "Maryland",
  "Massachusetts",
  "Michigan",
  "Minnesota",
  "Mississippi",
  "Missouri",
  "Montana",
  "Nebraska",
  "Nevada",
  "New Hampshire",
  "New Jersey",
  "New Mexico",
  "New York",
  "North Carolina",
  "North Dakota",
  "Ohio",
  "Oklahoma",
  "Oregon",
  "Pennsylvania",
  "Rhode Island",
  "South Carolina",
  "South Dakota",
  "Tennessee",
  "Texas",
  "Utah",
  "Vermont",
  "Virginia",
  "Washington",
  "West Virginia",
  "Wisconsin",
  "Wyoming",
  "Washington DC",
  "Washington D.C.",
  "Los Angeles",
  "LA",
  "L.A.",
  "New York City",
  "NYC",
  "Chicago",
  "Atlanta",
  "Boston",
  "Detroit",
  "Miami",
  "New Orleans",
  "San Francisco",
  "Las Vegas",
  "Seattle",
  "Philadelphia",
  "Pittsburgh",
  "Baltimore",
  "Austin",
  "Dallas",
  "Houston",
  "Albuquerque",
  "Santa Fe",
  "Savannah",
  "Wilmington",
  "Portland",
  "Denver",
  "Phoenix",
  "Nashville",
  "Honolulu",
  "Alberta",
  "British Columbia",
  "Ontario",
  "Quebec",
  "Manitoba",
  "Saskatchewan",
  "Nova Scotia",
  "New Brunswick",
  "Newfoundland",
];

const northAmericaAliases: [string, string][] = [
  ["la", "Los Angeles"],
  ["l.a.", "Los Angeles"],
  ["nyc", "New York"],
  ["new york city", "New York"],
  ["washington d.c.", "Washington DC"],
];

/** The comparison key of a place: accents dropped, lower case, spaces collapsed. */
export function placeKey(text: string): string {
  return text.normalize("NFKD").replace(/\p{M}/gu, "").toLowerCase().replace(/\s+/g, " ").trim();
}

function buildPlaces(): ReadonlyMap<string, string> {
  const table = new Map<string, string>();
  const named = (names: string[], aliases: [string, string][]) => {
    const alias = new Map(aliases.map(([k, v]) => [placeKey(k), v]));
    for (const name of names) table.set(placeKey(name), alias.get(placeKey(name)) ?? name);
  };
  const pairs = (list: [string, string][]) => {
    for (const [k, v] of list) table.set(placeKey(k), v);
  };
  named(countries, countryAliases);
  pairs(countryAliases);
  pairs(citiesAbroad);
  named(northAmerica, northAmericaAliases);
  pairs(northAmericaAliases);
  return table;
}

/** Place key -> the place's canonical name. */
export const places: ReadonlyMap<string, string> = buildPlaces();

const cityKeys: ReadonlySet<string> = new Set(citiesAbroad.map(([city]) => placeKey(city)));

/** The place a text names, trailing punctuation ignored. */
export function placeOf(text: string): string | undefined {
  const trimmed = text.trim();
  // Dotted forms such as u.s.a. are keys with their final dot.
  return places.get(placeKey(trimmed.replace(/[.,;:]+$/, ""))) ?? places.get(placeKey(trimmed));
}

// Names longer than this are no tab or unit names; capping keeps every match short.
const nameCap = 200;
const extension = /\.[a-z0-9]{2,5}$/i;
const trailingMark = /\s*[-\u2013(]\s*(?:v\s?\d+|day\s*\d+|\d+(?:[./-]\d+)*|rev[^)]*|final[^)]*)\s*\)?\s*$/i;
const placeBeforeWords =
  /^(?:the\s+)?(.+?)\s+(?:(?:main|splinter|2nd|second|location|shooting|production)\s+)?(?:unit|crew list|crew|shoot|location|team|call sheet)s?$/i;
const placeAfterWords = /(?:^|\s)(?:unit|crew list|crew|call sheets?|shoot|location)\s*[-\u2013:]\s*(.+)$/i;

/** The place a tab, unit or file name names: Malta Unit, The Paris Crew, Call Sheet - Budapest. */
export function placeFromName(name: string): string | undefined {
  const rest = name.slice(0, nameCap).replace(extension, "").replace(/_/g, " ").replace(trailingMark, "").trim();
  if (!rest) return undefined;
  const whole = placeOf(rest);
  if (whole) return whole;
  const before = placeBeforeWords.exec(rest);
  if (before) {
    const place = placeOf(before[1]);
    if (place) return place;
  }
  const after = placeAfterWords.exec(rest);
  return after ? placeOf(after[1]) : undefined;
}

/** A place named anywhere in a file name: the longest run of words that is one. */
export function placeInFileName(name: string): string | undefined {
  const words = name
    .slice(0, nameCap)
    .replace(extension, "")
    .split(/[^\p{L}.]+/u)
    .filter(Boolean);
  for (let size = 3; size >= 1; size--) {
    for (let i = 0; i + size <= words.length; i++) {
      // Short single words (US, LA, UK) are too often something else.
      if (size === 1 && words[i].replace(/\./g, "").length < 4) continue;
      const place = placeOf(words.slice(i, i + size).join(" "));
      if (place) return place;
    }
  }
  return undefined;
}

const unitSuffix = /\s+(?:(?:main|splinter|second|2nd|visual effects|vfx|additional|location)\s+)?unit$/i;

/** A job title ending in a place: Location Manager - Malta, Unit Manager (Paris unit).
 * A city stays in the title (Location Manager - Paris); a country or region leaves it. */
export function placeInTitle(title: string): { title: string; place: string } | undefined {
  const text = title.slice(0, nameCap).trim();
  let at = -1;
  let width = 0;
  for (const m of text.matchAll(/: |\s[-\u2013]\s|\(/g)) {
    at = m.index;
    width = m[0].length;
  }
  if (at < 0) return undefined;
  const head = text.slice(0, at).trim();
  const tail = text
    .slice(at + width)
    .replace(/\)\s*$/, "")
    .trim();
  if (!head || !tail) return undefined;
  for (const raw of tail.split(/\s*(?:&|,|\/|\band\b)\s*/i)) {
    const part = raw.trim();
    if (!part) continue;
    const place = placeOf(part) ?? placeOf(part.replace(unitSuffix, ""));
    if (!place) continue;
    return { title: cityKeys.has(placeKey(part)) ? `${head} - ${tail}` : head, place };
  }
  return undefined;
}

/** A unit named in a sheet's first rows: "Malta Unit Crew List" and the like. */
export function placeInHeader(rows: readonly (readonly unknown[])[]): string | undefined {
  for (const row of rows.slice(0, 12)) {
    for (const cell of row) {
      const text = cellText(cell);
      if (!text || text.length > 60) continue;
      const m = /^((?:\S+\s+)+?(?:unit|crew|shoot))(?![\p{L}\p{N}])/iu.exec(text);
      const place = m ? placeFromName(m[1]) : undefined;
      if (place) return place;
    }
  }
  return undefined;
}
