// Module getxeasy: the decoder of XEASY spectrum data files, whose records
// are submatrices of 16-bit or 8-bit compressed intensities, and the table
// of powers that its encoder (the XEASY spectrum writer) shares.
//
// A 16-bit code is a mantissa byte m and an exponent byte e and stands for
// T(e) K (m + 615), K = 1/721 in single precision; an 8-bit code is an
// exponent byte alone and stands for T(e). T(e) = r^(e-1) for e = 2..47,
// -r^(95-e) for e = 48..94 and 0 for every other code, r = 1.4142135, the
// powers formed in single precision by repeated multiplication. Two 16-bit
// codes fill a 32-bit word (the first in the upper half, each half with
// its mantissa in the upper byte), four 8-bit codes fill a word (the first
// in the most significant byte). Data words are in the host's byte order
// unless the swap flag reverses each word.
//
// Deviation from the word-wise 8-bit decoding of old readers: each byte is
// decoded on its own, so a word whose first byte is 128 or more (a code
// that no encoder writes) leaves the other three values of the word intact
// instead of giving 0 for all four.
#pragma once

#include <array>
#include <cstdint>
#include <istream>

#include "support/offset_array.h"

namespace quarn::getxeasy {

// r^k for k = 0..48 in single precision (r = 1.4142135).
const std::array<float, 49>& powers();

// Value of one 16-bit code (mantissa * 256 + exponent code) and of one
// 8-bit code.
float decode16(int code);
float decode8(int code);

// Decodes count values from the words: bits 16 (two values a word) or 8
// (four values a word). A count that does not fill the last word leaves
// its values undecoded.
void freasy(const std::uint32_t* words, float* values, long count, int bits);

// Reads record `record` (counted from 1) of count 4-byte words into words;
// false when the file does not hold the whole record.
bool loadvec(std::istream& in, std::uint32_t* words, long count, long record);
// loadvec, then the byte order of every word reversed when swap is set.
bool getvec(std::istream& in, std::uint32_t* words, long count, long record, bool swap);

// Reads the submatrix records of the data file `in` (record r = submatrix
// r, the submatrix index along axis 1 fastest) into grid, which holds at
// least n1..n4 points along its axes; s1..s4 are the submatrix sizes. Points
// of edge submatrices beyond n are dropped. With add false the grid values
// are replaced, with add true each becomes grid * old_weight + value *
// new_weight. False when a record cannot be read (the records before it
// are stored).
bool getsmx(std::istream& in, Array4<float>& grid, const std::array<long, 4>& n, const std::array<long, 4>& s,
            int bits, bool swap, bool add, float old_weight, float new_weight);

}  // namespace quarn::getxeasy
