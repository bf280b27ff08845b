// The spins to assign (cohs): construction from the molecule and the
// program's shift lists, frequency bookkeeping of the search, windows,
// matching against reference frequencies, and the set-up operations that
// move frequencies between the windows of all cohs at once.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "assignment/asndata_records.h"
#include "support/offset_array.h"

namespace quarn {

namespace atom_class {
// Side-chain position code of an atom name: 0 backbone ... 7 H beyond the
// first letter, 8 other.
std::int32_t depth(std::string_view name);
void init_atom(coh& c, std::int32_t id, std::int32_t atom, std::int32_t nucleus,
               std::string_view name, std::string_view resname, std::int32_t res,
               std::int32_t restype, std::string_view resnum, double mean, double dev,
               std::int32_t spintype, std::int32_t ngroups);
void init_measfspec(coh& c, std::int32_t nspec);
void reset_measfreq(coh& c);
void add_exppeak(coh& c, std::int32_t id);
void start_peakit(coh& c);
void get_nextpeak(coh& c, std::int32_t& id, bool restart = false);
void add_freq(coh& c, double f, std::int32_t s);
void rem_freq(coh& c, double f, std::int32_t s);
// Search window in dimension dim of spectrum sp; use_measured < 0: by state.
void get_freqrange(coh& c, const spec_class::spec& sp, std::int32_t dim, double& low,
                   double& high, double factor, int use_measured = -1);
void check_freq(const coh& c, double f, std::int32_t peak, std::string_view list);
// The coh's mean position in spectrum s, else its overall frequency.
double get_measfreq1(const coh& c, std::int32_t s);
// The same for spectrum sp (freq), with the accuracy of dimension dim of sp
// (acc), or 0 when the coh has no frequency.
void get_measfreq2(const coh& c, const spec_class::spec& sp, std::int32_t dim, double& freq,
                   double& acc);
// The assigned frequency (999 none).
double get_measfreq3(const coh& c);
// assfreq := popfreq(slot) with tol as deviation; unset when that is 999.
void set_popfreq(coh& c, std::int32_t slot);
// The coh has a frequency within tol of prevfreq.
bool same_freq(const coh& c);
void copy_shifttoexpfreq(coh& c, std::string_view mode, double factor);
void copy_shifttofixfreq(coh& c);
bool match_freqc(const coh& c);
bool match_freqass(const coh& c);
bool switch_assfreq(const coh& c);
bool match_freqcf(const coh& c, double f);
bool match_freqcc(const coh& c, const coh& other);
bool match_asstoref(const coh& c);
bool match_freqass2(const coh& c, const coh& other);
// match_freqc, and the twin through whose reference it matched (0 none).
void match_givetwin(const coh& c, bool& match, std::int32_t& twin);
bool twin_cohs(const coh& a, const coh& b);
// Same element (atomic number).
bool comp_element(const coh& a, const coh& b);
// text is the coh's name (trailing blanks do not count).
bool match_name(const coh& c, std::string_view text);
// text occurs in the coh's name.
bool match_type(const coh& c, std::string_view text);
void set_reffreq(coh& c, double x);
void set_assfreq(coh& c, double x, double d);
void copy_shifttoassfreq(coh& c);
// The fixed window when set, else the statistics window.
value_class::value get_expfreq(const coh& c);
// "HA(ALA 12)".
std::string get_atomname(const coh& c);
// The label without a line end: the trimmed name, " (", the residue name in
// 5 characters, the first 4 characters of the residue number, ") ", as in
// "HA (ALA  12  ) ".
void print_name2(const coh& c, std::ostream& out);
// Frees the expected-peak list (node by node), the per-spectrum,
// population, neighbour and scoring arrays and both neighbour lists, and
// drops the twin reference; counts and scalar fields stay as they are.
void del_coh(coh& c);
}  // namespace atom_class

namespace allatoms_class {
void init_allcohs2(allatoms& atoms, std::int32_t ncoh, std::int32_t natoms);
void build_atoms(allatoms& atoms, const reslib_class::reslib& lib, bool& given, bool& reference,
                 std::int32_t ngroups, const Array<Str<5>>& resnums);
void set_acc(allatoms& atoms, const Array<double>& acc);
void get_shifts(allatoms& atoms, bool& found);
void copy_shiftstofixfreq(allatoms& atoms);
void copy_shiftstoexpfreq(allatoms& atoms, std::string_view mode, double factor);
void switch_twincoh(allatoms& atoms);
void copy_shiftstoassfreq(allatoms& atoms);
// Cohs without reference: -2; cohs whose given or assigned frequency
// matches: -1.
void check_matchassref(allatoms& atoms);
bool test_equivcoh(const allatoms& atoms, std::int32_t i, std::int32_t j);
// Largest residue distance between two cohs of the peak's coh list.
std::int32_t get_seqrange(const allatoms& atoms, const Array<std::int32_t>& ids);
atom_class::coh& get_coh(allatoms& atoms, std::int32_t k);
// The coh of program atom `atom`, when there is one, becomes the stereo
// partner (twin) of coh k.
void set_stereo(allatoms& atoms, std::int32_t k, std::int32_t atom);
// del_coh on every coh, then frees the coh array, the frequency ranges, the
// coh of each atom and the reference flags; ncoh := 0.
void del_allcohs(allatoms& atoms);
}  // namespace allatoms_class

namespace assigndata_class {
void make_coh(assigndata& data);
void set_sequenceatoms(assigndata& data);
void set_coupledcohs(assigndata& data);
}  // namespace assigndata_class

}  // namespace quarn
