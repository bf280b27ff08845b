// State of the command loop, kept from call to call of the interpreter and
// shared by the loop, the line input (macro levels, blocks) and the
// control-flow statements; also the loop table of the do statement and the
// redirection state that the redirection routine reads and writes.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::loopdata {

inline constexpr int maxlev = 30;   // deepest input level (10 = terminal)
inline constexpr int maxlop = 10;   // deepest loop nesting

// ---- Per input level 10..30 ----------------------------------------------
inline Array<Str<1000>> pending(10, maxlev);  // rest of a line after ";"
inline Array<int> lineptr(10, maxlev);        // line pointer (last line taken)
// Lines of level L are lines(linbeg(L)+1 .. linend(L)); a new level's lines
// follow those of the level below it.
inline Array<int> linbeg(10, maxlev + 1);
inline Array<int> linend(10, maxlev);
inline Array<int> levnif(10, maxlev);   // if-depth when the level began
inline Array<int> levlop(10, maxlev);   // loop depth when the level began
inline Array<int> levred(10, maxlev);   // redirection unit when the level began
                                        // (negative: close after use)

// ---- Line store -----------------------------------------------------------
inline Array<Str<1000>> lines;   // grown as needed, never shrunk
inline Array<int> lincut;        // per line: 1 when the file held more than 1000
                                 // characters there (refused when run)

// ---- Flags and counters ---------------------------------------------------
inline bool startpend = false;   // start-up macro still to be run
inline bool blkcom = false;      // inside a /* ... */ block comment
inline bool askpend = false;     // ask mode: next line assigns variables
inline Array<Str<64>> asknam;    // variable names of the ask statement
inline int nasknam = 0;
inline bool collect = false;     // a subroutine/command block is being stored
inline bool macstart = false;    // no statement of the level has run yet
inline bool labsea = false;      // a label search is on
inline Str<64> label;            // the label searched for
inline int labsub = 0;           // block definitions opened in skipped lines
inline int nif = 0;              // if-depth
inline int mif = 0;              // if-skip count
inline Array<bool> iftaken;      // per if-depth: a branch has run
inline int nlop = 0;             // loop depth
inline int mlop = 0;             // loop-skip count
inline bool echoret = false;     // echo the command when it is returned

// Block being collected: a subroutine block goes straight into the block
// store; a command block is kept here until its "end".
inline bool colcmd = false;      // true: command block
inline int colcnt = 0;           // lines stored so far (name line included)
inline int colnest = 0;          // nested block definitions inside the block
inline Array<Str<1000>> colbuf;  // lines of a command block
inline Str<1000> colfil;         // file that defines the block

// ---- Loop table (depth 1..10) ---------------------------------------------
inline Array<Str<64>> lopvar(1, maxlop);  // loop variable
inline Array<int> lopcnt(1, maxlop);      // counter value
inline Array<int> lopend(1, maxlop);      // passes left, the current one included
inline Array<int> lopinc(1, maxlop);      // step (0: loop without counter)
inline Array<int> loopnr(1, maxlop);      // line pointer at the do statement
inline Array<int> lopnif(1, maxlop);      // if-depth at the do statement
inline Array<int> lopmif(1, maxlop);      // if-skip count at the do statement
inline bool wait = true;                  // wait for the passes at the loop's end

// Parallel passes in forked subprocesses (one-process build).
inline int ipid = 1;        // 0 in a subprocess that runs one pass
inline int nrun = 0;        // subprocesses running
inline int maxrun = 1;      // subprocesses allowed at a time

// ---- Output redirection ---------------------------------------------------
inline Array<Str<1000>> rnames(41, 59);   // file open on each redirection unit
inline Array<Str<1000>> levrnm(10, maxlev);  // name last used at each level
inline bool redclose = false;             // close the redirection after use

}  // namespace quarn::loopdata
