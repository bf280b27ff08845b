// The entry of the command interpreter.
//
// The main program calls tovrak once with status 0 to initialise (no command
// is returned), then in an endless loop. Each call reads and runs command
// lines (from standard input or the running macro) until it meets a word
// that the interpreter does not handle itself, and returns that word with
// its parameters. When the caller does not know the word either, it calls
// again with status 1 (or 2 for a silent miss), the same word and the same
// parameters: the interpreter then runs the macro file of that name, or
// reports "Illegal command" (status 1) / returns status 2 (status 2).
// The word "quit" (no parameters) means the caller should end the program.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// status   in: 0 next command, 1/2 the word returned last is unknown to the
//          caller; out: 0, or 2 after a silent miss.
// word     out: the command word; in (status 1/2): the unknown word.
// params   entries 1..maxparam; out: the parameters; in (status 1/2): the
//          parameters of the unknown word (they become the macro's).
// nparam   number of parameters.
// maxparam capacity of params; the same on every call.
// ext      macro-file extension (".qrn").
// libdir   library directory (the directory of restricted mode).
// initmacro start-up macro without extension (blank: none).
// helppath passed to the help command.
void tovrak(int& status, Str<1000>& word, Array<Str<1000>>& params, int& nparam,
            int maxparam, std::string_view ext, std::string_view libdir,
            std::string_view initmacro, std::string_view helppath);

}  // namespace quarn
