// The PostScript output file of the plot command: opening with header and
// prolog, pages, comment and raw lines, the trailer, and the input plot
// file of the plot-file reader.
//
// In the parallel build every process keeps the same plot state, but only
// process 0 holds the file and writes to it. The file is written whole
// (interpreter/whole_file): the earlier file stays until the new one is
// closed; a plot still open when the program ends is closed then.
#pragma once

#include <string_view>

namespace quarn {

// Marks that no plot output is open.
void ginit();

// Opens the output plot file (format "ps"; orientation "portrait" or
// "landscape"; size "a4" or "letter", other sizes keep the last paper)
// and begins page 1 with all settings initialised. An open file is closed
// first.
void gopen(std::string_view file, std::string_view format, std::string_view orientation,
           std::string_view size);

// Ends the current page and begins the next; keep = 0 initialises all
// settings, any other value keeps them (and writes them again, so that the
// page draws as the last one did).
void gpage(int keep);

// Writes "% text", or an empty line for a blank text.
void gcomnt(std::string_view text);

// Writes the text without trailing blanks as one line.
void gwrite(std::string_view text);

// Opens an input plot file for the plot-file reader.
void gfile(std::string_view name);

// Writes the trailer and closes the output file; one that could not be
// written is reported ("Output file <name> cannot be written.").
void gclose();

// Closes the output file if one is open, as gclose (the program's normal
// end, so that a plot that could not be written counts as an error).
void gend();

// For the drawing routines: false (and the error "No plot file open.")
// when no output file is open.
bool psopen();

// Writes one line as it stands (trailing blanks kept) to the open file.
void psput(std::string_view line);

// Name of the input plot file opened by gfile (blank when none).
std::string_view grfname();

}  // namespace quarn
