// UCSF spectrum files, read and written.
//
// Layout: a main header of 180 bytes (byte 10 the number of dimensions,
// byte 11 the number of data components, byte 13 the format version), one
// axis header of 128 bytes per dimension (nucleus name in bytes 0-5, then
// as big-endian 32-bit words the number of points at byte 8, the tile size
// at 16, the spectrometer frequency in MHz at 20, the spectral width in Hz
// at 24 and the centre in ppm at 28), then the data as big-endian IEEE
// single-precision words, tile after tile with the last axis's tile index
// fastest, and inside a tile the last axis fastest. Edge tiles are full
// tiles; their points beyond the axis ends are padding (0.0 on writing).
//
// The file read for a spectrum name is its stem (the name up to the first
// "." after its last "/") followed by ".ucsf". The header is checked
// (1 to 4 dimensions, point counts and tile sizes of at least 1, sizes
// that fit the file) before the spectra in memory are touched; the
// identifier bytes are not checked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarn::spectrum_util {

// Reads the headers of the UCSF file of `name` into spectrum k (num_spectra
// + 1 with append, else 1) and, unless headers, completes it with the read
// options. ok tells whether it succeeded (errors through the error routine).
void read_ucsf_headers(std::string_view name, bool& ok, bool not_same_side, const double* lwidth,
                       std::string_view lshape, bool append, std::string_view format, bool headers,
                       std::string_view water);
// True when the last read_ucsf_headers failed because the file is shorter
// than the data its headers describe (the headers themselves whole).
bool ucsf_data_cut_short();
// Reads the intensities of the same file into the grid of the spectrum
// whose headers were just read (the last one with append, else 1); with
// validate the grid comes with the validation's map.
void get_ucsf_intensities(std::string_view name, bool& ok, bool append, bool validate);
// Writes spectrum k to the file `name` (only the headers with
// headers_only). The file is written under a temporary name of this process
// and renamed when complete.
void write_ucsf_file(std::string_view name, bool headers_only, int k);

// The four bytes of in in reverse order.
void convert_endian_real(float in, float& out);
void convert_endian_int(std::int32_t in, std::int32_t& out);

}  // namespace quarn::spectrum_util
