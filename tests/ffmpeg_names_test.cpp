/*
 * Checks how delivery, partial and set-aside paths are formed from a folder, a base name and a
 * format, how deliveries already on disk are listed, and where the output folder is placed. The
 * last test changes one private home step by step, so the order of its statements matters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "export_support.hpp"
#include "exports/names.hpp"

using namespace orvane;
using namespace orvane::testing;

TEST(DeliveryNames, DeliveryPartialAndSetAside) {
  struct Case {
    const char* base;
    const char* format;
    const char* delivery;
    const char* partial;
  };
  // A dot in the base name is kept, as in my.film.mov, because the ending is appended and replaces
  // nothing. A format that is not known, such as "webm", falls back to ".mov".
  const Case cases[] = {
      {"end_credits", "prores4444", "/x/end_credits.mov", "/x/.end_credits.partial.mov"},
      {"end_credits", "h264", "/x/end_credits_review.mp4", "/x/.end_credits_review.partial.mp4"},
      {"end_credits", "dnxhr", "/x/end_credits.mov", "/x/.end_credits.partial.mov"},
      {"end_credits", "dnxhr_mxf", "/x/end_credits.mxf", "/x/.end_credits.partial.mxf"},
      {"my.film", "prores422", "/x/my.film.mov", "/x/.my.film.partial.mov"},
      {"my.film", "dpx", "/x/my.film_dpx", "/x/.my.film_dpx.partial"},
      {"a", "dpx16", "/x/a_dpx16", "/x/.a_dpx16.partial"},
      {"a", "tiff", "/x/a_tiff", "/x/.a_tiff.partial"},
      {"a", "exr", "/x/a_exr", "/x/.a_exr.partial"},
      {"a", "png", "/x/a_png", "/x/.a_png.partial"},
      {"a", "webm", "/x/a.mov", "/x/.a.partial.mov"},
  };
  for (const auto& c : cases) {
    auto d = exports::delivery_path("/x", c.base, c.format);
    EXPECT_EQ(d.string(), c.delivery);
    // Sequences get ".partial" at the end of the folder name, while movies get it before the
    // extension.
    auto partial = exports::is_folder_format(c.format) ? exports::partial_dir(d) : exports::partial_path(d);
    EXPECT_EQ(partial.string(), c.partial);
  }
  EXPECT_EQ(exports::partial_path("/x/noext").string(), "/x/.noext.partial");
  EXPECT_EQ(exports::set_aside_path("/x/a_dpx").string(), "/x/.a_dpx.old-" + std::to_string(::getpid()));
  // The stray byte 0xff becomes U+FFFD, and the valid two-byte é passes through unchanged.
  EXPECT_EQ(exports::lossy_utf8("a\xff"
                                "b\xc3\xa9"),
            "a\xef\xbf\xbd"
            "b\xc3\xa9");
}

TEST(DeliveryNames, ExistingExportsListsFilesAndFoldersInOrder) {
  TempDir dir;
  std::ofstream(dir.path / "b_review.mp4") << "x";
  fs::create_directory(dir.path / "a_dpx");
  // A plain file under a sequence's name is still in the way of the delivery, so it must be listed
  // too.
  std::ofstream(dir.path / "c_dpx") << "file, not folder";
  EXPECT_EQ(exports::existing_exports(dir.path, {"a", "b"}, "h264"),
            std::vector<std::string>{(dir.path / "b_review.mp4").string()});
  // The result follows the order of the names asked for, c before a, and leaves out zz, which does
  // not exist.
  EXPECT_EQ(exports::existing_exports(dir.path, {"c", "zz", "a"}, "dpx"),
            (std::vector<std::string>{(dir.path / "c_dpx").string(), (dir.path / "a_dpx").string()}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(exports::existing_exports("/no/such/folder", {"a"}, "png").empty());
  EXPECT_TRUE(names_in(dir.path).size() == 3);  // nothing created
}

TEST(DeliveryNames, OutputDirOnTheDesktop) {
  PrivateHome home;
  auto first = exports::output_dir();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (home.path() / "Desktop" / "Orvane").string());
  EXPECT_TRUE(fs::is_directory(*first));
  // A second call finds the folder already there and must give the same answer.
  EXPECT_EQ(exports::output_dir(), first);

  // The XDG desktop folder wins over ~/Desktop.
  fs::create_directories(home.path() / ".config");
  // Takes effect on the next call, so the file is read each time and not remembered. "$HOME"
  // inside it is expanded.
  std::ofstream(home.path() / ".config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  EXPECT_EQ(exports::output_dir(), (home.path() / "Schreibtisch" / "Orvane").string());

  // A desktop that cannot be made.
  std::ofstream(home.path() / "blocked") << "a file";
  // Opening the stream truncates the earlier setting. The desktop is now a regular file, so no
  // folder can be made beneath it.
  std::ofstream(home.path() / ".config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/blocked\"\n";
  auto refused = exports::output_dir();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("create output dir: ")) << refused.error();

  // Comes last because every step above needs HOME; the destructor of PrivateHome puts the earlier
  // value back.
  unsetenv("HOME");
  EXPECT_EQ(exports::output_dir().error(), "no HOME");
}
