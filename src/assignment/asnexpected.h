// Expected peaks of the assignment problem: the record's methods, the
// builder from the program's expected-peak lists, the load step of the
// problem, and the grouping of equivalent expected peaks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "assignment/asndata_records.h"

namespace quarn {

namespace exppeak_class {
void init_exppeak(exppeak& p, std::int32_t id, std::int32_t spec, double pexist,
                  double threshold, std::int32_t ndim, std::int32_t kind, std::int32_t givenpeak);
void init_equivs(exppeak& p, std::int32_t n);
void add_cohtopeak(exppeak& p, std::int32_t c, std::int32_t d);
// Joins b to a's equivalence group ("problem with equivalent peaks" when
// b already has a group).
void add_equiv(exppeak& a, exppeak& b);
void set_connectres(exppeak& p, const allatoms_class::allatoms& atoms);
// Dimensions of p whose coh is b's coh of the same dimension.
std::int32_t count_commoncoh(const exppeak& p, const exppeak& b);
// Dimensions whose coh matches its reference (directly or through its twin).
std::int32_t cohs_match(const exppeak& p, const allatoms_class::allatoms& atoms);
// The same through the peak's own coh collection (0 when it has none).
std::int32_t cohs_match2(const exppeak& p);
// The coh collection the peak's cohs refer to.
void set_cohpointer(exppeak& p, const allatoms_class::allatoms& atoms);
// The coh of dimension d.
std::int32_t get_coh(const exppeak& p, std::int32_t d);
// bbdistance := the largest of the backbone classes v.
void set_bbdistance(exppeak& p, const Array<std::int32_t>& v);
// The coh labels of the dimensions (atom_class::print_name2), then the line
// end unless keep_open.
void print_peak2(const exppeak& p, std::ostream& out, bool keep_open = false);
// Frees the cohs, repeat flags, dimension scores, population arrays and
// candidate queues; the owner of an equivalence list frees it, a member
// only drops its reference.
void del_exppeak(exppeak& p);
// In every dimension of p, b has p's coh or its stereo twin (through cohpointer).
bool twin_peaks(const exppeak& p, const exppeak& b);
// "HA(ALA 12) N(ALA 12)": the coh labels (16 characters at most each),
// one blank apart, at most 100 characters.
std::string get_exppeakname(const exppeak& p, const allatoms_class::allatoms& atoms);
}  // namespace exppeak_class

namespace allexppeaks_class {
void init_allexppeaks(allexppeaks& exps, std::int32_t nexp, std::int32_t nspec);
// The collection's own iterator: start_iteration puts it before the first
// peak, get_next moves it on and gives the peak there (null past the end).
// With a counter, get_next gives peak counter and counts on, leaving the
// iterator alone.
void start_iteration(allexppeaks& exps);
exppeak_class::exppeak* get_next(allexppeaks& exps);
exppeak_class::exppeak* get_next(allexppeaks& exps, std::int32_t& counter);
exppeak_class::exppeak& get_peak(allexppeaks& exps, std::int32_t i);
// specpos(s) := last, the last peak of list s.
void set_specpos(allexppeaks& exps, std::int32_t s, std::int32_t last);
// del_exppeak on every peak in order, then frees the peaks, specpos and
// the list names; npeaks := 0.
void del_allexppeaks(allexppeaks& exps);
void build_exppeaks(allexppeaks& exps, allatoms_class::allatoms& atoms, bool fixedonly, bool& ok);
void get_specpos(const allexppeaks& exps, std::int32_t s, std::int32_t& first, std::int32_t& last);
std::int32_t get_nrspecpeaks(const allexppeaks& exps, std::int32_t s);
// Peaks of ids other than c that differ from c in exactly one coh.
std::int32_t get_nrdegen(const allexppeaks& exps, const Array<std::int32_t>& ids, std::int32_t c);
// Appends the active peaks sharing a coh with peak a (each once, not a).
void get_neighbours(const allexppeaks& exps, allatoms_class::allatoms& atoms, std::int32_t a,
                    peaklist_class::peaklist& list);
// The same through the secure dimensions only: those whose coh score and
// dimension score (dimscore) are both above 0.
void get_secureneighbours(const allexppeaks& exps, allatoms_class::allatoms& atoms,
                          std::int32_t a, peaklist_class::peaklist& list);
void make_equivpeaks(allexppeaks& exps, const allatoms_class::allatoms& atoms);
}  // namespace allexppeaks_class

namespace assigndata_class {
void load_exppeaks(assigndata& data, double threshold, bool fixedonly, bool& ok);
void calc_degfactor(assigndata& data);
}  // namespace assigndata_class

}  // namespace quarn
