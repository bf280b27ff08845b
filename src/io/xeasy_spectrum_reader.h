// Reader of XEASY spectra (read spectrum type=xeasy): the parameter file
// stem + ".3D.param" and the data file stem + ".3D.16" (or ".3D.8") of
// submatrix records decoded by getxeasy.
//
// Parameter lines are used when a key stands at column 1; values are read
// from fixed columns (integers 32-51, reals 32-71, the identifier 32-41),
// the dimension digit directly follows the key. Line w_i describes axis
// ndim - i + 1 in memory. Required: 2 to 4 dimensions, the bit type (8 or
// 16), version 1 when given, a size and submatrix size of at least 1 per
// axis, submatrices that fill whole 32-bit words and a data file that holds
// every record. Unlike older readers, the values of a line do not depend on
// the lines before it (sweep width and maximum shift are combined after the
// whole file is read), and the grid has exactly the points of the file
// along every axis (older readers made the first extent odd, a storage
// detail that changed the first axis's points and calibration).
#pragma once

#include <string>
#include <string_view>

namespace quarn::spectrum_util {

// The stem of the XEASY files of `file`: the name up to the first "." after
// the last "/", or the whole name when only its files exist (the writer
// appends ".3D.param" to the whole name, so that a spectrum written as
// "my.noe" stands in my.noe.3D.param and reads back under the same name).
std::string xeasy_stem(std::string_view file);

// Reads the XEASY spectrum of `file` (its files from xeasy_stem) with its intensities into spectrum k
// (num_spectra + 1 with append, else 1) and completes it with the read
// options. swap reverses the byte order of the data words. Everything is
// checked before the spectra in memory are touched; ok tells whether the
// read succeeded (errors through the error routine).
void read_xeasy_param(std::string_view file, bool swap, bool append, bool not_same_side, const double* lwidth,
                      std::string_view lshape, std::string_view format, bool headers, std::string_view water,
                      bool validate, bool& ok);

}  // namespace quarn::spectrum_util
