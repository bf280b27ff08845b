// Services of the operating system and of the process layer: working
// directory, shell commands, sleeping, identifiers, file time stamps,
// forking and waiting, the end of the program, and the lookup of variable
// values by name. Texts come in blank-padded or canonical and go out in
// canonical form (no trailing blanks).
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Changes the working directory; 0 on success, nonzero on failure.
int ichdir(std::string_view path);
// Fills buf with the current working directory (canonical form).
void ugtcwd(std::string& buf);
// The path from the working directory now: one that begins with "/" as it
// stands, any other after the working directory and "/".
std::string absolute_path(const std::string& path);
// The file a name leads to from the working directory now, as the key of
// files kept open between commands (after a cd the same name is another
// file): the name without trailing blanks as absolute_path makes it.
std::string file_key(std::string_view name);
// Replaces the first null character and everything after it by blanks.
void nonull(std::string& text);
// Forks; 0 in the child, the child's process id in the parent, negative on
// failure. Pending output is flushed first, so that it is not written twice.
int ifork();
// In a child just forked by the process parent: the child ends (SIGTERM)
// when its parent does, so that no work goes on unseen after the parent
// was killed.
void follow_parent(int parent);
// A standard stream (input, output, error) that the caller closed is
// opened on /dev/null, so that no file the program opens takes its number
// and receives the screen output. Standard output is then line-buffered.
// Called before any output.
void open_standard_streams();
// True, and said so on standard error, when not all of the screen output
// could be written (a full disk, a pipe whose reader has gone while the
// broken-pipe signal is ignored).
bool output_lost();
// Waits for one child; returns its process id (negative when there is
// none) and its raw wait status in status.
int iwait(int& status);
// Sleeps; returns the seconds not slept.
int uxslip(int seconds);
// File status: the name (trailing blanks ignored) exists at all / is a
// regular file (following links).
bool file_exists(std::string_view name);
bool regular_file(std::string_view name);

// Runs a command through the shell (/bin/sh -c) and waits for it; returns
// the raw status word, as the C library's system call does. A command
// ended by Ctrl-C (SIGINT) is an interrupt of this process as well. With a
// descriptor out (0 or more), the command's standard output goes there.
int isystm(std::string_view command, int out = -1);
// Process id of the calling process.
int igtpid();
// Host identifier of the machine.
int igthid();
// Modification time of the file in seconds since 1970; -1 when the file
// cannot be examined.
long long istamp(std::string_view filename);
// Ends the program: 0 is a normal end (in the parallel build after all
// processes have arrived), any other code a failure that ends every
// process with a non-zero exit status. Does not return.
[[noreturn]] void stopit(int code);
// Ends this process at once with the given exit status (no MPI shutdown):
// its output streams are flushed, but nothing else of the C library's exit
// runs, so a subprocess leaves the read position of the standard input it
// shares with its parent where the parent has it.
[[noreturn]] void uexit(int status);
// Value of the newest language variable of that name; blank when none.
void getval(std::string_view name, std::string& value);
std::string getval(std::string_view name);

}  // namespace quarn
