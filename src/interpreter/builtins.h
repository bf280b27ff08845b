// Built-in commands that the command loop runs itself: alias, print and
// error, remove, readline and type.
//
// Every routine takes the command's parameter strings params(1..nparam)
// and, where listed, their lengths plen(1..nparam). Failures are reported
// with errmsg (the error flag is set) and the routine returns; nothing is
// thrown.
#pragma once

#include <string_view>

#include "interpreter/tovrakdata.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::rlndata {

inline constexpr int firstu = 32;  // units of readline: 32..39
inline constexpr int lastu = 39;
inline int lastrl = 30;            // highest unit in use by readline (30: none)

}  // namespace quarn::rlndata

namespace quarn {

// alias                 lists the aliases ("No aliases." when there are none)
// alias name definition defines or replaces an alias (vardata::alias, alidef)
// Parameter i of a command line with its length from plen (a quoted
// parameter may end in blanks that the text field does not keep).
std::string param_text(const Array<Str<1000>>& params, const Array<int>& plen, int i);

void cmdali(const Array<Str<1000>>& params, int nparam);

// print [words...] [level=minimal|normal|full|debug]
// print file=name
// error [words...]
// word is "print" or "error"; iunit the current input level (a file shown
// by print is read on the unit of the next level). The user's text is shown
// as it stands ("%" and "@/" included).
void cmdpri(std::string_view word, const Array<Str<1000>>& params, int nparam,
            const Array<int>& plen, int iunit);

// remove name...   deletes the files that exist; a file open for output
// redirection or readline is closed first. unit: the unit of the deletion
// (31).
void cmdrem(const Array<Str<1000>>& params, int nparam, int unit = 31);

// readline file [variable [close]]   reads the next line of the file into
// the variable (in apostrophes; 'EOF' at the end, which closes the file).
// lastunit is the readline state (highest unit in use).
void cmdrln(const Array<Str<1000>>& params, int nparam, const Array<int>& plen,
            int& lastunit = rlndata::lastrl);

// type name   shows a command block, subroutine or macro file. dirchars:
// the characters that mark a name with a directory ("/]"); sublin, isub,
// kinds (input level of each block's definition) and nsub: the block store.
void cmdtyp(const Array<Str<1000>>& params, int nparam, const Array<int>& plen,
            std::string_view dirchars = "/]",
            const Array<Str<1000>>& sublin = tovrakdata::sublin,
            const Array<int>& isub = tovrakdata::isub,
            const Array<int>& kinds = tovrakdata::sublev, int nsub = tovrakdata::nsub);

// True when the readline file `name` is open; closes it when close is set.
// (Used by remove; also by the loop's clean-up at the end of the run.)
bool rlnfil(std::string_view name, bool close);
// Closes every file of readline (tests and program end).
void rlnclr();

}  // namespace quarn
