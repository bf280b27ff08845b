// Small operations of the assignment records: value windows, the classes
// of atom names by their distance from the backbone and by equivalence, and
// the residue scores of the sequence (smoothing and running statistics).
#pragma once

#include <cstdint>
#include <string_view>

#include "assignment/asndata_records.h"

namespace quarn {

namespace value_class {
void set_val(value& v, double x);
void set_dev(value& v, double d);
void reset(value& v);
bool isset(const value& v);
// |deviation x g| and value + deviation x g for a new standard normal g.
double get_randdev(const value& v);
double get_randvaldev(const value& v);
// Exchanges the two records.
void switch_value(value& a, value& b);
}  // namespace value_class

namespace atomlib_class {
// 0 backbone, 2 B, 3 G, 4 D, 5 E, 6 Z, 7 H beyond the first letter, 8 other.
std::int32_t bbdistance(std::string_view name);
// 1 H, 2 A, 3 side chain, 4 M, 9 other.
std::int32_t equiv(std::string_view name);
bool test_equivname(std::string_view a, std::string_view b);
double get_pobsatom(std::int32_t atom);
}  // namespace atomlib_class

namespace sequence_class {
void get_atomsres(const sequence& seq, std::int32_t r, std::int32_t& first, std::int32_t& last);
void set_atoms(sequence& seq, std::int32_t r, std::int32_t first, std::int32_t last);
Str<5> get_extnr(const sequence& seq, std::int32_t r);
// Appends residue number and name ("(I3,1X,A5)") to the report line.
void print_res(const sequence& seq, std::int32_t r);
// "Sequence: n residues" (level 3) and the names ten to a line (level 4).
void print_seq(const sequence& seq);
// Scores averaged over each residue and its neighbours: resavg(i) the
// mean of the scores i-1 .. i+1 (calc_score3res) or i-2 .. i+2
// (calc_score5res) that exist, so that the first and last residue average
// over two (three) scores and, with five, the second and last but one over
// four.
void calc_score3res(sequence& seq);
void calc_score5res(sequence& seq);
// Running mean and variance of the scores (weight 0.1 of the new score).
void update_avgscore(sequence& seq);
}  // namespace sequence_class

}  // namespace quarn
