// The assigncs command: automated chemical-shift assignment driven by one
// action word per command line. The module assigncs keeps the whole
// assignment problem and the stage counter between command lines:
// 0 nothing set up, 1 after init, 2 after initdata, 3 an assignment exists.
#pragma once

#include <cstdint>
#include <string_view>
#include <string>

#include "assignment/asndata_records.h"
#include "data/quarndata_results.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::assigncs {

inline assigndata_class::assigndata data;  // the assignment problem
inline std::int32_t callstatus = 0;        // stage counter
inline std::int32_t algo = 0;              // variant of the search
inline std::int32_t gengap = 0;            // offspring per generation
inline std::int32_t population = 0;        // population slots (2 x gengap)
inline std::int32_t localit = 0;           // local-improvement passes of localopt
inline std::int32_t stage = 0;             // stage of the previous evolopt call
inline std::int32_t j = 0;                 // running number of the next offspring
inline Str<1000> filenam;                  // base name of the output files
inline bool scoretable = false;            // option scoretable (kept only)
inline std::int32_t starttime = 0;         // wall-clock seconds of the last init

// The command handler.
void asscs(Array<Str<1000>>& params, int& nparam);

// Frees the assignment problem; stage 0. Part of the program's data reset.
void asn_clean();

// init after its options are read: header, empty problem with its score
// constants, random seed, spectrum groups and weights, every chemical
// shift of the program set to 999.0. Stage 1, or 0 with the problem freed
// when the groups and weights do not fit or an item cannot be read.
void asn_init(std::int32_t seed, const Array<double>& acc, const Array<Str<5>>& groups,
              const Array<Str<5>>& weights, bool eval, double sw, double swf, double swp);

// initdata: builds the problem from the program's sequence, peak lists and
// expected peaks. Stage 2, or 0 with the problem freed when a step fails.
void asn_initdata(double optionalpeaks, bool freqonly);

// setspinlib: adds the names as one spin group of the spin library; count
// is the number of names.
// The program's shifts (list 1) into the statistics windows of the cohs,
// deviation by sd (prot, bmrb, tolerance, acc) times sdfactor.
void asn_statistics(double bonus, std::string_view sd, double sdfactor);
// The program's shifts (list 1) into the fixed windows of the cohs.
void asn_fixed();
void asn_spingroup(const Array<Str<5>>& names, std::int32_t& count);

}  // namespace quarn::assigncs
