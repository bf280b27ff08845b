// Writers of peak lists (write peaks, xpk, sparky): the XEASY form, the
// NMRView form and the Sparky form of the selected peaks; and the
// bonded-atom lookup shared with the peak-list readers.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "support/offset_array.h"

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

// Writes peak entry `entry` in form 0 (XEASY) or 2 (Sparky), or in form 1
// (NMRView) its whole peak, once, when the entry is the peak's first one
// written; n columns, column k showing internal dimension order(k). Entry 0
// only forgets what earlier calls kept (the last XEASY peak number, which
// brief compares with; the last NMRView peak); putpik calls it so before
// its entries. ordinal: the peak's number counted from the first entry of
// the store (the NMRView record written is the one of the peak's first
// entry). first_comment: the comment of the first NMRView line after the
// reset.
void wrpeak(std::ostream& out, int form, int entry, int ordinal, bool reference, bool names, bool brief, int n,
            const Array<int>& order, std::string_view first_comment = {});

// The error of a writer that meets a second peak of list `list` numbered
// `number` right after the first: its rows would read back as one peak.
// file: the kind of list, with its article ("an XEASY", "a NEF").
void adjacent_peaks_error(int list, int number, std::string_view file);

// Atom bonded to atom a: 0 for a < 1; for a pseudo atom or hydrogen its
// heavy atom; otherwise its first covalent partner of element el, 0 when
// there is none.
int iaob(int a, int el);

// Residue r as a Sparky assignment label names it: its one-letter code
// (its name when it has none) followed by its residue number ("G12").
std::string sparky_residue(int r);

}  // namespace quarn
