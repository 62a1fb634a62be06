// The button check: every button of a set of documents looked up in a HyperText database as the
// HyperTextViewer looks it up, and what the database's entries need beside it. Authors are told what a
// reader would otherwise find out: a button without an entry ("That word is not defined."), an entry no
// button reaches, a tune, a voice or a program an entry names that is not there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/hypertext_database.h"
#include "platform/files.h"

namespace scv::core {

// Buttons are words of at most 29 characters: bars further apart than this are no button.
inline constexpr size_t kMaxBarDistance = 30;

// Where the HyperTextViewer finds the marks of one stored line. A line that holds "~" loses its first
// "~" and shows its bars as typed; otherwise its first "|" shows as a blank, and when a second one follows
// within 30 columns it does too and the two enclose the line's button. Further bars show as typed.
struct LineBars {
  static constexpr size_t npos = std::string_view::npos;
  size_t tilde = npos;
  size_t first = npos;
  size_t second = npos;  // only where the two bars enclose a button
};
// Inline, so that the viewer images take only this and not the check.
inline LineBars FindLineBars(std::string_view line) {
  LineBars bars;
  if (const size_t tilde = line.find('~'); tilde != std::string_view::npos) {
    bars.tilde = tilde;
    return bars;
  }
  bars.first = line.find('|');
  if (bars.first == std::string_view::npos) return bars;
  const size_t second = line.find('|', bars.first + 1);
  if (second != std::string_view::npos && second - bars.first <= kMaxBarDistance) bars.second = second;
  return bars;
}
// The button word of a line, when it has one (it may be empty: "||").
inline std::optional<std::string> LineButton(std::string_view line) {
  const LineBars bars = FindLineBars(line);
  if (bars.second == LineBars::npos) return std::nullopt;
  return std::string(line.substr(bars.first + 1, bars.second - bars.first - 1));
}

// One thing found, placed in the file it concerns and the line there (0: the file as a whole).
struct ButtonWarning {
  std::string file;
  int line = 0;
  std::string message;
  friend bool operator==(const ButtonWarning&, const ButtonWarning&) = default;
};

// One document as the reader will see it: its lines, and where to place what is found in it. `label`
// goes before each message (an executable text file's documents are told by their number).
struct CheckedDocument {
  std::string file;
  std::string label;
  std::vector<std::string> lines;
};

// The database the documents are compiled with: its index, the file its entries are read from, the name
// its warnings are placed in, and the directory where its entries' tunes, voices and programs must lie
// (the current directory when the reader starts the file there).
struct CheckedDatabase {
  const EntryIndex* index = nullptr;
  platform::File* file = nullptr;
  std::string name;
  std::string directory;
};

// The documents' buttons against the database: each button without an entry (at its line); each entry
// no button reaches, or hidden behind a later entry of the same word; each "#P" tune and "#V" voice that
// is not in the database's directory; each "#Z" or "#U" program found neither on PATH nor there. Without
// a database, one warning at the first button when the documents hold any. With `documents_known`
// false (a database checked alone) the buttons are not looked at, only what the entries name.
std::vector<ButtonWarning> CheckButtons(const std::vector<CheckedDocument>& documents,
                                        const std::optional<CheckedDatabase>& database, bool documents_known = true);

// The check of a finished executable text file, which VerifyFile found sound: its documents against its
// own HyperText block, with the tunes, voices and programs looked for beside the file. Each document of
// several is told by its number and menu pick.
std::vector<ButtonWarning> CheckExecutableButtons(const std::string& path);
// What the entries of a database, which VerifyFile found sound, name that is not beside it.
std::vector<ButtonWarning> CheckDatabaseCommands(const std::string& path);

// The directory a file lies in ("." for a bare name): where the entries' files are looked for.
std::string DirectoryOf(const std::string& path);

// A place and its message as the forms show them: "guide.txt, line 12: |Orbitt| has no entry".
std::string WarningText(const ButtonWarning& warning);

}  // namespace scv::core
