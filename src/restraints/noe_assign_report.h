// Report of an automated NOE assignment (asinfo), the short support texts of
// its possibilities (module supdata: supinf, supstr) and the peak statistics
// with the comparison against the reference assignment (pikcmp).
#pragma once

#include <string>

#include "restraints/noe_assign.h"
#include "support/offset_array.h"

namespace quarn::supdata {

inline double psup[4] = {0.0, 0.0, 0.0, 0.0};  // kept support values, largest first
inline int isup[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};  // their two items
inline int msup = 0;  // kept contributions (0..4)
inline int nsup = 0;  // contributions of at least 0.01 offered since the reset

}  // namespace quarn::supdata

namespace quarn {

// With item1 = item2 = 0 resets supdata; otherwise offers a contribution of
// value x identified by two items (a peak number, minus 100 times a short
// distance, or 0 for none).
void supinf(int item1, int item2, double x);

// The kept contributions as a text of at most length characters.
std::string supstr(int length);

// The per-peak report, the averages and the proton table of an assignment
// (printed at the levels of the message layer), the support values suppik of
// the good entries and the result codes result(first entry) of the selected
// processed peaks 1..nsel: -1 no listed possibility, 0 possibilities
// listed, else (nothing chosen, bundle used) 100 times the mean violation.
// observable and ncnt are per atom; result is resized to npeaks.
void asinfo(double probability, double quality, double violation, int nsel, AssignWork& work,
            const Array<bool>& observable, const Array<int>& ncnt, Array<int>& result);

// Classifies every selected peak of the store after an assignment, prints
// the peak statistics and the comparison with the reference assignment and
// writes the colour codes (1 reference found, 2 not found, 3 assigned
// without reference, 4 unassigned).
void pikcmp(const Array<int>& result);

}  // namespace quarn
