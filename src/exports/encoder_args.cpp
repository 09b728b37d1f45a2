/*
 * Builds the argument list for ffmpeg and cuts its error output down for display. A full command
 * is input_args(), then for scaled copies the ladder_graph() filter, then one output_args() result
 * per output; the order counts, because ffmpeg applies options to the next file named. A table of
 * formats supplies the codec arguments and tells whether an output takes a timecode or is an image
 * sequence. output_args() also works on the disk: it clears old partials and creates sequence
 * folders.
 */
#include "exports/encoder_args.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>

#include "exports/names.hpp"

namespace orvane::exports {
namespace fs = std::filesystem;

namespace {

constexpr const char* kPremultiplied = "format=gbrap,premultiply=inplace=1,";
// The pad rounds odd sides up, since yuv420p halves the colour both ways and needs even sizes:
// 1921x1081 becomes 1922x1082. It stands apart from the premultiply step so that ladder_graph()
// can run that step once and this part once per copy.
constexpr const char* kF1Rest =
    "pad=ceil(iw/2)*2:ceil(ih/2)*2,scale=out_color_matrix=bt709:out_range=limited,"
    "format=yuv420p,setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709";
const std::string kF1 = std::string(kPremultiplied) + kF1Rest;
constexpr const char* kF2 =
    "format=gbrap,premultiply=inplace=1,scale=out_color_matrix=bt709:out_range=limited,format=yuv422p10le,"
    "setparams=range=tv:color_primaries=bt709:color_trc=bt709:colorspace=bt709";

struct CodecRow {
  std::string_view key;
  std::vector<std::string> args;
  bool timecode;  // takes -timecode
  bool sequence;  // image sequence: pattern output and -start_number
  std::string_view ext;
};

const std::vector<CodecRow>& codec_table() {
  static const std::vector<CodecRow> rows = {
      {"h264",
       {"-c:v", "libx264", "-vf", kF1, "-pix_fmt", "yuv420p", "-crf", "12", "-x264-params", "psy-rd=0", "-movflags",
        "+faststart+write_colr"},
       false,
       false,
       ""},
      {"dnxhr",
       {"-vf", kF2, "-c:v", "dnxhd", "-profile:v", "dnxhr_hqx", "-pix_fmt", "yuv422p10le", "-movflags", "+write_colr"},
       true,
       false,
       ""},
      {"dnxhr_mxf",
       {"-vf", kF2, "-c:v", "dnxhd", "-profile:v", "dnxhr_hqx", "-pix_fmt", "yuv422p10le", "-f", "mxf"},
       true,
       false,
       ""},
      {"png", {"-c:v", "png", "-pix_fmt", "rgba"}, false, true, "png"},
  };
  return rows;
}

const CodecRow* find_row(std::string_view format) {
  for (const auto& row : codec_table()) {
    if (row.key == format) return &row;
  }
  return nullptr;
}

}  // namespace

Args input_args(std::uint32_t width, std::uint32_t height, std::uint32_t fps_num, std::uint32_t fps_den) {
  return {"-y",
          "-hide_banner",
          "-nostats",
          "-threads",
          "0",
          "-f",
          "rawvideo",
          "-pix_fmt",
          "rgba",
          "-s",
          fmt::format("{}x{}", width, height),
          "-framerate",
          fmt::format("{}/{}", fps_num, fps_den),
          "-color_range",
          "pc",
          "-colorspace",
          "rgb",
          "-color_primaries",
          "bt709",
          "-color_trc",
          "iec61966-2-1",
          "-i",
          "-"};
}

Args codec_args(std::string_view format) {
  const CodecRow* row = find_row(format);
  return row ? row->args : Args{};
}

bool is_encoder_format(std::string_view format) { return find_row(format) != nullptr; }

std::string tag_value(std::string_view text) {
  // Decode UTF-8 to code points so the limit and the control ranges count characters.
  std::string valid = lossy_utf8(text);
  std::string kept;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < valid.size() && chars < 200;) {
    auto c = static_cast<unsigned char>(valid[i]);
    // The lead byte gives the length, and i must step by whole characters. A control from 0x80 to
    // 0x9f takes two bytes: C2 85 decodes to 0x85 and is dropped. For longer characters cp stays
    // the lead byte, at least 0xe0, which passes the test.
    std::size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    std::uint32_t cp = c;
    if (n == 2) cp = ((c & 0x1fu) << 6) | (static_cast<unsigned char>(valid[i + 1]) & 0x3fu);
    bool control = cp < 0x20 || (cp >= 0x7f && cp <= 0x9f);
    if (!control) {
      kept.append(valid, i, n);
      ++chars;
    }
    i += n;
  }
  auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; };
  // Trimmed after the limit, so spaces at the edges count towards the 200 and the result may be
  // shorter.
  std::size_t b = 0, e = kept.size();
  while (b < e && space(kept[b])) ++b;
  while (e > b && space(kept[e - 1])) --e;
  return kept.substr(b, e - b);
}

std::string sequence_pattern(const fs::path& folder, bool has_timecode, std::string_view ext) {
  std::string dir;
  // ffmpeg reads the whole path as a pattern, so a single % in a folder name could be taken for a
  // number field. Folder /a%b with a timecode and png gives /a%%b/frame_%07d.png; without a
  // timecode the number has five digits.
  for (char c : path_text(folder)) {
    dir += c;
    if (c == '%') dir += '%';
  }
  return fmt::format("{}/frame_%0{}d.{}", dir, has_timecode ? 7 : 5, ext);
}

Result<Args> output_args(const OutputRequest& r) {
  const CodecRow* row = find_row(r.format);
  if (!row) return fail(fmt::format("unknown format: {}", r.format));
  Args out = row->args;
  if (!r.mapped.empty()) {
    if (r.format != "h264") return fail(fmt::format("only H.264 takes the ladder's frames, not {}", r.format));
    // ffmpeg refuses -vf on an output fed from a filter graph, so the codec's -vf and its value
    // go, and -map with the graph's label takes their place at the front.
    auto vf = std::find(out.begin(), out.end(), "-vf");
    out.erase(vf, vf + 2);
    out.insert(out.begin(), {"-map", std::string(r.mapped)});
  }
  if (r.format == "dnxhr_mxf") {
    for (auto kv : {std::string("company_name=Orvane"), std::string("product_name=Orvane"),
                    "material_package_name=" + tag_value(r.basename)}) {
      out.push_back("-metadata");
      out.push_back(kv);
    }
  }
  if (row->timecode && r.timecode) {
    out.push_back("-timecode");
    out.push_back(timecode::to_text(*r.timecode));
  }
  out.push_back("-threads");
  out.push_back("0");
  if (row->sequence && r.timecode) {
    out.push_back("-start_number");
    out.push_back(std::to_string(timecode::frame_number(*r.timecode, r.fps_num, r.fps_den)));
  }
  std::error_code ec;
  if (row->sequence) {
    fs::path folder = partial_dir(r.delivery);
    // Images left from a longer earlier run would otherwise mix with the new ones. An error here
    // is ignored; a failed create below ends the request.
    fs::remove_all(folder, ec);
    ec.clear();
    fs::create_directories(folder, ec);
    if (ec) return fail("create seq dir: " + ec.message());
    out.push_back(sequence_pattern(folder, r.timecode.has_value(), row->ext));
  } else {
    fs::path partial = partial_path(r.delivery);
    fs::remove(partial, ec);
    out.push_back(path_text(partial));
  }
  return out;
}

std::string ladder_graph(const std::vector<std::optional<FrameSize>>& sizes) {
  std::string graph = fmt::format("[0:v]{}split={}", kPremultiplied, sizes.size());
  for (std::size_t k = 0; k < sizes.size(); ++k) graph += fmt::format("[s{}]", k);
  // Sizes {none, 960x540} give split=2[s0][s1], then [s0] goes to [v0] with no scale step and [s1]
  // goes through scale=960:540:flags=area to [v1].
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    // Averaged over whole source pixels, on the premultiplied frame, before the colour conversion.
    std::string scale = sizes[k] ? fmt::format("scale={}:{}:flags=area,", sizes[k]->width, sizes[k]->height) : "";
    graph += fmt::format(";[s{}]{}{}[v{}]", k, scale, kF1Rest, k);
  }
  return graph;
}

std::string tail_lines(std::string_view text, std::size_t count) {
  // Holds views into text, and no more than count stay after each step, so long output is not
  // copied. A final newline adds no empty line: "a\r\nb\n" gives "a\nb".
  std::deque<std::string_view> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lines.size() > count) lines.pop_front();
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace orvane::exports
