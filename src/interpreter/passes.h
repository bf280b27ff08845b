// The passes of a parallel loop ("do ... parallel"): who runs which pass,
// what each pass printed, and how the loop ends.
//
// Every pass runs as a unit on one process: in the parallel build the
// passes are handed out one at a time, in order, to the processes as they
// become free (process 0 serves them from a helper thread while its main
// thread runs passes too; without MPI's full thread support it only hands
// them out); in the one-process build each pass runs in a
// forked subprocess, at most `nproc` at a time, while the process that met
// the loop hands them out and waits. What a pass prints on the screen is
// held back and printed by process 0 (the forking process) in the order of
// the passes, so that the transcript does not depend on the number of
// processes.
//
// A pass that leaves its loop early (an error, return, exit, goto, quit,
// an interrupt) ends that pass only: the process goes on with its next
// pass. Once all passes are done, every process ends the loop the same
// way: the earliest pass (in loop order) that ended early decides, as if
// the passes had run one after the other and that pass had been the last:
// an error is reported for the loop (the error action follows), return,
// exit, goto and quit are carried out at the loop's level.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// How a pass ended.
enum class PassEnd { Done = 0, Error, Return, Exit, Goto, Quit, Interrupt, Died };

// Starts the passes of the parallel loop at depth k (its variable in
// loopdata::lopvar(k)), called by the do statement once the loop is
// known to be parallel. When this process is to run a pass, it returns
// with the first line of the body next; otherwise it returns after the
// loop has ended (with its body to be skipped).
void parbeg(int k, int start, int step, int passes);
// "end do" of the running parallel loop: the pass is done.
void paredo();
// True while this process runs a pass; the macro level of its loop.
bool inpass();
int passlevel();
// A pass leaves its loop (return or exit beyond the loop's level, the
// error action doing so, goto at the loop's level, quit, an interrupt):
// the pass ends there, the process goes on as after "end do".
void parescape(PassEnd how, std::string_view label = {});
// The skipped body of a parallel loop has reached its "end do": what the
// loop's passes decided is carried out now.
void parafter();
// True once, after a loop that ended with quit: the command loop then
// returns "quit".
bool parquit();
// Writes what the running pass has printed so far to the screen at once
// (before the process ends on a fatal error, whose message must be seen).
void parflush();
// The language function sofar(value, m, yes, no): `yes` when the value is
// among the m lowest of the values given to sofar so far in the running
// parallel loop, in the order of its passes (this pass's value included),
// `no` otherwise. A pass that runs beside others cannot know the values of
// the passes before it: its text carries a mark that process 0 settles
// when it prints the pass in order. Outside parallel loops the values
// since the last one count.
std::string sofar(double value, int m, std::string_view yes, std::string_view no);
// A parallel loop of fewer than two passes runs as an ordinary loop; its
// values start a new series all the same (a calc of one conformer after
// another would otherwise rank it among the conformers of the last one).
void sofar_restart();
// A loop of depth `depth` starts inside a pass; `parallel`: it was marked
// parallel (and runs as an ordinary loop there), so that sofar ranks the
// values of its passes among themselves while it runs.
void sofar_nested(int depth, bool parallel);
// State of a process that its passes change but that is not the
// language's (the dynamics run that md continue resumes): `save` is called
// where a parallel loop starts on the process, `restore` where it ends, so
// that what follows the loop finds it as before, whichever passes ran
// there (as in the process that forks subprocesses for them). The random
// generator is kept so without being registered.
void keep_through_passes(void (*save)(), void (*restore)());
// "continue" in the one-process build: a subprocess runs all passes (in
// the manner of parbeg) and ends; the process itself goes on after the
// loop at once.
void parcontinue(int k, int start, int step, int passes);

}  // namespace quarn
