// Child programs and the current directory. Names and command lines are in the programs' form (code page
// 437) and reach the system in its own encoding, as the file layer hands them over (file_names.h).
#pragma once

#include <string>
#include <vector>

namespace scv::platform {

// Starts the file at `path` itself (no shell) with these arguments after its name, and waits for it.
// Its exit status (128 + the signal for a child that a signal ended), or -1 when it could not be started
// (errno then says why, where the system refused to start the file).
// The child starts with default signal handling, our environment and only the standard three files.
// While it runs, the break and quit keys are its own: they do not end this program.
int RunProgram(const std::string& path, const std::vector<std::string>& args);
// As RunProgram, for a program that needs no terminal (a sound driver): its standard files are
// /dev/null, so it neither draws over the screen nor takes the keys typed while it runs.
int RunDetachedProgram(const std::string& path, const std::vector<std::string>& args);

// Why the interpreter would not start the program `name` (a path, or a bare name looked for along $PATH
// as the interpreter looks for it): ENOENT when there is no such file, EACCES when there is one but it may
// not be run; 0 when it would start.
int ProgramStartRefusal(const std::string& name);

// The command interpreter: $COMSPEC when set, else /bin/sh.
std::string CommandInterpreter();
// Runs one command line through the command interpreter with "-c"; the result as RunProgram's.
int RunShellCommand(const std::string& command);

// The full path of the current directory; empty when it cannot be told (it was removed).
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);

}  // namespace scv::platform
