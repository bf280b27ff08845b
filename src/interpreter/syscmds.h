// Built-in commands help, cd/chdir, sleep and system.
//
// Failures are reported with errmsg and the routine returns. The command
// loop refuses system, cd and chdir in restricted mode before calling
// these routines.
#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// help [words...]   shows a help topic from the topics list of the help
// directory helppath (file "topics"), the "## " lines of a macro, or the
// list of topics that contain the words. dirchars: the characters that mark
// a name with a directory ("/]"). Files are read on the unit of the next
// input level. In restricted mode only files inside the help directory
// and the safe directory (tovrakdata::safdir) are read.
void cmdhlp(const Array<Str<1000>>& params, int nparam, const Array<int>& plen,
            std::string_view dirchars, std::string_view helppath);

// cd directory / chdir directory
void cmdcd(const Array<Str<1000>>& params, int nparam);

// sleep seconds   (an integer expression)
void cmdslp(const Array<Str<1000>>& params, int nparam);

// system [words...]   runs the words as a shell command line; without
// words an interactive shell ($SHELL, else sh). A word that holds a blank
// (a quoted word of the command line) stays one word for the shell, and
// so do the characters written in double quotes or escaped.
void cmdsys(const Array<Str<1000>>& params, int nparam, const Array<int>& plen,
            const std::vector<std::string>& marks = {});

// The shell command line of system: the words joined by blanks, each word
// that holds a blank or is empty quoted for the shell; at most 1000
// characters. marks(i - 1), when given, holds a character per character of
// word i, non-blank where the character was written in double quotes or
// escaped: such characters are quoted for the shell, so that a file name
// or a variable's value in double quotes is never read as shell syntax.
// Without words: "exec " and $SHELL (or sh).
std::string syscmd(const Array<Str<1000>>& params, int nparam, const Array<int>& plen,
                   const std::vector<std::string>& marks = {});

}  // namespace quarn
