// Numbers conversion: the command over a converter seam (case -> exact text,
// nothing left in the temporary folder), the bounded run, and LibreOffice for
// real on a spreadsheet it made itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <fmt/format.h>

#include <fstream>
#include <thread>

#include "base/base64.hpp"
#include "numbers/numbers.hpp"
#include "numbers/soffice.hpp"
#include "process/spawn.hpp"
#include "zip/zip_read.hpp"
#include "test_support.hpp"
#include "zip_fixture.hpp"

namespace orvane {
namespace {
namespace fs = std::filesystem;
using numbers::Converted;

// Builds small zip archives in memory and runs the Numbers to xlsx conversion on them, with
// lambdas as converters and, in the last test, with LibreOffice. The command takes base64 text and
// a converter, which receives the document's path, an output folder and a time limit; back comes
// the workbook as base64 or an error text. The command cases point TMPDIR at a fresh folder and
// look into it after the call. That variable belongs to the whole process, so such cases must not
// overlap.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  // The span only borrows the string's bytes. A temporary string will do as long as the span is
  // used within the same full expression.
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const std::string kNumbersDoc =
    testing::zip_archive({{"Index/Document.iwa", "doc"}, {"Metadata/Properties.plist", "p"}});
// The sheet is the second entry, which the first test relies on when it reads entries[1].
const std::string kWorkbook =
    testing::zip_archive({{"xl/workbook.xml", "<workbook/>"},
                          {"xl/worksheets/sheet1.xml", "<sheetData><row><c t=\"s\"><v>0</v></c></row></sheetData>"}});
// Same entry names as kWorkbook but no row, so only the missing cell can change the answer.
const std::string kEmptyWorkbook =
    testing::zip_archive({{"xl/workbook.xml", "<workbook/>"}, {"xl/worksheets/sheet1.xml", "<sheetData/>"}});

std::string b64(const std::string& s) { return base64::encode(bytes_of(s)); }

// The folder is built before the constructor body and destroyed after the destructor body, so
// TMPDIR names it only while it exists. The destructor unsets the variable instead of restoring an
// older value, so two of these must not nest.
struct PrivateTemp {
  TempDir dir;
  PrivateTemp() { ::setenv("TMPDIR", dir.path.c_str(), 1); }
  ~PrivateTemp() { ::unsetenv("TMPDIR"); }
  bool empty() const { return fs::is_empty(dir.path); }
};

// Gives a converter that succeeds: for a document a.numbers it writes a.xlsx into the output
// folder. The workbook is captured by copy, so the converter does not depend on the argument's
// lifetime.
numbers::Converter writes(const std::string& workbook) {
  return [workbook](const fs::path& doc, const fs::path& out, std::chrono::seconds) -> Result<Converted> {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before success is reported.
    std::ofstream(out / (doc.stem().string() + ".xlsx"), std::ios::binary) << workbook;
    return Converted{true, false, ""};
  };
}

TEST(Numbers, ZipEntriesAndDocumentCheck) {
  EXPECT_TRUE(numbers::is_numbers_document(bytes_of(kNumbersDoc)));
  EXPECT_FALSE(numbers::is_numbers_document(bytes_of(kWorkbook)));  // a spreadsheet renamed .numbers
  EXPECT_FALSE(numbers::is_numbers_document(bytes_of(std::string("PK\x03\x04 truncated", 15))));
  EXPECT_TRUE(numbers::workbook_has_cells(bytes_of(kWorkbook)));
  EXPECT_FALSE(numbers::workbook_has_cells(bytes_of(kEmptyWorkbook)));
  auto entries = zip::entry_names(bytes_of(kWorkbook));
  ASSERT_EQ(entries.size(), 2u);
  auto sheet = zip::entry_bytes(bytes_of(kWorkbook), entries[1], 1 << 20);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(std::string(sheet->begin(), sheet->end()).substr(0, 11), "<sheetData>");
}

TEST(Numbers, Base64EncodeRoundTrips) {
  // Lengths 0 to 4 reach every remainder of three and so every padding. The last string needs its
  // explicit length, because a plain literal would end at the NUL.
  for (const std::string& s : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
    auto back = base64::decode(base64::encode(bytes_of(s)));
    ASSERT_TRUE(back) << s;
    EXPECT_EQ(std::string(back->begin(), back->end()), s);
  }
  EXPECT_EQ(base64::encode(bytes_of("ab")), "YWI=");
}

TEST(Numbers, TempNamesDiffer) {
  auto a = numbers::temp_path("orvane-drop", "numbers", "/tmp");
  auto b = numbers::temp_path("orvane-drop", "numbers", "/tmp");
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.filename().string().starts_with(fmt::format("orvane-drop-{}-", ::getpid())));
  EXPECT_EQ(a.extension(), ".numbers");
}

TEST(Numbers, CommandCasesGiveTheirTextsAndLeaveNothing) {
  // Of the texts given to fails_with, only the one about the missing export comes without this
  // guidance in front.
  const std::string g = std::string(numbers::kGuidance) + "\n";
  auto fails_with = [](const std::string& text, const std::string& input, const numbers::Converter& c) {
    PrivateTemp tmp;
    auto r = numbers::numbers_bytes_to_xlsx(input, c, std::chrono::seconds(1));
    EXPECT_FALSE(r) << text;
    if (!r) {
      EXPECT_EQ(r.error(), text);
    }
    EXPECT_TRUE(tmp.empty()) << text;
  };
  // Accepts whatever arguments come and fails the test when called. ADD_FAILURE does not leave the
  // function, so a result must still be returned.
  auto never = [](auto&&...) -> Result<Converted> {
    ADD_FAILURE() << "the converter ran";
    return Converted{};
  };
  {
    PrivateTemp tmp;
    auto r = numbers::numbers_bytes_to_xlsx("not base64!", never);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("decode: ")) << r.error();
    EXPECT_TRUE(tmp.empty());
  }
  // The input is good base64 and a good zip, so the refusal has to come from the document check.
  fails_with(g + "The file is not a Numbers document.", b64(kWorkbook), never);
  fails_with(g + "boom\n", b64(kNumbersDoc), [](auto&&...) -> Result<Converted> {
    return Converted{false, false, "boom\n"};
  });
  // The converter claims success but writes no file, so the command has to look for the export
  // itself.
  fails_with("Numbers did not produce an export.", b64(kNumbersDoc), [](auto&&...) -> Result<Converted> {
    return Converted{true, false, ""};
  });
  fails_with(g + "The converted workbook has no cells.", b64(kNumbersDoc), writes(kEmptyWorkbook));
  fails_with(g + "launch soffice: No such file or directory", b64(kNumbersDoc),
             [](const fs::path& d, const fs::path& o, std::chrono::seconds l) {
               return numbers::convert_with_soffice(d, o, l, "/nonexistent/soffice");
             });
  // A converter that hangs is stopped at the limit.
  fails_with(g + "The conversion took longer than 1 second and was stopped.", b64(kNumbersDoc),
             [](auto&&...) -> Result<Converted> {
               // The lambda ignores the limit it is given and stops sleep after 300 ms. The
               // expected text still says 1 second, because that is the limit fails_with hands to
               // the command.
               auto run = process::run_bounded("/bin/sleep", {"30"}, std::chrono::milliseconds(300));
               if (!run) return fail(run.error());
               return Converted{false, run->timed_out, run->err};
             });

  PrivateTemp tmp;
  auto ok = numbers::numbers_bytes_to_xlsx(b64(kNumbersDoc), writes(kWorkbook));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok, b64(kWorkbook));
  EXPECT_TRUE(tmp.empty());
}

TEST(Numbers, BoundedRunKillsTheWholeGroupAtTheLimit) {
  // The shell's background child says its pid; it must be gone with its parent.
  auto run = process::run_bounded("/bin/sh", {"-c", "sleep 30 & echo $! >&2; wait"}, std::chrono::milliseconds(500));
  ASSERT_TRUE(run) << run.error();
  EXPECT_TRUE(run->timed_out);
  // $! is the pid of the background sleep, sent to stderr because that is the output the test
  // reads from the result. stoi stops at the line break.
  pid_t grandchild = std::stoi(run->err);
  // Signal 0 only asks whether the pid exists. A killed process keeps its pid until it is reaped,
  // so this polls for up to 100 times 20 ms, two seconds.
  for (int i = 0; i < 100 && ::kill(grandchild, 0) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(::kill(grandchild, 0), 0);
  auto quick = process::run_bounded("/bin/sh", {"-c", "echo said >&2; exit 3"}, std::chrono::seconds(5));
  ASSERT_TRUE(quick);
  EXPECT_FALSE(quick->timed_out);
  EXPECT_EQ(quick->err, "said\n");
  EXPECT_EQ(WEXITSTATUS(quick->status), 3);
}

// LibreOffice itself, on an .ods it made from a small CSV; two at once.
TEST(Numbers, LibreOfficeConvertsASpreadsheetItMade) {
  if (!fs::exists(numbers::kSoffice)) GTEST_SKIP() << "LibreOffice is not installed";
  // The font tests of this binary point fontconfig at web fonts only, which LibreOffice cannot use.
  struct SystemFonts {
    // Copied, because the pointer from getenv may not survive unsetenv. An empty string stands for
    // "was not set", and the destructor then leaves the variable alone.
    std::string kept = ::getenv("FONTCONFIG_FILE") ? ::getenv("FONTCONFIG_FILE") : "";
    SystemFonts() { ::unsetenv("FONTCONFIG_FILE"); }
    ~SystemFonts() {
      if (!kept.empty()) ::setenv("FONTCONFIG_FILE", kept.c_str(), 1);
    }
  } system_fonts;
  // tests/fixtures/crew.ods was made by LibreOffice from "Department,Role,Name / CAMERA,DP,Jane Smith".
  const fs::path ods = fs::path(ORVANE_SOURCE_DIR) / "tests" / "fixtures" / "crew.ods";
  ASSERT_TRUE(fs::exists(ods));
  Result<Converted> results[2];
  // Both runs write a crew.xlsx, so they need separate folders.
  TempDir outs[2];
  std::thread threads[2];
  // Bounded against a hang, not a pace: two first starts beside a full machine pass the app's two minutes.
  for (int i = 0; i < 2; ++i) {
    threads[i] =
        std::thread([&, i] { results[i] = numbers::convert_with_soffice(ods, outs[i].path, std::chrono::minutes(8)); });
  }
  // Joined before the first ASSERT: a failing ASSERT returns, and destroying a joinable thread
  // would terminate the program.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(results[i]) << results[i].error();
    EXPECT_FALSE(results[i]->timed_out) << "LibreOffice ran past eight minutes";
    EXPECT_TRUE(results[i]->ok) << results[i]->err;
    std::ifstream in(outs[i].path / "crew.xlsx", std::ios::binary);
    std::string xlsx{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(numbers::workbook_has_cells(bytes_of(xlsx)));
  }
}

}  // namespace
}  // namespace orvane
