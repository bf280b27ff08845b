// Interpreter settings shared by the interpreter's units: the error flag,
// information levels, echo and timing, redirection, restricted mode and the
// block store of subroutines and command blocks. One copy per process;
// every process of the parallel build changes it the same way.
#pragma once

#include <string>

#include "support/fixed_text.h"
#include "support/offset_array.h"
#include "support/single_precision.h"

namespace quarn::tovrakdata {

inline Str<100> prompt;          // written before a line is read from standard input
inline bool safe = false;        // restricted mode; set by "safe", never cleared
inline Str<200> safdir;          // directory under which restricted mode accepts files
inline bool erflag = false;      // the global error flag
inline int iecho = 0;            // echo mode (variable "echo")
inline double timing = widen(1.0e20f);  // CPU seconds above which a command's time is shown
inline int ndigit = 6;           // significant digits of reals turned into text
inline int infos = 3, infof = 3;    // information levels of screen and protocol, this command
inline int infos2 = 3, infof2 = 3;  // the levels set by the variable "info"
inline int iured = 0;            // unit of the active output redirection, 0 = none
inline int iured0 = 0;           // redirection unit active before the current command's own
inline int iploop = 0;           // loop depth of the running parallel loop, 0 = none
inline int icrank = 0;           // process number (0 in the one-process build)
inline bool macro_failed = false;  // an error has left the macros ("exit" as error action)
inline bool error_seen = false;    // an error has been reported in this run
inline bool inerract = false;      // the text being run came from the error action
inline int erractlev = 0;          // > 0 while the error action of this input level runs,
                                   // with the macros and subroutines it calls

// Block store: block k has its name in sublin(isub(k)) and its body in the
// lines up to isub(k+1)-1; isub(nsub+1) is where the next block starts.
// Blocks are ordered by owning level (all level-10 blocks first).
inline int nsub = 0;
inline Array<int> isub;            // nsub+1 entries used; isub(1) = 1
inline Array<Str<1000>> sublin;    // the blocks' lines
inline Array<int> sublev;          // owning input level of each block
inline Array<Str<1000>> subfil;    // file (level's filnam) that defined each block
inline Array<Str<1000>> cmdln;     // queued input lines returned before standard input
inline int ncmdln = 0;             // number of queued lines
// Macro files named on the program's command line: run one after the other
// after the start-up macro, in place of standard input, and then the
// program ends as after "quit".
inline Array<Str<1000>> runfil;
inline int nrunfil = 0;            // their number (0: commands come from standard input)
inline int irunfil = 0;            // the number of them opened so far

// The command that the interpreter runs after an error at the current input
// level: the value of the variable erract ("exit" when there is none), and
// "exit" for an error in the error action itself or in a macro or
// subroutine that it calls.
std::string error_action();

// True when an error at the current level is one that the running macro
// takes over: its error action is a command of its own, neither "exit" nor
// "NULL". Such an error is printed as a warning and does not make the run
// end with a failure; the error action decides what follows.
bool error_taken_over();

// Newest block named `name` (trailing blanks ignored), searching from block
// nsub down to 1; 0 when there is none. With nsub <= 0 it returns nsub.
int isubr(std::string_view name);

}  // namespace quarn::tovrakdata

namespace quarn {
using tovrakdata::isubr;
}
