// Pictures and image-only PDFs for the text recognition tests and benchmark,
// drawn by ImageMagick and wrapped into PDF pages here.
#pragma once
#include <fmt/format.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process/spawn.hpp"

namespace orvane::ocr_fixtures {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline bool convert(std::vector<std::string> args) {
  auto status = process::run_quiet("/usr/bin/convert", args);
  return status && process::exited_ok(*status);
}

// One text drawn with its baseline's left end at x, y (pixels).
struct Text {
  std::string str;
  int x = 0, y = 0;
  int size = 40;
};

// A white grey-scale picture with the texts on it, in the format the
// extension names; `rotate` turns the finished picture (degrees, clockwise).
inline bool draw(const fs::path& out, int width, int height, const std::vector<Text>& texts, int rotate = 0) {
  std::vector<std::string> args = {"-size",
                                   fmt::format("{}x{}", width, height),
                                   "xc:white",
                                   "-font",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "-fill",
                                   "black"};
  for (const auto& t : texts) {
    args.insert(args.end(),
                {"-pointsize", std::to_string(t.size), "-annotate", fmt::format("+{}+{}", t.x, t.y), t.str});
  }
  if (rotate) args.insert(args.end(), {"-rotate", std::to_string(rotate)});
  args.insert(args.end(), {"-colorspace", "Gray", "-depth", "8", out.string()});
  return convert(args);
}

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 one past the last inked pixel
};

// The box of every pixel darker than mid-grey, read from a binary PGM.
inline Box ink_box(const fs::path& pgm) {
  std::ifstream in(pgm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  Bytes px(static_cast<std::size_t>(w) * h);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  Box b{w, h, 0, 0};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (px[static_cast<std::size_t>(y) * w + x] >= 128) continue;
      b.x0 = std::min(b.x0, x);
      b.y0 = std::min(b.y0, y);
      b.x1 = std::max(b.x1, x + 1);
      b.y1 = std::max(b.y1, y + 1);
    }
  }
  return b;
}

// One page of an image-only PDF: a grey JPEG filling a page of the given size
// in points, with an optional /Rotate. No JPEG: an empty page.
struct PdfPage {
  Bytes jpeg;
  int px_w = 0, px_h = 0;
  double pt_w = 612, pt_h = 792;
  int rotate = 0;
};

inline Bytes image_pdf(const std::vector<PdfPage>& pages) {
  std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  auto object = [&](const std::string& body, const Bytes* stream = nullptr) {
    offsets.push_back(out.size());
    out += fmt::format("{} 0 obj\n{}", offsets.size(), body);
    if (stream) {
      out += "\nstream\n";
      out.append(stream->begin(), stream->end());
      out += "\nendstream";
    }
    out += "\nendobj\n";
  };
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", 3 + 3 * i);
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto& p = pages[i];
    std::size_t page = 3 + 3 * i;
    std::string resources = p.jpeg.empty() ? "" : fmt::format("/Resources << /XObject << /Im0 {} 0 R >> >>", page + 2);
    object(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Rotate {} /Contents {} 0 R {} >>", p.pt_w,
                       p.pt_h, p.rotate, page + 1, resources));
    std::string draw = p.jpeg.empty() ? "" : fmt::format("q {} 0 0 {} 0 0 cm /Im0 Do Q", p.pt_w, p.pt_h);
    Bytes content(draw.begin(), draw.end());
    object(fmt::format("<< /Length {} >>", content.size()), &content);
    object(fmt::format("<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceGray "
                       "/BitsPerComponent 8 /Filter /DCTDecode /Length {} >>",
                       p.px_w, p.px_h, p.jpeg.size()),
           &p.jpeg);
  }
  std::size_t xref = out.size();
  out += fmt::format("xref\n0 {}\n0000000000 65535 f \n", offsets.size() + 1);
  for (auto o : offsets) out += fmt::format("{:010} 00000 n \n", o);
  out += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", offsets.size() + 1, xref);
  return Bytes(out.begin(), out.end());
}

// A call sheet's crew list: role, name and phone in three columns, `rows` rows
// from the top of a page `width` by `height` pixels.
inline std::vector<Text> crew_rows(int rows, int width, int size) {
  static const char* roles[] = {"Director of Photography", "Gaffer",      "Key Grip",      "Production Designer",
                                "Script Supervisor",       "Sound Mixer", "Boom Operator", "Costume Designer"};
  static const char* names[] = {"Jane Smith", "Tom Brown", "Ada Moreno", "Lee Okafor",
                                "Mia Novak",  "Sam Patel", "Ivy Chen",   "Raul Diaz"};
  std::vector<Text> out;
  int line = size * 2;
  for (int r = 0; r < rows; ++r) {
    int y = size * 3 + r * line;
    out.push_back({roles[r % 8], size * 2, y, size});
    out.push_back({names[(r * 3) % 8], width * 45 / 100, y, size});
    out.push_back({fmt::format("555 {:03} {:04}", 100 + r, 1000 + 37 * r), width * 72 / 100, y, size});
  }
  return out;
}

}  // namespace orvane::ocr_fixtures
