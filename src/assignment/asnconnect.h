// Connections between residues (module eval_class): how well each coh is
// tied to its candidate neighbours by assigned, unshared expected peaks,
// the clusters of cohs so tied, and the residue map of these clusters.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"
#include "support/offset_array.h"

namespace quarn::eval_class {

// Names of the cohs that neither connectivity nor the clash reports look at.
bool excluded_name(const Str<5>& name);

// connect of every coh: the share of its candidate neighbours that the
// assignment ties to it (neighbour search of find_connneigh3 when all is
// set, else of find_connneigh).
void calc_connectcoh(assigndata_class::assigndata& data, bool all);
// cluster of every coh (0 when not assigned), the residue map
// "CONNECTION BETWEEN RESIDUES" and the cluster counts.
void cluster_connection(assigndata_class::assigndata& data);
// The map from a backbone cluster label and a smallest cluster size per
// residue.
void display_connection(const assigndata_class::assigndata& data, const Array<std::int32_t>& label,
                        const Array<std::int32_t>& smallest);

}  // namespace quarn::eval_class
