/*
 * Runs LibreOffice as the converter that numbers_bytes_to_xlsx expects. convert_with_soffice first
 * writes a settings profile into the output folder, then starts the program with arguments that
 * point to it, under the caller's time limit. Because the profile lies inside out_dir, it is
 * removed along with that folder by whoever owns it.
 */
#include "numbers/soffice.hpp"

#include <fstream>

#include <fmt/format.h>

#include "process/spawn.hpp"

namespace orvane::numbers {
namespace fs = std::filesystem;
namespace {

std::string file_uri(const fs::path& path) {
  std::string out = "file://";
  // The unsigned type matters: isalnum is undefined for negative values, which bytes above 127
  // could otherwise give.
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
      out.push_back(static_cast<char>(c));
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

constexpr std::string_view kSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

}  // namespace

// Only the profile is passed as a URI; the folder and the document stay plain paths. Each is its
// own argument, so spaces need no quoting.
std::vector<std::string> soffice_args(const fs::path& document, const fs::path& out_dir, const fs::path& profile) {
  return {"--headless",
          "--invisible",
          "--nologo",
          "--norestore",
          "--nolockcheck",
          "--nodefault",
          "-env:UserInstallation=" + file_uri(profile),
          "--convert-to",
          "xlsx",
          "--outdir",
          out_dir.string(),
          document.string()};
}

Status write_profile(const fs::path& profile) {
  std::error_code ec;
  fs::create_directories(profile / "user", ec);
  if (ec) return fail(fmt::format("write {}: {}", profile.string(), ec.message()));
  std::ofstream out(profile / "user" / "registrymodifications.xcu", std::ios::binary | std::ios::trunc);
  out << kSettings;
  if (!out) return fail(fmt::format("write {}: could not write the converter's settings", profile.string()));
  return {};
}

Result<orvane::numbers::Converted> convert_with_soffice(const fs::path& document, const fs::path& out_dir,
                                                        std::chrono::seconds limit, const fs::path& program) {
  auto profile = out_dir / "profile";
  // The settings must be on disk before the program starts, as it reads its profile while
  // starting.
  if (auto p = write_profile(profile); !p) return fail(p.error());
  auto run = process::run_bounded(program, soffice_args(document, out_dir, profile), limit);
  if (!run) return fail(fmt::format("launch soffice: {}", run.error()));
  // ok reflects the exit status alone; whether a workbook was really written is for the caller to
  // check.
  return orvane::numbers::Converted{process::exited_ok(run->status), run->timed_out, run->err};
}

}  // namespace orvane::numbers
