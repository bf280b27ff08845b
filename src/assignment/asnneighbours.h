// Neighbours of the cohs: two cohs are neighbours when an expected peak
// holds both. Each coh with expected peaks keeps its neighbour list (one of
// each stereo pair), its list of all connected cohs, and per neighbour
// the weights neighw (sum of pexist / ndim over the shared expected peaks),
// neighp (1 - product of (1 - pexist) over them), neighs (product of
// (1 - degfrac) of their spectra) and neighu (filled by the connection
// queries). The connection queries find the neighbours that the current
// assignment ties to a coh.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"

namespace quarn::assigndata_class {

// Builds the lists and weights of every coh with expected peaks and keeps
// the largest neighw in maxconn.
void set_cohneighbours(assigndata& data);
// Appends to list the neighbours of coh that assigned expected peaks tie it
// to (a measured peak shared with an expected peak of other cohs, stereo
// twins aside, ties nothing); neighu is recomputed from those peaks.
void find_connneigh(assigndata& data, std::int32_t coh, peaklist_class::peaklist& list);
// The same without the test of shared measured peaks, adding to neighu.
void find_connneigh3(assigndata& data, std::int32_t coh, peaklist_class::peaklist& list);

}  // namespace quarn::assigndata_class
