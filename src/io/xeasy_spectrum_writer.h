// Writer of XEASY spectra (write spectrum type=xeasy): a parameter file
// ".3D.param" and a data file ".3D.16" of submatrix records holding 16-bit
// compressed intensities; and the codes and byte order that the XEASY
// spectrum reader shares.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "spectra/spectrum_store.h"

namespace quarn {

// Writes spectrum `number` of the spectra in memory under name (without
// extension); type must be "xeasy". Every intensity is multiplied by scale;
// with swap each 32-bit word is written most significant byte first. On
// success name becomes the data file's name. Errors through the error
// routine (nothing is written).
void putspc(int number, std::string& name, std::string_view type, double scale, bool swap);

// Writes the submatrices of the grid s covering first(d) .. first(d)+count(d)-1 in
// steps of sub(d) as consecutive records to out. bits 16 (2 codes a word)
// or 8 (4 codes a word). Returns the number of values that had to be
// clamped to the largest code.
long putall(std::ostream& out, const Array4<float>& s, const std::array<int, 4>& first,
            const std::array<int, 4>& count, const std::array<int, 4>& sub, int bits, int perword, float scale,
            bool swap);

// Encodes n values into codes and packs them in place: 16 bits, two codes
// a word (the first in the upper half); 8 bits, four codes a word. Returns
// the number of values whose mantissa had to be clamped to 255 (16 bits).
long toeasy(const float* values, std::int32_t* codes, int n, int bits);

// Value of a 16-bit code (mantissa byte, exponent byte).
double fromeasy(int code);

// Reverses the byte order of each of the n words.
void bytord(std::uint32_t* words, int n);

}  // namespace quarn
