// Writers of peak lists (write peaks, xpk, sparky): the XEASY form, the
// NMRView form and the Sparky form of the selected peaks; and the
// bonded-atom lookup shared with the peak-list readers.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace quarn {

// Writes the selected peak entries. form: 0 XEASY, 1 NMRView, 2 Sparky.
// format: blank, or a spectrum-type text giving the type and the column
// order. reference: the reference assignments instead of the assignments;
// names: atom names instead of shift-list numbers (XEASY); brief: further
// assignments of a peak as continuation lines (XEASY). Returns the number
// of peaks and of assignments written; errors through the error routine
// (nothing written).
void putpik(std::ostream& out, int form, std::string_view format, bool reference, bool names, bool brief,
            int& npeaks, int& nassign);

// Atom bonded to atom a: 0 for a < 1; for a pseudo atom or hydrogen its
// heavy atom; otherwise its first covalent partner of element el, 0 when
// there is none.
int iaob(int a, int el);

// Residue r as a Sparky assignment label names it: its one-letter code
// (its name when it has none) followed by its residue number ("G12").
std::string sparky_residue(int r);

}  // namespace quarn
