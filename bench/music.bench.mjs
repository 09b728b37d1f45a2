// Music intake: the tags of 1,000 audio files (MP3, WAV, RF64, AIFF and M4A, each
// with 64 KB of audio) read into verdicts, and a cue sheet of 2,000 cues (three
// party rows each) read into cues and then into songs. Prints milliseconds.
// Run: node bench/music.bench.mjs
import { loadModules, time } from "./pure.mjs";

// The web sources are TypeScript; bundled once for Node.
const {
  audio: audioModule,
  files: t,
  tabs,
  songs: songsModule,
} = await loadModules({
  audio: "src/reading/music/audioFile.ts",
  files: "src/reading/music/testAudio.ts",
  tabs: "src/reading/music/log.ts",
  songs: "src/reading/music/songs.ts",
});
const { readAudioFile } = audioModule;
const { readMusicTabs } = tabs;
const { songsFromMusic } = songsModule;
const f = (x) => x.toFixed(2);

// ---------------------------------------------------------------- 1,000 files

const audio = new Uint8Array(64 * 1024).map((_, i) => (i * 37) & 0xff);
function file(i) {
  const title = `Track ${i} - 30 sec`;
  const composer = `Ann Lee (ASCAP) 50% / Bo Park [BMI] 50%`;
  switch (i % 5) {
    case 0:
      return t.concat(
        t.id3(
          4,
          [
            { id: "TIT2", body: t.textBody(title, 3) },
            { id: "TCOM", body: t.textBody(composer, 1) },
            { id: "TPUB", body: t.textBody("Extreme Music (BMI)") },
            { id: "COMM", body: t.concat([0], "eng", [0], "Underscore, 30 sec") },
          ],
          { unsync: true },
        ),
        audio,
      );
    case 1:
      return t.wave([
        t.chunk("fmt ", new Uint8Array(16)),
        t.chunk("bext", t.concat(t.latin1("Library track"), new Uint8Array(600))),
        t.chunk("iXML", t.utf8(`<BWFXML><SONGTITLE>${title}</SONGTITLE><COMPOSER>${composer}</COMPOSER></BWFXML>`)),
        t.chunk("LIST", t.concat("INFO", t.chunk("INAM", t.latin1(title)), t.chunk("ICMT", t.latin1("30 sec")))),
        t.chunk("data", audio),
      ]);
    case 2:
      return t.rf64([t.chunk("fmt ", new Uint8Array(16))], audio, [
        t.chunk("iXML", t.utf8(`<BWFXML><TRACKTITLE>${title}</TRACKTITLE></BWFXML>`)),
      ]);
    case 3:
      return t.aiff([
        t.chunk("COMM", new Uint8Array(18), false),
        t.chunk("SSND", audio, false),
        t.chunk(
          "ID3 ",
          t.id3(3, [
            { id: "TIT2", body: t.textBody(title) },
            { id: "TCOM", body: t.textBody(composer) },
          ]),
          false,
        ),
      ]);
    default:
      return t.concat(
        t.m4a([
          t.mp4Item("\u00a9nam", title),
          t.mp4Item("\u00a9wrt", composer),
          t.mp4FreeItem("publisher", "Harbour Music"),
        ]),
        t.atom("mdat", audio),
      );
  }
}
const files = Array.from({ length: 1000 }, (_, i) => file(i));
const bytes = files.reduce((n, b) => n + b.length, 0);
for (let i = 0; i < 3; i++) files.forEach((b, k) => readAudioFile(`f${k}`, b));
const tags = time(() => files.map((b, k) => readAudioFile(`f${k}`, b)), 15);
const kinds = tags.value.reduce((m, v) => ((m[v.kind] = (m[v.kind] ?? 0) + 1), m), {});
console.log(`audio files: ${files.length}, ${(bytes / 1e6).toFixed(1)} MB, verdicts ${JSON.stringify(kinds)}`);
console.log(
  `tags of 1,000 files ms: median ${f(tags.median)} min ${f(tags.min)}; per file ${f(tags.median / files.length)}`,
);

// ---------------------------------------------------------------- 2,000 cues

const rows = [
  ["Program Title:", "Harbour Lights"],
  ["Episode #:", "4"],
  [],
  ["Seq", "Cue Title", "Usage", "Time In", "Duration", "Role", "Name", "PRO", "%", "Artist", "Label"],
];
for (let i = 1; i <= 2000; i++) {
  const writer = i % 7 === 0 ? "Cy Moss" : `Writer ${i % 53}`;
  const tin = `01:${String(Math.floor(i / 60) % 60).padStart(2, "0")}:${String(i % 60).padStart(2, "0")}:00`;
  const licensed = i % 4 === 0;
  rows.push([
    String(i),
    `Cue ${i % 900} ${licensed ? "Song" : "Theme"}`,
    licensed ? "VV" : "BI",
    tin,
    "0:45",
    "C",
    writer,
    "ASCAP",
    "50%",
    licensed ? `Band ${i % 31}` : "",
    licensed ? "Harbour Records" : "",
  ]);
  rows.push(["", "", "", "", "", "C", "Bo Park", "BMI", "50%", "", ""]);
  rows.push(["", "", "", "", "", "E", `Publisher ${i % 17}`, "ASCAP", "100%", "", ""]);
}
const results = (music) => [{ id: "h", name: "cues.xlsx", music }];
for (let i = 0; i < 3; i++) songsFromMusic(results(readMusicTabs([{ name: "Cues", rows }])));
const read = time(() => readMusicTabs([{ name: "Cues", rows }]), 15);
const songs = time(() => songsFromMusic(results(read.value)), 15);
const v = read.value[0];
console.log(`cue sheet: ${rows.length} rows, ${v.kind} with ${v.cues} cues, ${songs.value.length} songs`);
console.log(`reading 2,000 cues ms: median ${f(read.median)} min ${f(read.min)}`);
console.log(`songs from 2,000 cues ms: median ${f(songs.median)} min ${f(songs.min)}`);
console.log(`sheet and songs ms: median ${f(read.median + songs.median)}`);
