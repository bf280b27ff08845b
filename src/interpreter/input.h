// Line input and the stack of input levels: standard input (read by process
// 0 and broadcast), macro files found by name or along the variable "path",
// starting and ending macro levels with their parameter variables, the
// statements parameter and var, and subroutine and command blocks.
#pragma once

#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Next line for the terminal level: the first queued line, or a line of
// standard input after the prompt. The end of standard input is fatal.
void getlin(std::string& line);
// Queues a line that getlin returns before standard input is read.
void cmdlin(std::string_view line);

// Macro search for a word: a word with "/" or "]" is a file name (the
// extension appended); any other word is looked for along the
// comma-separated directories of the variable "path". The file found, or
// an empty text.
std::string macfnd(std::string_view word);
// Runs macro file `file` (with extension) as a new level with the given
// parameters; errors through errmsg (the calling level stays as it was).
void macopn(std::string_view file, const Array<Str<1000>>& params, int nparam);
// Starts a new input level with the given parameters ("nparam", "p1", ...).
// False (with an error) when 20 macro levels are open.
bool macbeg(const Array<Str<1000>>& params, int nparam);
// Ends the current level; with a negative vardata::iunit all macro levels.
// At the terminal level it ends the program.
// Ends the macro levels above `lev` (their blocks, variables, loops and
// redirection), as macend does for the levels it ends.
void macpop(int lev);
void macend();
// Starts block k of the block store as a new level.
void subrun(int k, const Array<Str<1000>>& params, int nparam);

// The statements "subroutine" and "command" (word) with their parameters.
void cmdsub(std::string_view word, const Array<Str<1000>>& params, int nparam);
// Stores one line of the block being defined (ends it at "end").
void loadln(std::string_view line);
// True when the line (comments removed) begins the definition of a block:
// the word "subroutine" or "command" followed by a name. "command" alone
// lists the blocks, and a word that only begins with these letters
// ("commands = 1") is no statement of its own.
bool opens_block(std::string_view line);
// The statements "parameter" and "var" at the start of a macro.
void cmdpar(const Array<Str<1000>>& params, int nparam);
void cmdvar(const Array<Str<1000>>& params, int nparam);

// Appends a variable to the store without any lookup (a level's own
// variables).
void addvar(std::string_view name, std::string_view value);

}  // namespace quarn
