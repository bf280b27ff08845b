// Expected peaks of the assignment problem: the record's methods, the
// builder from the program's expected-peak lists, the load step of the
// problem, and the grouping of equivalent expected peaks.
#pragma once

#include <cstdint>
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
// In every dimension of p, b has p's coh or its stereo twin (through cohsrc).
bool twin_peaks(const exppeak& p, const exppeak& b);
// "HA(ALA 12) N(ALA 12)": the coh labels (16 characters at most each),
// one blank apart, at most 100 characters.
std::string get_exppeakname(const exppeak& p, const allatoms_class::allatoms& atoms);
}  // namespace exppeak_class

namespace allexppeaks_class {
void init_allexppeaks(allexppeaks& exps, std::int32_t nexp, std::int32_t nspec);
void build_exppeaks(allexppeaks& exps, allatoms_class::allatoms& atoms, bool fixedonly, bool& ok);
void get_specpos(const allexppeaks& exps, std::int32_t s, std::int32_t& first, std::int32_t& last);
std::int32_t get_nrspecpeaks(const allexppeaks& exps, std::int32_t s);
// Peaks of ids other than c that differ from c in exactly one coh.
std::int32_t get_nrdegen(const allexppeaks& exps, const Array<std::int32_t>& ids, std::int32_t c);
// Appends the active peaks sharing a coh with peak a (each once, not a).
void get_neighbours(const allexppeaks& exps, allatoms_class::allatoms& atoms, std::int32_t a,
                    peaklist_class::peaklist& list);
void make_equivpeaks(allexppeaks& exps, const allatoms_class::allatoms& atoms);
}  // namespace allexppeaks_class

namespace assigndata_class {
void load_exppeaks(assigndata& data, double threshold, bool fixedonly, bool& ok);
void calc_degfactor(assigndata& data);
}  // namespace assigndata_class

}  // namespace quarn
