// Reports on an assignment (module eval_class, and the score diagnostics of
// score_class): per-atom reports, the peak-list statistics (PEAKLISTS
// table, peak paths, peak deviations), clash statistics and score
// distributions. None of them changes the assignment; they leave only the
// per-coh figures they name (locscore, devsq, nclash) behind.
//
// Every percentage or mean whose count is zero is shown as 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "assignment/asndata_records.h"

namespace quarn {

namespace eval_class {

// ---- Atom reports -------------------------------------------------------------------
// Legend and one line per coh: reference, frequency, agreement and the
// support marks (refreshes every coh's locscore).
void print_atominfo(assigndata_class::assigndata& data);
// Per coh its expected peaks with spectrum, name and assigned peak number.
void print_atomassignment(assigndata_class::assigndata& data);
// "PEAKS: ASS ... MATCH ...": share of assigned and of correct expected peaks.
void eval_asspeaks(assigndata_class::assigndata& data);
// Agreement of the backbone cohs by weight class (standard output); only
// with evaluation against given shifts.
void eval_converge(const assigndata_class::assigndata& data);

// ---- Peak-list statistics -------------------------------------------------------------
// The PEAKLISTS table; with a file name its table lines go to that file.
void make_statisticsasspeaks(assigndata_class::assigndata& data, std::string_view file = {});
// The expected peaks of list s by path number with the share assigned.
void make_statisticspeakspath(const assigndata_class::assigndata& data, std::int32_t s);
void print_peakpaths(const assigndata_class::assigndata& data);
// PEAKDEVIATION (only with given shifts): deviations of the assigned peak
// positions per list and per nucleus; devsq of every coh.
void calc_specdeviation(assigndata_class::assigndata& data);
// "UNASSIGNED ATOMS": cohs with a reference but without assigned positions.
void print_unassignedatoms(const assigndata_class::assigndata& data);

// ---- Clash statistics and distributions ------------------------------------------------
// nclash of every coh and the counts of cohs sharing their assignment.
void make_clashstatistics(assigndata_class::assigndata& data);
// Histograms of connect, locscore, cluster and dterm for cohs that agree
// with their reference and for the others (standard output).
void make_distribution(const assigndata_class::assigndata& data);
// Position of x within [-a, a] as a fraction of [0, 1].
double mdc(double x, double a);
// Bin 1..n of a fraction v in [0, 1] (outside: beyond the bins).
std::int32_t mdb(double v, std::int32_t n);

}  // namespace eval_class

namespace score_class {
// Per-residue table of scores and the six score averages (standard output).
void print_scoreperres(const assigndata_class::assigndata& data);
// The ten-bin histogram plothist into "plotdev.txt".
void write_plotdata(const assigndata_class::assigndata& data);
// Collects pairs; every 1000 pairs a correlation line "CORR" (standard output).
void corr_score(double x, double y);
}  // namespace score_class

}  // namespace quarn
