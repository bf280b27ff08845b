// Message output: every text the system shows goes through putlin.
//
// Values never enter a message as formatted text. Each value is registered
// with one of the registering routines (intp, realf, strq, plural, ...),
// which keeps it in the argument table of printdata and returns a short
// placeholder; the caller joins literal text and placeholders and hands the
// message to putlin or one of the shortcuts errmsg, wrnmsg, fatmsg. The next
// putlin/putstr call consumes the registrations.
//
// Levels: -3 fatal, -2 error (sets the error flag), -1 warning, 0 flush
// control only, 1..9 information indented by 4 blanks, 10 and above
// information without indentation at level - 10.
//
// Line breaks: "@/" in the message's own literal text starts a new line.
// An "@/" inside a registered value is printed as it stands, so user text
// shown through a placeholder is never split.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::printdata {

inline constexpr int maxarg = 29;     // arguments of one message
inline int narg = 0;                  // arguments registered for the message being built
inline Array<int> iarg(1, maxarg);    // integer argument of slot n
inline Array<double> rarg(1, maxarg); // real argument of slot n
inline Array<Str<1000>> sarg(1, maxarg);  // string argument (or formatted number) of slot n

}  // namespace quarn::printdata

namespace quarn {

// ---- Printing -------------------------------------------------------------

// Prints a message at the given level (see above). The expansion is cut at
// 1000 characters. A text beginning with "@_" is expanded from its third
// character and then has its leading blanks removed and its runs of blanks
// reduced to one.
void putlin(int level, std::string_view text);
// As putlin, but a positive level k prints as level k + 10 (no indentation).
void putstr(int level, std::string_view text);
// Error: putlin(-2, text); sets the error flag.
void errmsg(std::string_view text);
// Warning: putlin(-1, text).
void wrnmsg(std::string_view text);
// Free-format text (whole lines, each ending in a newline) straight to
// standard output, in order with the messages. Every process computes the
// same text; only the first process shows it. A pass of a parallel loop
// that runs alone sends the lines where its screen lines go.
void putraw(std::string_view text);
// Fatal error: putlin(-3, text), then stopit(1); never returns.
[[noreturn]] void fatmsg(std::string_view text);
// The global error flag.
bool haverr();
// The text of the last error message (without its prefix, its lines joined
// by a blank), empty before the first error.
const std::string& lasterror();
// Sets the error flag without printing.
void seterr();
// A meeting point of all processes of a parallel run (outside parallel
// loops; see parallel::meet): after each command, at synchronize, before
// each input line, at quit in a macro and where a parallel loop starts.
// Every process tells whether it failed; all learn whether any did and
// then share the error (the flag is set on all), so that all leave a macro
// at the same point. Process 0 prints the message of the first process
// that reported an error it did not print, after "Process N: ". `word`
// carries process 0's value to all. True when some process failed.
bool meet_errors(bool failed, int& word);
// The same where no value of process 0 is carried.
bool meet_errors(bool failed);
// The end of a command on every process: meet_errors with this process's
// error flag (the command loop calls it there).
void take_leaders_error();
// A process about to run the error action of its macro on an error the
// others have not met (an error in a statement or built-in command of its
// own, as "if (irank .eq. 1) ..." makes) meets them first at their next
// meeting point, so that they take its error there and leave the macro
// too, rather than wait for it for ever at their next collective step.
void share_own_error();
// The larger of the screen and protocol information levels.
int inflev();

// ---- Registering values (each returns its placeholder) ---------------------

std::string intp(int i);                          // "%Ld"
std::string intn(int i, int w);                   // "%Lwwwd": right-justified in w (left for w < 0)
std::string realp(double x, int nd);              // "%Lnnnr": nd significant digits
std::string realf(double x, int w, int d);        // "%Lwww.ddf": fixed, d decimals, field w
std::string reale(double x, int w, int d);        // "%Lwww.dde": exponent form, d decimals
std::string strp(std::string_view s);             // "%Ls"
std::string strn(std::string_view s, int w);      // "%Lwwwws": right-justified in w (left for w < 0)
std::string strq(std::string_view s);             // "\"%Ls\"": the string in double quotes
std::string plural(int k, std::string_view noun); // "%Ld %Ms": count, blank, noun (plural unless k = 1)

// ---- Formatting -----------------------------------------------------------

// Expands the placeholders of text with the values of the printdata tables;
// the result holds at most 1000 characters, without trailing blanks. The
// numbers formatted for d, r, e, f and g are left in printdata::sarg.
std::string fmtstr(std::string_view text);
// As fmtstr; character i of *literal (from 0) is nonzero when character i
// of the result comes from the text itself, zero when it comes from a
// substituted value. putlin breaks lines only at literal "@/".
std::string fmtstr(std::string_view text, std::string* literal);

// ---- Destinations ---------------------------------------------------------
//
// The screen is standard output unless a sink is installed (tests, or a
// caller that wants to collect the screen lines). Output files are kept on
// numbered units: 40 the protocol file, 41..59 output redirection. A
// write, flush or close that fails is an error, "Output file <name> cannot
// be written.", once for each file opened.

using ScreenSink = std::function<void(std::string_view line)>;
// Installs a sink for screen lines (each line without its end-of-line); an
// empty function restores standard output. Returns the previous sink.
ScreenSink set_screen_sink(ScreenSink sink);

// Where a line of the message layer goes, by its level: error (or
// warning), shown (within the info level of the screen and of a
// redirection), logged (within that of the protocol file).
struct LineKind {
  bool error = false;
  bool shown = false;
  bool logged = false;
};
// A pass of a parallel loop keeps its lines with their kinds (a sink set
// here takes every line that would go to the screen, the redirection that
// stood when it was set and the protocol file) and has process 0 print
// them later in pass order: on_screen tells whether a line goes to the
// screen while output goes to the redirection unit (0: none), to_files
// writes it to that unit and the protocol file as its kind says. An empty
// function ends the keeping. Returns the previous sink.
using LineSink = std::function<void(const LineKind& kind, std::string_view line)>;
LineSink set_line_sink(LineSink sink);
bool on_screen(const LineKind& kind, int unit);
void to_files(const LineKind& kind, std::string_view line, int unit);

// Opens file `name` for writing on unit (closing what was open there);
// with append the writing continues after the file's last line, else the
// file is written from its start. The lines go to a temporary that is put
// in place when the unit is closed (interpreter/whole_file: links, pipes,
// devices, modes and hard links as there); a program that ends by a
// signal leaves the earlier file. False when the file cannot be opened.
bool outopen(int unit, std::string_view name, bool append);
// Closes the unit (nothing when it is not open): its file is put in place,
// or, when lines were lost, the earlier file is kept.
void outclose(int unit);
// A unit opened with append: the lines written so far are added to the
// file now, and the unit stays open.
void outsettle(int unit);
// Closes every unit (the program's ends).
void outend();
// True when a file is open on the unit.
bool outisopen(int unit);
// The file open on the unit, made absolute when it was opened (empty when
// none is open).
std::string outfile(int unit);
// True when the unit was opened with append.
bool outappending(int unit);
// A new redirection to the file open on the unit: its next failed write is
// reported again, and a file that lost lines starts afresh after what is
// in place. False when it cannot be opened again (the unit is then closed).
bool outrearm(int unit);
// Empties the file open on the unit and writes it again from its start.
bool outrewind(int unit);
// Writes one line (without its trailing blanks) to the unit, if open.
void outwrite(int unit, std::string_view line);
// Flushes the unit, if open.
void outflush(int unit);
// The descriptor of the file open on the unit, with the lines written so
// far flushed to it (-1 when no file is open there): what a program started
// now writes to it comes after them.
int outfileno(int unit);
// True while the flush switch is on ("noflush" turns it off for a command).
bool flushing();

}  // namespace quarn
