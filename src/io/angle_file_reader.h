// Reader of angle files (read ang): the dihedral-angle values of one or
// more structures.
#pragma once

#include <istream>

namespace quarn {

// Reads the next structure of the angle file open on `in`: dihedral angles
// into dval (angles the file does not name keep their values), then the
// coordinates of the current structure are generated. tf: the value after
// "f =" in the structure's "#" header line (0 without). next: 0 for the
// first structure, else the value the previous call returned; on return -1
// when no structure follows, else the line number of the next header.
// mode: names not in the molecule are 0 an error, 1 a warning, 2 skipped
// silently. Errors set the error flag. undefined, had_data: when given, take
// the number of free angles the structure leaves undefined in place of the
// warning, for the caller to give, and whether it held a data line.
void getang(std::istream& in, double& tf, int& next, int mode, int* undefined = nullptr, bool* had_data = nullptr);

}  // namespace quarn
