// Reader of AZARA spectra (read spectrum type=azara): the parameter file
// stem + ".spc.par" and the data file stem + ".spc".
//
// Parameter lines are used when a key stands at column 1 (exact case):
// "ndim " (2 to 4), then per dimension "dim" d followed by "npts", "block",
// "sw" (Hz), "sf" (MHz), "refppm", "refpt" (the 1-based, possibly
// fractional point of the reference shift) and optionally "nuc". Integers
// are read from the 20 columns after the key, reals from the 40 columns
// after it, the nucleus from the 10 columns after it. Every dimension must
// give npts and block of at least 1, sf above 0, sw, refppm and refpt; a
// value before the first "dim" line is an illegal entry.
//
// Data file: IEEE single-precision words in the host's byte order without
// header, in blocks of "block" points per axis, the block index and the
// point inside a block both running first axis fastest; edge blocks are
// whole blocks whose points beyond the axis ends are padding.
#pragma once

#include <string_view>

namespace quarn::spectrum_util {

// Reads the parameter file of `name` into spectrum k (num_spectra + 1 with
// append, else 1) and completes it with the read options; byteswap is
// accepted and not used. Everything is checked before the spectra in
// memory are touched; ok tells whether it succeeded.
void read_azara_param(std::string_view name, bool byteswap, bool append, bool not_same_side, const double* lwidth,
                      std::string_view lshape, std::string_view format, bool headers, std::string_view water,
                      bool& ok);
// Reads the data file into the grid of the spectrum whose parameters were
// just read (the last one with append, else 1).
void get_azara_intensities(std::string_view name, bool& ok, bool append, bool validate);

}  // namespace quarn::spectrum_util
