// Word boxes of one recognised text line joined into phrases. A line of a
// crew table spans the whole row; its cells are the runs of words whose gaps
// stay under about one word height.
#pragma once
#include <span>
#include <string>
#include <vector>

namespace orvane::ocr {

// A box in pixels, top-left origin: x0,y0 the top-left corner, x1,y1 the bottom-right.
struct WordBox {
  std::string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Words in reading order. A word joins the phrase before it while the gap to
// the previous word is under `gap_in_heights` times the taller of the two;
// blank words are dropped. Each phrase is its words joined by one space, with
// the union of their boxes.
std::vector<WordBox> join_phrases(std::span<const WordBox> words, double gap_in_heights = 1.0);

}  // namespace orvane::ocr
