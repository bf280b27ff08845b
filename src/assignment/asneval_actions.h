// The analysis actions of the assigncs command: analyze (score step,
// connection map, peak-list table, clash statistics, optional reports and
// the structure file "test.pdb" whose B values show the evaluation of each
// atom), eval (comparison with the reference shifts for a selection of
// atoms) and projection (comparison of peak lists through common
// dimensions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/offset_array.h"

namespace quarn::assigncs {

// Flags of the analyze action.
struct AnalyzeFlags {
  bool score = false;
  bool writeass = false;
  bool writepdb = false;
  bool distribution = false;
  bool atominfo = false;
  bool atomassign = false;
  bool overlap = false;
  bool peakpaths = false;
};

// The score step of analyze; false when the stage does not allow it
// (reported).
bool asn_score(bool writeass);
// analyze: the score step with flags.score, then the analysis steps
// whatever the score step did.
void asn_analyze(const AnalyzeFlags& flags);
// eval: evaluation of the selected atoms (one flag per program atom).
void asn_eval(const Array<bool>& selected, std::string_view label, bool consol, bool display,
              bool writeplot);
// projection with the option texts lists and dimensions.
void asn_projection(std::string_view lists, std::string_view dimensions, double factor);
// "test.pdb" of the current structure with the evaluation letters as B values.
void asn_writepdb();
// The generation number of the correctness line: the digits of the output
// name divided by the offspring per generation (0 before init).
std::int32_t plot_generation();
// Evaluates all atoms with the residue map and appends a correctness line
// with the output name and the seconds since init.
void asn_writecplot();

}  // namespace quarn::assigncs
