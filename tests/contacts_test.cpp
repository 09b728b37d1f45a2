// Contacts looked up by name in a vCard folder (tests/fixtures/contacts: one
// card per file and several per file, 3.0 and 4.0, a folded card, a card
// left open and one that is not UTF-8), through the real catalogue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>

#include "commands/dispatch.hpp"
#include "contacts/contacts.hpp"
#include "contacts/vcard.hpp"
#include "disk/paths.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::commands;

namespace {

const fs::path kFixture = fs::path(ORVANE_SOURCE_DIR) / "tests" / "fixtures" / "contacts";

struct Host {
  ManagedState state;
  WorkerPool pool{1};
  CommandContext ctx{state, pool, nullptr};

  Result<json> run(std::string name, json args = json::object()) {
    std::promise<Result<Reply>> p;
    auto f = p.get_future();
    EXPECT_TRUE(dispatch_command({std::move(name), std::move(args), {}, "main"}, ctx,
                                 [&](Result<Reply> r) { p.set_value(std::move(r)); }));
    auto r = f.get();
    if (!r) return fail(r.error());
    return std::get<json>(*r);
  }
};

}  // namespace

TEST(Contacts, AddressesByNameFromTheFolder) {
  TempHome home;
  fs::create_directories(paths::contacts_dir());
  fs::copy(kFixture, paths::contacts_dir(), fs::copy_options::recursive);
  Host host;
  EXPECT_EQ(*host.run("contacts_access"), "allowed");

  struct Case {
    const char* name;
    std::vector<std::string> addresses;
  };
  const Case cases[] = {
      {"Sam Taylor", {}},  // four people share it: no guess
      {"Robin Park", {"robin@studio.example", "robin.park@home.example", "rparkes@example.com", "lane@example.com"}},
      {"robin parke", {"rparkes@example.com"}},
      {"Robin Lane", {"robin@studio.example", "lane@example.com"}},
      {"Jo Moss", {"jo@example.com", "johanna@example.com"}},
      {"Moss, Jo", {"jo@example.com", "johanna@example.com"}},
      {"\uff29\uff2e\uff27\uff32\uff29\uff24 STRASSE", {"ingrid.strasse-lindqvist@example.org"}},  // NFKC, folded ß
      {"Lindqvist", {"ingrid.strasse-lindqvist@example.org"}},
      {"Ingrid Berg", {}},
      {"Zed", {}},  // only in files that are skipped
      {"", {}},
      {"   ", {}},
      {"Obin", {}},  // a word must begin a word
  };
  json names = json::array();
  for (const auto& c : cases) names.push_back(c.name);
  auto r = host.run("contact_addresses", {{"names", names}});
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ((*r)[i], json(cases[i].addresses)) << "\"" << cases[i].name << "\"";
  }
}

TEST(Contacts, AccessAnswersAndTheRefusal) {
  TempHome home;
  Host host;
  const fs::path folder = paths::contacts_dir();
  // No folder: nothing to ask about yet, and every name finds nothing.
  EXPECT_EQ(*host.run("contacts_access"), "unknown");
  EXPECT_EQ(*host.run("contact_addresses", {{"names", {"Jo", ""}}}), json::parse("[[],[]]"));

  // A folder that cannot be read, whoever runs the test: a file in its place.
  write_file(folder, "not a folder");
  EXPECT_EQ(*host.run("contacts_access"), "denied");
  auto refused = host.run("contact_addresses", {{"names", {"Jo"}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Orvane is not allowed to read Contacts. Make sure you can open the folder " +
                                 folder.string() + " in Files.");
  fs::remove(folder);

  if (::geteuid() != 0) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::none);
    EXPECT_EQ(*host.run("contacts_access"), "denied");
    EXPECT_FALSE(host.run("contact_addresses", {{"names", {"Jo"}}}));
    fs::permissions(folder, fs::perms::owner_all);
  }
}

TEST(Contacts, CapsAreFilesSkippedNotFailures) {
  TempHome home;
  const fs::path folder = paths::contacts_dir();
  auto card = [](int i) {
    return "BEGIN:VCARD\nVERSION:3.0\nFN:Kim Doe " + std::to_string(i) + "\nEMAIL:kim" + std::to_string(i) +
           "@example.com\nEND:VCARD\n";
  };
  write_file(folder / "a.vcf", card(1));
  write_file(folder / "b.vcf", card(2) + std::string(200, '\n'));
  write_file(folder / "c.vcf", card(3));
  write_file(folder / "deep" / "1" / "2" / "3" / "4" / "d.vcf", card(4));
  contacts::Limits limits;
  limits.file_bytes = 150;
  limits.files = 1;
  auto r = contacts::addresses(folder, {"Kim Doe"}, limits);
  ASSERT_TRUE(r) << r.error();
  // b.vcf is too large and c.vcf is past the count; d.vcf is too deep.
  EXPECT_EQ((*r)[0], std::vector<std::string>{"kim1@example.com"});
}

TEST(VCard, UnfoldsAndUnescapesTheFieldsUsed) {
  auto cards = contacts::parse_vcards(
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\\, Jr.\r\n  Lee\r\nN:Lee;Ann\\;Marie;;;\r\n"
      "group.EMAIL;PREF=1:a@x.example\r\nNOTE:BEGIN:VCARD\r\nEND:VCARD\r\n");
  ASSERT_TRUE(cards);
  ASSERT_EQ(cards->size(), 1u);
  EXPECT_EQ((*cards)[0].fn, "Ann, Jr. Lee");
  EXPECT_EQ((*cards)[0].n, (std::vector<std::string>{"Lee", "Ann;Marie", "", "", ""}));
  EXPECT_EQ((*cards)[0].emails, std::vector<std::string>{"a@x.example"});
  for (const char* bad : {"BEGIN:VCARD\nFN:A\n", "FN:A\n", "BEGIN:VCARD\nBEGIN:VCARD\nEND:VCARD\n",
                          "BEGIN:VCARD\nno colon\nEND:VCARD\n", "BEGIN:VCARD\nFN:\xff\nEND:VCARD\n"}) {
    EXPECT_FALSE(contacts::parse_vcards(bad)) << bad;
  }
}
