// CSA restraints (the residual chemical shift of a nucleus under weak
// alignment, tied to the frame it spans with two rigidly connected atoms)
// and their file: storage routines, the reader (read csa) and the writer
// (write csa).
//
// File lines ("#" starts a comment, blank lines are skipped):
//   tensor line, 8 words:  number magnitude rhombicity residue origin x y z
//   restraint line, 11 to 13 words:
//     res name atom  res name atom  res name atom  value tolerance [weight [tensor]]
// The CSA atom comes first, then the two frame atoms. Any other line ends
// the reading. A tensor line comes before the restraints that name it.
#pragma once

#include <istream>
#include <ostream>

namespace quarn::csa_module {

// Tensor numbers a file may give.
inline constexpr int max_tensor = 100;

// Resizes the restraint arrays to n restraints with growth margin extra,
// keeping their contents.
void alocsa(int n, int extra);

// Copies restraint i into position j.
void copcsa(int i, int j);

// "Cannot read line n:" with the line text on a new line of the message.
void readerror(int line, const char* text);

// Reads a CSA file after the ncsa restraints present. mode: names the
// molecule lacks, atoms not rigidly connected to the CSA atom, collinear
// frames and unknown tensor numbers are 0 an error (the reading ends), 1 a
// warning (the line is skipped), 2 skipped silently. With append the
// tensors present stay and ntensor becomes the larger count; otherwise the
// file's tensors replace them. After an unreadable number nothing of the
// file stays.
void getcsa(std::istream& in, int mode, bool append);

// Writes the tensors with set atoms and the selected restraints; count
// receives the number of restraint lines.
void putcsa(std::ostream& out, int& count);

}  // namespace quarn::csa_module
