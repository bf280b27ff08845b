// Echo of commands, output redirection and the command history.
//
// doecho  prints the echo of a command in the modes of the variable "echo".
// redir   opens the file of a ">name" / ">>name" redirection on one of the
//         redirection units 41..59 and returns the unit; the file streams
//         themselves are the message layer's units (outopen, outwrite, ...
//         in messages.h), the names open on the units and the name last used
//         per input level are command-loop state (loopdata::rnames, levrnm).
// redchk  the same redirection on a process that does not write it: reports
//         the error that redir reported, without opening the file.
// redmark, redwait  the other processes wait where process 0 puts the
//         redirected files in place.
// recall  the history of terminal lines: "!!", "!text", "^old^new^".
#pragma once

#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::histdata {

inline constexpr int maxhis = 50;               // lines kept in the ring
inline Array<Str<1000>> histor(0, maxhis - 1);  // line c lies in slot c mod 50
inline int nhist = -1;                          // lines stored; -1 before the first recall

}  // namespace quarn::histdata

namespace quarn {

// Echoes a command. word: the command word; params(1..nparam): its
// parameters; lineno(L) and filnam(L), indexed by input level L (11..30):
// the number of the macro line being run and the macro file name without
// its extension; iunit: the current input level. The echo goes to the
// output that was in force before the command's own redirection
// (tovrakdata::iured0); on return iured and iured0 both hold the iured
// that was in force on entry.
void doecho(std::string_view word, const Array<Str<1000>>& params, int nparam,
            const Array<int>& lineno, int iunit, const Array<Str<1000>>& filnam);

// Opens the redirection of parameter n (">name", ">>name", ">", ">>",
// optionally ending in "." = close after the command). plen(i) is the
// length of parameter i. iunit: the current input level; levunit(L): the
// redirection unit of input level L (10..iunit; negative = close after use);
// rnames(41..59): the file names open on the redirection units (updated).
// Out: unit = the unit 41..59, or 0 after an error (reported with errmsg);
// close = true when the name ended with ".".
// A ">" redirection always starts the file afresh (an open file is
// emptied); ">>" continues after the file's last line.
void redir(const Array<Str<1000>>& params, int n, const Array<int>& plen, int iunit,
           int& unit, bool& close, const Array<int>& levunit, Array<Str<1000>>& rnames);

// On a process that does not write the redirected output (the processes
// other than 0 of a parallel run, outside parallel loops): takes the
// redirection of parameter n as redir does on process 0, without opening
// the file, and reports an error when redir failed there (`failed`), so
// that every process sees the error and leaves a macro at the same point.
void redchk(const Array<Str<1000>>& params, int n, const Array<int>& plen, int iunit, bool failed);

// Outside parallel loops process 0 alone writes the redirected output and
// puts it in place when a level reads its next line (redfin): at the end
// of the command, or of the macro called with the redirection (a pass of
// a parallel loop writes its files itself, before the loop ends). redmark
// notes on every process that input level lev has such output; redwait,
// called after redfin when level lev reads its next line, makes the
// processes wait for process 0 there when a level from lev up was noted,
// so that a file written on one line is in place on the next for all, and
// every process takes over process 0's error in putting it in place.
void redmark(int lev);
void redwait(int lev);

// Closes the redirection unit (41..59) and blanks its name in
// loopdata::rnames. Nothing happens for a unit that is not open.
void redclo(int unit);

// Between two commands: the redirection files that no input level writes
// to any more (levunit(10..iunit) and tovrakdata::iured) are in place,
// whole, once their command has ended: one written afresh (">") is closed
// (a later redirection to the same name starts it afresh again), one added
// to (">>") receives the command's lines and stays open; the protocol file
// receives the lines of the command that ended. Until then a redirection
// file keeps its earlier contents.
void redfin(int iunit, const Array<int>& levunit);

// The history of terminal lines. line: the line as read; on a recall it is
// replaced by the recalled line and length receives its length. The line
// (recalled or not) is stored as the newest entry. Failures are reported
// with errmsg; the line is then neither stored nor to be run.
void recall(Str<1000>& line, int& length);
void recall(std::string& line, int& length);

}  // namespace quarn
