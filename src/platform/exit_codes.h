// The exit codes of scv and of every executable text file, the same in all of them: 0 for an end that
// did its job, and a code of its own for each way a program can end without doing it, so that a script
// that starts one can tell what happened.
#pragma once

namespace scv::platform {

inline constexpr int kExitDone = 0;
// An error that the exit report showed ("ABNORMAL EXIT"), or the break key.
inline constexpr int kExitAbnormal = 1;
// The program's own file failed its self-verification (the warning window).
inline constexpr int kExitIntegrityFailed = 2;
// Not enough memory to start ("Insufficient Memory to Execute").
inline constexpr int kExitNoMemory = 3;
// The documents of an executable text file are damaged ("This file is damaged and cannot be shown.").
inline constexpr int kExitDamagedFile = 4;
// No terminal to run in: the standard input and output are no terminal, TERM is not set, is unknown or
// cannot place the cursor, or the terminal stayed smaller than 80 x 25 and the user left with Q or Esc.
inline constexpr int kExitNoTerminal = 5;

// The table that every program's --help prints, and the README repeats.
inline constexpr char kExitCodeTable[] =
    "Exit codes:\n"
    "  0      ended as asked\n"
    "  1      an error ended it (the ABNORMAL EXIT report), or the break key\n"
    "  2      its own file failed the self-verification test\n"
    "  3      not enough memory\n"
    "  4      the executable text file is damaged\n"
    "  5      no terminal to run in (not a terminal, TERM unset, unknown or without\n"
    "         cursor addressing, or too small and left with Q or Esc)\n"
    "  128+N  ended by signal N (129 hangup, 143 terminate)\n";

}  // namespace scv::platform
