// An audio file as music paperwork: its tags become a one-cue read with the
// writers, publishers and library they name, or a verdict that the file is a
// sound effect or carries no usable tags.
import { readAudioTags } from "./audioTags";
import { findMusicLibrary } from "./libraries";
import type { MusicCue, MusicParty, MusicVerdict } from "./types";

const smallWords = new Set(["a", "an", "and", "as", "at", "by", "for", "in", "of", "on", "or", "the", "to", "with"]);

/** All-capital text in title case; text with any lower case stays as it is. */
export function capitaliseCaps(text: string): string {
  if (/\p{Ll}/u.test(text) || (text.match(/\p{L}/gu)?.length ?? 0) < 2) return text;
  let first = true;
  let out = "";
  let last = 0;
  for (const m of text.matchAll(/[\p{L}\p{N}'\u2019]+/gu)) {
    const between = text.slice(last, m.index);
    out += between;
    const word = m[0];
    const lower = word.toLowerCase();
    const afterMark = /[-:(]\s*$/.test(between);
    if (/^[IVX]{1,4}$/.test(word) && word !== "VI") out += word;
    else if (!first && !afterMark && smallWords.has(lower)) out += lower;
    else if (lower.startsWith("mc") && lower.length > 2) out += "Mc" + lower.charAt(2).toUpperCase() + lower.slice(3);
    else out += lower.charAt(0).toUpperCase() + lower.slice(1);
    first = false;
    last = m.index + word.length;
  }
  return out + text.slice(last);
}

/** Splits at "/", ";" and commas outside parentheses and brackets. */
function splitParties(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let current = "";
  for (const c of text) {
    if (c === "(" || c === "[") depth++;
    else if ((c === ")" || c === "]") && depth > 0) depth--;
    if (depth === 0 && (c === "/" || c === ";" || c === ",")) {
      parts.push(current);
      current = "";
    } else current += c;
  }
  parts.push(current);
  return parts.map((p) => p.trim()).filter(Boolean);
}

const noNames = new Set(["unknown", "n/a", "na", "none"]);

/** The parties a composer or publisher tag names, with their societies. */
export function partiesFrom(text: string | undefined, role: MusicParty["role"]): MusicParty[] {
  if (!text) return [];
  const body = text
    .replace(/^\s*(?:original\s+)?(?:pub|publisher)\s*:\s*/i, "")
    // "n/a" names no one; its slash is no separator.
    .replace(/(^|[\s,;])n\/a(?=$|[\s,;])/gi, "$1");
  const parties: MusicParty[] = [];
  for (const part of splitParties(body)) {
    let society: string | undefined;
    const name = part
      .replace(/[([]([^)\]]*)[)\]]/g, (_, inner: string) => {
        const s = inner.trim();
        if (s && society === undefined) society = /^public domain$/i.test(s) ? "PD" : s.toUpperCase();
        return " ";
      })
      .replace(/\d+(?:\.\d+)?\s*%/g, " ")
      .replace(/\s+/g, " ")
      .trim();
    if (!name || noNames.has(name.toLowerCase())) continue;
    const party: MusicParty = { role, name: capitaliseCaps(name) };
    if (society) party.society = society;
    parties.push(party);
  }
  return parties;
}

const soundEffectWords = /sound ?effects?|\bsfx\b|\bfoley\b/i;

/** The music verdict on one audio file. */
export function readAudioFile(tab: string, bytes: Uint8Array): MusicVerdict {
  const tags = readAudioTags(bytes);
  const about = [tags.album, tags.albumArtist, tags.library].filter(Boolean).join("\n");
  if (soundEffectWords.test(about) || /^(?:sound ?effects?|sfx|foley)$/i.test(tags.artist ?? "")) {
    return { tab, kind: "sound effect" };
  }
  if (!tags.title) return { tab, kind: "untagged audio" };

  let title = tags.title;
  let stem = false;
  let versionCut = false;
  for (const note of tags.notes) {
    if (/^stem/i.test(note)) stem = true;
    if (versionCut) continue;
    const version = note.split(",").pop()!.trim();
    if (!version || /^full version$/i.test(version)) continue;
    const lowerTitle = title.toLowerCase();
    for (const dash of [" - ", " \u2013 "]) {
      const tail = (dash + version).toLowerCase();
      if (lowerTitle.endsWith(tail)) {
        title = title.slice(0, title.length - tail.length).trim();
        versionCut = true;
        break;
      }
    }
  }
  if (tags.album && title.toLowerCase().endsWith(` by ${tags.album.toLowerCase()}`)) {
    title = title.slice(0, title.length - tags.album.length - 4).trim();
  }

  const composers = partiesFrom(tags.composer, "composer");
  const publishers = partiesFrom(tags.publisher, "publisher");
  const subPublishers = tags.notes.flatMap((n) => {
    const m = /^us sub pub\s*:(.*)$/is.exec(n);
    return m ? partiesFrom(m[1], "sub-publisher") : [];
  });
  const library = [tags.publisher, tags.copyright, tags.albumArtist, tags.library, ...tags.notes]
    .map((t) => (t ? findMusicLibrary(t) : undefined))
    .find(Boolean);

  const cue: MusicCue = {
    row: 0,
    title: capitaliseCaps(title),
    parties: [...composers, ...publishers, ...subPublishers],
  };
  if (library) cue.origin = "library";
  const artist = tags.artist
    ? capitaliseCaps(
        tags.artist
          .replace(/\([^)]*\)/g, " ")
          .replace(/\s+/g, " ")
          .trim(),
      )
    : "";
  if (artist && !sameNames(artist, composers)) cue.artist = artist;
  if (tags.isrc) cue.isrc = tags.isrc;
  const read = library ? { library, cues: [cue], skipped: [] } : { cues: [cue], skipped: [] };
  return stem ? { tab, kind: "audio", read, stem } : { tab, kind: "audio", read };
}

/** Whether an artist text only names the composers again. */
function sameNames(artist: string, composers: MusicParty[]): boolean {
  if (composers.length === 0) return false;
  const key = (s: string) => s.toLowerCase().replace(/\s+/g, " ").trim();
  const names = artist
    .split(/\s*(?:\/|;|,|&|\band\b)\s*/i)
    .map(key)
    .filter(Boolean);
  const known = new Set(composers.map((c) => key(c.name)));
  return names.length > 0 && names.every((n) => known.has(n));
}
