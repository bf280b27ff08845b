// Peak test files: the validation peak set of a spectrum in memory as text,
// written after a validation and read back to skip one.
//
// Layout (one line each, fields right-adjusted, single blanks between):
//   header     7 x I5: npeak n_measured n_simulated n_matched n_unflagged
//              n_b n_extra (41 characters)
//   per record i:
//   "peak" I5  the record number
//   values     3F10.5 ppm(1..3), 3E12.5 intensity corr_intensity value_3,
//              7F10.5 weight value_5 score distance intensity_distance
//              value_9 deviation, 3I4 grid_pos(1..3), 2I5 atom1 atom2,
//              2I4 n_neighbours n_matches, 2F10.5 penalty value_12
//              (207 characters)
//   "neigh"    n_neighbours x (blank, I5); the record number alone when
//              n_neighbours < 1
//   "num_match" blank I3: the number of entries of matches
//   "match"    that many x (blank, I5), only when there are any
//   flags      measured predicted aux_flag counted as T or F
// Only three dimensions are kept; the position and grid index of a
// dimension the spectrum lacks are written as -999.
#pragma once

#include <iosfwd>
#include <string>

namespace quarn::spectrum_util {

// The file name of spectrum s: its name followed by ".test", or by
// ".random.test" with random set, cut at 200 characters.
std::string peak_testfile_name(int s, bool random);
// Writes the validation peak set of spectrum s to its file (replaced);
// "Could not open ... for writing." when it cannot be opened. Only process
// 0 writes; in restricted mode the name must pass the file-name check.
void write_peak_testfile(int s, bool random);
// Writes the header and the lines of every record to out.
void write_all_peaks(std::ostream& out, int s);
// Reads the file "<name>.test" of spectrum s into its existing validation
// records. ok is true when the whole file was read; a file that cannot be
// opened gives a warning, and a line that does not fit its place (a
// malformed number, a record, neighbour or match number outside the set, a
// header announcing more records than the set holds, a match count beyond
// the entries of the match list) ends the reading with ok false. The set
// changes only when ok is true.
void read_peak_test_data(int s, bool& ok);

}  // namespace quarn::spectrum_util
