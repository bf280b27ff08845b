// Information content of distance restraints (dcoinf): the fraction of the
// a-priori distance range that each restraint allows, turned into decimal
// digits and divided by a redundancy that counts, with weights, the other
// restraints that already imply it. Writes "info_res.out" and the named
// result "information content".
#pragma once

#include <cstdint>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// flags(1..ndfree): the torsion angles between atoms i and j.
void fredom(int i, int j, std::vector<bool>& flags);
// Largest distance of atoms i and j that the covalent geometry or the
// torsional freedom allows, for radius of gyration rg.
double dofdis(int i, int j, double rg);
// Largest distance of atoms i and j, mode 1 from dofdis, 2 from the
// selected structures, through cache (na(na+1)/2 values, -1 = unknown).
double dismax(int i, int j, int mode, std::vector<double>& cache, double rg);
// Smallest and largest distance of entries first..last as one ambiguous
// restraint.
void dmimax(int first, int last, int mode, double& dmin, double& dmax, double rg);
// Position of atom pair (i, j) in the triangular cache, from 1.
std::int64_t pair_index(int i, int j);

// sel(1..ndco) selects entries (a restraint counts when all its entries
// are); method 1 "angles", 2 "structure"; out(c) receives the information
// of restraint c of the list of restraints left after merging (it holds at
// least as many elements as there are restraints).
void dcoinf(const Array<bool>& sel, int method, double spread, double importance, double report,
            double radius, double offset, int iterations, int infoscale, Array<double>& out,
            bool nomerge);

// The action "distances information".
void distance_information_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
