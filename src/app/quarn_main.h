// The main program: start-up (environment, interpreter, program variables,
// banner), the table of the program's command words and the command loop
// that hands each command to its handler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

inline constexpr int kMaxParam = 500;         // capacity of the parameter list
inline constexpr const char* kMacroExt = ".qrn";
inline constexpr int kCommands = 32;          // entries of the command table

// Handler of a program command: the parameter list (1..nparam) and count.
using CommandHandler = void (*)(Array<Str<1000>>& params, int& nparam);
// Handler that also receives the program's version text (md, write).
using VersionedHandler = void (*)(Array<Str<1000>>& params, int& nparam, std::string_view version);

struct Command {
  const char* name;                       // command word, lower case
  int req;                                // 1: needs a molecule
  CommandHandler handler;                 // one of the two handlers is set
  VersionedHandler versioned = nullptr;
};

// The command table in its fixed order (the order in which abbreviations
// are resolved).
const Command& command(int i);        // i = 1..kCommands
// The same entry, changeable (tests put recording handlers in).
Command& command_entry(int i);
const Array<Str<20>>& command_names();

// Library directory, start-up macro and help path from the values of the
// environment variables QUARNLIB and QUARNINIT (null or blank: unset). A
// start-up macro given without "/" is taken from the library's macro
// directory, one with "/" is used as it stands.
struct Environment {
  std::string libdir;     // at most 200 characters; "LIBDIR" when unset
  std::string initmacro;  // at most 1000 characters
  std::string helppath;
};
// With QUARNLIB unset or blank the library directory is `fallback` when
// that is not blank (the library found beside the program), else "LIBDIR".
Environment environment(const char* quarnlib, const char* quarninit, std::string_view fallback = "");

// The library directory found beside the program file `exe`: an installed
// program (PREFIX/bin/quarn) takes PREFIX/share/quarn/lib, the build tree's
// program the link "lib" beside it (to the source's lib/). Empty when
// neither holds a macro folder.
std::string library_beside(const std::string& exe);

// The program file when /proc/self/exe cannot tell it: `argv0` as the
// shell found it, along `path` (the value of PATH) when it holds no "/",
// with symbolic links resolved. Empty when it is not found.
std::string program_file(const std::string& argv0, const char* path);

// The warning of the start-up about the library directory `libdir` that
// QUARNLIB (null or blank: unset) or the program's place (`fallback`)
// gave: one that is not found, cannot be read, or whose path is longer
// than the 200 characters a library directory holds. The text is `before`,
// the quoted `name` (when not empty) and `after`; all empty when the
// library can be used.
struct LibraryWarning {
  std::string before, name, after;
};
LibraryWarning library_warning(const char* quarnlib, std::string_view libdir, std::string_view fallback);

// What the command line asks for: quarn [-h | --help | --version] [FILE ...].
// "--" ends the options; any other argument that begins with "-" is an
// unknown option.
struct CommandLine {
  enum Action { run, help, version, bad } action = run;
  std::vector<std::string> files;  // macro files to run, in order
  std::string unknown;             // the first unknown option
};
CommandLine command_line(int argc, char** argv);
// The macro file that a FILE of the command line names: the name as given,
// or with the macro extension when only that file exists. A file that
// exists is named by its absolute path (when that fits the 1000 characters
// of a macro file name), so that a cd in an earlier file does not make a
// later one open another file of that name, or none.
std::string command_line_file(const std::string& given);
// The text that -h prints.
std::string usage();

// Looks the word up in the command table and runs it. Returns the status
// for the next interpreter call: 1 when the word is no command of the
// table (the interpreter then looks for a macro), else 0.
int dispatch(const Str<1000>& word, Array<Str<1000>>& params, int& nparam);

// True while a molecule is present (nr >= 1): the commands that need one
// may run.
bool molecule_present();

// The whole program; does not return (ends through stopit).
[[noreturn]] void quarn_main(int argc, char** argv);

}  // namespace quarn
