// The invented films the sign-in stage rolls, one per start. Every title and
// person here is made up.

export type StageCredit =
  | { lead: true; label: string; names: string[] }
  | { heading?: string; pairs: [role: string, name: string][] }
  | { note: string };

export type StageLook = "cycle" | "stencil" | "frontier" | "roman" | "plain";

export interface StageFilm {
  title: string;
  year: number;
  look: StageLook;
  credits: StageCredit[];
}

/** The faces each look sets its credits in, as the page's font loader names them. */
export const lookFonts: Record<StageLook, string[]> = {
  cycle: ['700 32px "News Cycle"', '400 32px "News Cycle"'],
  stencil: ['700 32px "Stardos Stencil"', '400 32px "Stardos Stencil"'],
  frontier: ['400 32px "Rye"', '400 32px "News Cycle"'],
  roman: ['600 32px "Cinzel"', '400 32px "Quattrocento"'],
  plain: [],
};

export const stageFilms: StageFilm[] = [
  {
    title: "The Salt Road",
    year: 2019,
    look: "cycle",
    credits: [
      { lead: true, label: "Directed by", names: ["Maren Oduya"] },
      { lead: true, label: "Written by", names: ["Tobiah Renner", "Maren Oduya"] },
      { lead: true, label: "Produced by", names: ["Ilse Varga", "Courtland Abeyta"] },
      {
        heading: "Cast",
        pairs: [
          ["Ada Kell", "Sunniva Marsh"],
          ["Joaquín Kell", "Pell Ardent"],
          ["The Ferryman", "Osric Dunmore"],
          ["Young Ada", "Lumi Hartigan"],
        ],
      },
      {
        heading: "Crew",
        pairs: [
          ["Director of Photography", "Yusuf Brennecke"],
          ["Editor", "Catalina Fray"],
          ["", "Niall Obuya"],
          ["Production Designer", "Henrike Tosh"],
          ["Original Music", "Ansel Quarrie"],
        ],
      },
      { note: "Filmed on the tidal flats of an invented coast." },
    ],
  },
  {
    title: "Ironwood Yard",
    year: 2022,
    look: "stencil",
    credits: [
      { lead: true, label: "A film by", names: ["Bram Ostrowe"] },
      { lead: true, label: "Screenplay", names: ["Delphine Achebe-Lund"] },
      {
        heading: "Cast",
        pairs: [
          ["Foreman Reyes", "Tomasz Elderkin"],
          ["Wren", "Adaeze Holloway"],
          ["Quartermaster", "Piet Varnell"],
          ["Signal Runner", "Kit Marchbanks"],
        ],
      },
      {
        heading: "Crew",
        pairs: [
          ["Cinematography", "Sølve Kastrup"],
          ["Supervising Sound Editor", "Imogen Teale"],
          ["Re-recording Mixer", "Dario Pellworth"],
          ["Stunt Coordinator", "Fenna Okonjo"],
          ["Key Grip", "Rafe Lindqvist"],
        ],
      },
      { note: "No shipyards were closed in the making of this film." },
    ],
  },
  {
    title: "Dust on the Meridian",
    year: 2016,
    look: "frontier",
    credits: [
      { lead: true, label: "Directed by", names: ["Callum Stroud"] },
      { lead: true, label: "Starring", names: ["Rosalind Achterberg", "Emmet Vale", "Juniper Okoro"] },
      {
        heading: "Featuring",
        pairs: [
          ["Marshal Hobbe", "Emmet Vale"],
          ["Clementine Ray", "Rosalind Achterberg"],
          ["Doc Palliser", "Augustin Mbeki"],
          ["The Stranger", "Juniper Okoro"],
        ],
      },
      {
        pairs: [
          ["Horse Master", "Wyatt Cordero"],
          ["Wrangler", "Esme Tillinghast"],
          ["", "Hollis Brandvold"],
          ["Costume Designer", "Perpetua Nakamura"],
          ["Music by", "Lorcan Whitlow"],
        ],
      },
      { note: "Every horse was looked after on set." },
    ],
  },
  {
    title: "The Vellum Court",
    year: 2021,
    look: "roman",
    credits: [
      { lead: true, label: "Directed by", names: ["Seraphine Duclos-Amari"] },
      { lead: true, label: "Based on the novel by", names: ["Anselm Whitcombe"] },
      { lead: true, label: "Produced by", names: ["Gideon Marlowe-Tate", "Noor Halvorsen"] },
      {
        heading: "The Court",
        pairs: [
          ["Queen Isolde", "Marguerite Alcott-Reyes"],
          ["The Chancellor", "Fitzroy Amadi"],
          ["Brother Anselm", "Caspian Drewe"],
          ["Lady Maud", "Ottilie Fairbrass"],
        ],
      },
      {
        heading: "Made by",
        pairs: [
          ["Director of Photography", "Leopold Havlíček"],
          ["Production Designer", "Beatrix Omondi"],
          ["Costume Designer", "Aurelio Santangelo"],
          ["Hair and Make-up", "Greta Mwangi"],
          ["", "Philippa Strand"],
        ],
      },
      { note: "The court, its queen and its quarrels are invented." },
    ],
  },
  {
    title: "Small Hours",
    year: 2024,
    look: "plain",
    credits: [
      { lead: true, label: "Written and directed by", names: ["Iris Nakashima-Boyd"] },
      { lead: true, label: "Produced by", names: ["Tendai Corwin"] },
      {
        heading: "Cast",
        pairs: [
          ["June", "Halcyon Mbatha"],
          ["Theo", "Rowan Petrakis"],
          ["Night Nurse", "Birgitta Olumide"],
          ["Cab Driver", "Sandor Quill"],
        ],
      },
      {
        heading: "Crew",
        pairs: [
          ["Cinematographer", "Oona Falkenrath"],
          ["Editor", "Marcus Adeyemi-Holt"],
          ["Sound Recordist", "Liesl Varga-Coyle"],
          ["Gaffer", "Bartholomew Ngata"],
          ["Colourist", "Pim Oyelaran"],
        ],
      },
      { note: "Shot over eleven nights in a city that does not exist." },
    ],
  },
];

export const stageFilmKey = "orvane.authStage.film";

/** The film after the one shown last time; the first when nothing usable was stored. */
export function nextFilmIndex(stored: string | null, count: number): number {
  if (stored === null || !/^\d+$/.test(stored)) return 0;
  return (Number(stored) + 1) % count;
}

/** Pixels a second: a name line of this size crosses the frame as a broadcast roll would. */
export function crawlSpeed(nameFontPx: number | null): number {
  const px = nameFontPx && Number.isFinite(nameFontPx) && nameFontPx > 0 ? nameFontPx : 16;
  return (1.603125 * px + 20) / 2;
}
