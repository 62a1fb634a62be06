/*
 * Puts one input through build, check, extraction, rebuild and deletion, and returns at the first
 * expectation that fails. The steps share two fixed paths in the folder, so each one works on what
 * the step before left there and their order matters. The entries of the first build and the bytes
 * of the first extraction are the references for later comparisons.
 */
#include "testkit/work_file_round_trip.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "core/file_check.h"
#include "core/hypertext_database.h"
#include "platform/files.h"
#include "platform/replacing_file.h"

namespace scv::testkit {

namespace {

using core::WorkFileEntryText;

// Entries are numbered from 1. An unreadable index gives nullopt, which stays distinct from an
// empty list.
std::optional<std::vector<WorkFileEntryText>> Entries(const std::string& db) {
  const auto index = core::ReadEntryIndex(db, [](const std::string&) {});
  if (!index) return std::nullopt;
  std::vector<WorkFileEntryText> all;
  for (int k = 1; k <= static_cast<int>(index->records.size()); ++k) all.push_back(core::EntryAsStored(db, *index, k));
  return all;
}

std::string Bytes(const std::string& path) {
  const std::vector<uint8_t> bytes = platform::ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string WorkFileRoundTrip(const std::string& dir, std::string_view work_bytes) {
  const std::string work = dir + "/RT.HYS";
  const std::string db = dir + "/RT.HYP";
  // A database left by an earlier call would otherwise look like one left by a refused build.
  std::filesystem::remove(db);
  {
    // The block destroys the writer before the build reads the same path.
    platform::ReplacingFile out(work);
    out.file().Write(work_bytes.data(), work_bytes.size());
    out.Commit();
  }
  std::string reported;
  const core::Report report = [&reported](const std::string& message) { reported = message; };
  const core::BuildResult result = core::BuildDatabase(work, 7, 1, report);
  if (result != core::BuildResult::kBuilt) {
    if (std::filesystem::exists(db)) return "a build that was refused left a database";
    // Input that does not build still passes, but a kRefused result must come with a message.
    if (result == core::BuildResult::kRefused && reported.empty()) return "a refused build said nothing";
    return {};
  }
  if (const std::string problem = core::VerifyFile(db).problem; !problem.empty()) return "built: " + problem;
  const std::optional<std::vector<WorkFileEntryText>> built = Entries(db);
  if (!built || built->empty()) return "the database built cannot be read";

  if (!core::ExtractWorkFile(db, report)) return "the work file cannot be extracted: " + reported;
  // The reference is this first extraction, not work_bytes, so the input may be laid out
  // differently.
  const std::string extracted = Bytes(work);
  if (core::BuildDatabase(work, 7, 1, report) != core::BuildResult::kBuilt)
    return "the extracted work file does not build: " + reported;
  if (const std::string problem = core::VerifyFile(db).problem; !problem.empty()) return "rebuilt: " + problem;
  // A failed read gives nullopt, which also differs from the engaged `built`.
  if (Entries(db) != built) return "the rebuilt database holds other entries";
  if (!core::ExtractWorkFile(db, report) || Bytes(work) != extracted) return "the work file changed on its way back";

  const int n = static_cast<int>(built->size());
  // Five entries give 1, 3 and 5; two give 1, 1 and 2, and the repeat is harmless because every
  // round rebuilds first.
  for (const int k : {1, (n + 1) / 2, n}) {
    if (core::BuildDatabase(work, 7, 1, report) != core::BuildResult::kBuilt) return "a rebuild failed";
    const auto index = core::ReadEntryIndex(db, report);
    if (!index || !core::DeleteEntry(db, *index, k, report)) return "entry " + std::to_string(k) + " was not deleted";
    std::vector<WorkFileEntryText> expected = *built;
    expected.erase(expected.begin() + (k - 1));
    // With no entries left the database file itself must be gone, so there is nothing to verify.
    if (expected.empty()) {
      if (std::filesystem::exists(db)) return "deleting the only entry left a database";
      continue;
    }
    if (const std::string problem = core::VerifyFile(db).problem; !problem.empty())
      return "after deleting entry " + std::to_string(k) + ": " + problem;
    if (Entries(db) != expected) return "deleting entry " + std::to_string(k) + " changed the others";
  }
  // The folder must hold nothing else when the call starts, since any other name counts as a
  // leftover.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (name != "RT.HYS" && name != "RT.HYP") return "a file was left behind: " + name;
  }
  return {};
}

}  // namespace scv::testkit
