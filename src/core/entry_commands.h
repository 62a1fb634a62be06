// What the command lines of a HyperText entry name: the programs they start and the voice and music
// files they play. The presentation of entries, the sound players and the compilers' button check read
// them the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scv::core {

// A command line: a stored line whose second character is "#" (a typed line starts with its space).
bool IsCommandLine(std::string_view line);

// What a command's parameter runs as: the part before the first comma, a blank, and the rest; without a
// comma, the parameter unchanged.
std::string BuildCommandLine(std::string_view parameter);

// The program a command line starts: its first word. Empty when the line starts nothing.
std::string ProgramOf(std::string_view command_line);

// The name a voice or music file is looked up by: the text without its directory (after the last "/" or
// "\", so that no entry can reach outside the current directory) and without its extension.
std::string BareName(const std::string& text);

// The longest "/M" list and the longest name in it.
inline constexpr size_t kMaxListNames = 20;
inline constexpr size_t kMaxListName = 20;

// The names a "#V" text plays, before BareName: the text itself when it holds no "/"; with " /R" the one
// name before it; with " /M" that name and the blank-separated names after it (at most 20 of at most 20
// characters); with any other "/", none.
std::vector<std::string> VoiceNames(const std::string& text);

// The extensions a voice file may have, in the order the players look for them.
inline constexpr const char* kVoiceExtensions[] = {".WAV", ".VOC", ".UNC", ".ULA", ".VOI"};
inline constexpr const char kMusicExtension[] = ".MUS";

}  // namespace scv::core
