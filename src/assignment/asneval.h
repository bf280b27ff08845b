// Evaluation of an assignment against the reference shifts (module
// eval_class): the marks of every coh (agreeing, without reference, or
// wrong with a grade of how wrong), the one-line summary, and the residue
// maps of agreement and of degeneracy. The residue maps share one block
// layout (80 residues per block under a ruler of residue numbers), which
// the connection map uses as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assignment/asndata_records.h"
#include "support/offset_array.h"

namespace quarn {

namespace allatoms_class {
// mask(c) := the program atom of coh c is selected (selected is indexed by
// the program's atoms; an atom outside it counts as not selected).
void translate_selection(const allatoms& atoms, const Array<bool>& selected, Array<bool>& mask);
// Keeps in the mask only the cohs whose given-frequency spread is below
// 1.0e-5 (consolidated cohs).
void select_consol(const allatoms& atoms, Array<bool>& mask);
}  // namespace allatoms_class

namespace eval_class {

// 100 part / whole in single precision; 0 for an empty whole.
float percentage(std::int32_t part, std::int32_t whole);

// Residues per block of a residue map.
inline constexpr std::int32_t resblock = 80;

// The residue blocks: per block the ruler of residue numbers and, for
// every text of lines, its characters of the block's residues, each line
// beginning with "[" (level 3).
void print_resblocks(const sequence_class::sequence& seq, const std::vector<std::string>& lines);

// Marks every coh, stores the percentages, prints the summary line and,
// with display and reference or given shifts, the residue map. selected is
// indexed by the program's atoms.
void eval_assignment(assigndata_class::assigndata& data, const Array<bool>* selected,
                     bool consol, bool display,
                     const std::optional<std::string>& label = std::nullopt);
// The summary line over the cohs of the mask (all when absent).
void eval_assatoms(assigndata_class::assigndata& data, const Array<bool>* mask = nullptr,
                   const std::optional<std::string>& label = std::nullopt);
// Residue map of agreement with the reference.
void display_ass(const assigndata_class::assigndata& data);
// Residue map of expected peaks on unshared measured peaks.
void display_resoverlap(const assigndata_class::assigndata& data);
// grades(1, r) backbone and grades(2, r) side chain: 0..9 tenths of the
// residue's expected peaks that sit alone on their measured peak.
void count_goodexppeaks(const assigndata_class::assigndata& data, Array2<std::int32_t>& grades);
// Free per-residue lines in the block layout (one character per residue).
void display_resinf(const assigndata_class::assigndata& data, const std::vector<std::string>& lines);
// Classes of the wrongly assigned expected peaks: every coh of such a peak
// whose measured peak is the reference peak of another expected peak gets
// evalflag 4 (same residue), 3 (same residue name) or 1 at least. Stores
// and returns the percentage of correct expected peaks (0 without any);
// n is the number of expected peaks.
double check_peakerror(assigndata_class::assigndata& data, std::int32_t& n);

}  // namespace eval_class
}  // namespace quarn
