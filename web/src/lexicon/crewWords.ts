// Film-crew words that the system word list lacks, so credits are not marked
// as misspelt for the trade's own vocabulary.
export const crewWords: readonly string[] = [
  // The core of the trade's vocabulary.
  "coordinator", "hairstylist", "gaffer", "grip", "dolly", "colorist", "colourist", "compositor", "recordist",
  "steadicam", "foley", "adr", "dit", "vfx", "previs", "mocap", "greensman", "armorer", "armourer", "rerecording",
  "roto", "matte", "lookdev", "callsheet", "walla", "onlining", "telecine", "techvis", "matchmove", "lidar",
  "propmaker", "memoriam", "soundtrack", "wrangler",
  // Further crew titles, departments and working words, none of them in the system list.
  "animatic", "animatronic", "archival", "armoury", "basecamp", "bluescreen", "greenscreen", "camerawork",
  "captioner", "cgi", "chargehand", "chromakey", "clapperboard", "cofinance", "comp", "coproducer", "copyist",
  "costumer", "costumier", "cowriter", "dubber", "epk", "genny", "gimbal", "greensmen", "honeywagon", "keyer",
  "leadman", "leadmen", "localisation", "matchmover", "modeler", "modeller", "onliner", "orchestrator",
  "postproduction", "preproduction", "postvis", "propman", "propmaster", "prosthetist", "pyro", "pyrotechnician",
  "recce", "remixer", "rigger", "rotoscope", "rotoscoper", "scripty", "showrunner", "sfx", "storyboard",
  "storyboarder", "stuntman", "stuntmen", "stuntwoman", "stuntwomen", "stuntperson", "stuntpeople", "stuntwork",
  "subtitler", "technocrane", "teleplay", "texturer", "transcoder", "transpo", "videographer", "timecode",
  "previz", "postviz", "techviz", "multicam", "playout", "lightbox", "cyclorama", "wigmaker", "mouldmaker",
  "moldmaker", "scaffolder", "lavalier", "lav", "photogrammetry", "keyframe", "inbetweener", "retime", "regrade",
  "screenwriting", "logline", "looper", "mixdown", "premix", "predub", "mic", "transcriptionist", "licensor",
  "sublicense", "genset", "sparky", "hmi", "kino", "scrim", "voiceover", "dop", "upm", "vtr", "colorgrade",
  "colourgrade", "crewmember", "filmmaking", "castmember", "storyliner", "colorization", "colourisation",
  "retoucher", "previsualization", "lookbook", "anamorphic",
];
