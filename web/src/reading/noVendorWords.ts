// Words that name a part of visual-effects work, a team or a crew level rather
// than a firm: "Compositor: Paint" or "VFX Artist - Roto" name no vendor.

export const noVendorWords: readonly string[] = [
  // stages of the work
  "prep", "paint", "roto", "rotoscope", "rotoscoping", "comp", "comps", "compositing", "lighting", "lookdev",
  "look dev", "look development", "pipeline", "modeling", "modelling", "rigging", "animation", "layout",
  "matchmove", "matchmoving", "match move", "tracking", "texturing", "textures", "surfacing", "shading",
  "rendering", "render", "fx", "effects", "simulation", "sims", "cfx", "creature", "creatures", "crowd",
  "crowds", "environment", "environments", "dmp", "matte painting", "concept", "concept art", "art",
  "previs", "postvis", "techvis", "editorial", "integration", "cleanup", "clean up", "plates", "plate",
  "assets", "asset", "shots", "sequence", "sequences", "2d", "3d", "cg", "cgi", "vfx", "grooming", "groom",
  "hair and fur", "stereo", "conversion", "dailies", "data", "io", "i o", "r and d", "research",
  "development", "systems", "technology", "engineering", "software", "tools", "training",
  // teams and levels
  "team", "teams", "crew", "staff", "department", "dept", "artists", "artist", "supervisors", "supervisor",
  "supervision", "leads", "lead", "seniors", "senior", "juniors", "junior", "producers", "producer",
  "production", "management", "coordination", "coordinators", "coordinator", "support", "additional",
  "in house", "inhouse", "on set", "onset", "set", "main", "second", "2nd", "overseas", "offshore",
  "remote", "night shift", "day shift", "freelance", "contract",
];
