// Binding-site restraints from the geometry of a structure bundle, their
// grouping into ambiguous restraints, and the INPHARMA transfer of the
// groups onto the peaks. A group is a run of consecutive restraint entries
// with the same second atom; its first entry is its head.
#pragma once

namespace quarn::bind_site {

// Restraints from every selected atom to every unselected atom within
// maxdist in any selected structure (type 1: hydrogens only), bound the
// distance in that structure (an atom without coordinates there takes no
// part); the partners become the atom selection.
void b_site(double maxdist, int type);

// Every group becomes one ambiguous restraint (bounds after the head 0).
void ambigupl();

// As ambigupl, the head's bound the r^-6 sum of the group's bounds
// (entries without a positive bound add nothing); weights 1.
void uplambigcont();

// Ambiguity analysis, then the entries whose weight reaches vlim percent,
// each its own restraint with its distance in structure 1.
void uplcont(double vlim);

// D of a group: the r^-6 sum of its bounds. The list is cut to the heads
// and every peak volume becomes the product of D of its two atoms.
void inpharmadfact();

// For a peak between p and q, every group ending in p is carried over to
// q with the bound (D / volume)^(1/6). Peaks without a positive volume and
// groups without a positive sum are left out (and counted in a warning).
void inpharma();

}  // namespace quarn::bind_site
