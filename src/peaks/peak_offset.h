// Overlay search of two peak lists (the "peaks" action offset): the shifts,
// one per matched dimension, that move the second list onto the first with
// the best match score, found on a coarse and a fine grid or by downhill
// simplex searches; the second list is moved by them.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::peakmatch {

inline double maxmatch = 0.0;           // score reached by the search
inline Array<double> finalppmchange;    // (numdim) shifts found, ppm
inline std::int32_t numpoints = 0;      // score evaluations of the search
inline std::int32_t lseed = 495234;     // seed variable of the simplex starts
inline Array2<double> tempppm;          // (8, npeaks) positions saved during restarts

// The action with its options parsed (params(1..nparams) after the action word).
void offset_action(Array<Str<1000>>& params, int& nparams);

// The search itself; diml, sigma, lseed and maxpeaks are set by the caller.
// gridsize is overwritten by the restart schedule of auto.
void ovlypl(std::string_view peaks, std::string_view optimization, double& gridsize, int runs,
            bool autorun);

// Resolves lists, dimensions (with the nucleus comparison) and tolerances;
// false after an error.
bool prepare_arrays(std::string_view peaks);

// Grid bounds of stage 1 or 2 in units of the first list's tolerances.
void defgrid(int stage, Array<double>& lower, Array<double>& upper, Array<double>& step,
             double gridsize);

// Two-stage grid search; moves the second list by each stage's best shift.
void gridsearch(double& best, double gridsize, Array<double>& offsets, int& count);

// One simplex search from a random starting simplex.
void searchamoeba(double& best, Array<double>& offsets, double gridsize, int& count);

// Adds offsets(d) to matched dimension d of every entry of the second list.
void shiftpeaks(const Array<double>& offsets);

// The result texts: "tolerances" and "offsets".
std::string tolerance_text();
std::string offset_text();

}  // namespace quarn::peakmatch
