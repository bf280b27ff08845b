// Bruker processed spectra, read and written.
//
// Files of one spectrum lie in one directory: the data file (for example
// 2rr or 3rrr) and one parameter file per axis in the JCAMP-DX style of
// "##$" keys, "procs" for the last axis, "proc2s" for the one before, up to
// "proc4s" (the writer adds the twins "proc", "proc2", ...). A parameter
// file names its axis by "##$AXNAME= <Fd>"; a file without a digit there
// (real files carry "<>") describes the axis of its place. Keys read: AXNAME,
// AXNUC, BYTORDP (0 little-endian, 1 big-endian data), SW_p (Hz), OFFSET
// (ppm of the first point), SF (MHz), SI (points) and XDIM (submatrix
// size); SI must be a positive multiple of XDIM.
//
// Data file: 32-bit signed integers without header, in submatrices of XDIM
// points per axis, the submatrix index and the point inside a submatrix
// both running last axis fastest; submatrix follows submatrix directly (no
// padding to 256-word blocks, the layout that current processing programs
// read and write; identical to the padded one whenever a submatrix holds a
// multiple of 256 points). A file of exactly the padded length is read as
// padded, each submatrix followed by the words up to its block's end. The
// writer chooses submatrix sizes that divide
// the number of points, writes little-endian words (values truncated toward
// zero, clamped to the 32-bit range) and puts the parameter files beside
// the data file.
#pragma once

#include <string>
#include <string_view>

namespace quarn::spectrum_util {

// Reads the parameter files beside the data file of `name` (the name up to
// its first "." after the last "/") into spectrum k (num_spectra + 1 with
// append, else 1) and completes it with the read options. Everything is
// checked before the spectra in memory are touched; ok tells whether it
// succeeded (errors through the error routine).
void read_bruker_procs(std::string_view name, bool& ok, bool append, bool not_same_side, const double* lwidth,
                       std::string_view lshape, std::string_view format, bool headers, std::string_view water);
// Reads the data file of `name` into the grid of the spectrum whose
// parameters were just read (the last one with append, else 1); with
// validate the grid comes with the validation's map.
void get_bruker_intensities(std::string_view name, bool& ok, bool append, bool validate);

// Writes spectrum k: the data file `name` (blank: ndim followed by ndim
// letters "r" in the working directory) and then its parameter files
// beside it; a data file that cannot be written leaves the parameter files
// as they were.
void write_bruker_files(int k, std::string_view name);
// Writes the parameter file `file` of axis `axis` of spectrum k.
void write_bruker_param_files(int k, std::string_view file, int axis);
// Writes the data file of spectrum k; false (reported) when that fails.
bool write_bruker_intensities(std::string_view name, int k);
// Submatrix size the writer uses for an axis of npoints points whose
// spectrum has tile size tile: tile when it divides npoints, else the
// largest divisor of npoints below it.
int bruker_tile_size(int npoints, int tile);

}  // namespace quarn::spectrum_util
