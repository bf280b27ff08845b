// Constructors and destructors of the assignment problem (records in
// asndata_records.h): value windows, the sequence, the spectrum part and
// each spectrum, the per-atom start-value table, the problem record with
// its score constants and population storage, and the transfer of coh
// frequencies into the program's first chemical-shift list.
#pragma once

#include <cstdint>
#include <string_view>

#include "assignment/asndata_records.h"
#include "support/offset_array.h"

namespace quarn {

namespace value_class {
void init_value(value& v, double val, double dev);
void init_novalue(value& v);
}  // namespace value_class

namespace sequence_class {
// Sequence from the program's residues; reports "Sequence: n residues"
// (level 3) and the residue names ten to a line (level 4).
void init_sequence(sequence& seq, const reslib_class::reslib& lib);
void del_sequence(sequence& seq);
}  // namespace sequence_class

namespace spec_class {
// Weights of a candidate peak by its distance from the expected window
// (expscore, 1..9) and from a coh frequency (assdistr, 1..7).
extern const Array<double> expscore;
extern const Array<double> assdistr;

// One spectrum without peaks. acc holds the four accuracies H, N, C, P;
// tol the peak list's tolerances (a value not above the smallest normal
// real falls back to the accuracy of the dimension's nucleus).
void init_spec(spec& s, std::int32_t id, std::string_view name, const Array<std::int32_t>& nucleus,
               std::int32_t ndim, const Array<std::int32_t>& perm, std::int32_t npeaks,
               const Array<double>& acc, const Array<double>& tol);
void del_spec(spec& s);
}  // namespace spec_class

namespace allspectra_class {
// Spectrum part of the problem with nspec default spectra.
void init_allspectra(assigndata_class::assigndata& data, std::int32_t nspec);
void del_allspectra(assigndata_class::assigndata& data);
}  // namespace allspectra_class

namespace readfiles_class {
// The per-atom table of a coh information file (nothing beyond the name
// when the file does not exist).
void init_info(info& table, std::string_view file);
// The reader of the per-atom table: the table of the named file, as
// init_info makes it.
void read_info(info& table, std::string_view file);
// Lines of the text file before its first empty line (blanks only) or its
// end; a file that cannot be opened is an error (0 returned).
std::int32_t nrlines(std::string_view filename);
}  // namespace readfiles_class

namespace atom_class {
// Population arrays of a coh whose per-spectrum arrays exist.
void init_asspopc(coh& c, std::int32_t popsize);
}  // namespace atom_class

namespace allatoms_class {
void init_populationc(allatoms& atoms, std::int32_t popsize);
// Clears the given frequency of every coh whose given frequency came from
// the program's shift list; given reference values stay.
void reset_asnfreq(allatoms& atoms);
// Writes every coh's measfreq into the program's first shift list, which
// is cleared first; the entry numbers of the cohs' atoms are set.
void copy_shiftstoppm(const allatoms& atoms);
// Start values of the running statistics from a per-atom table: every coh
// with expected peaks whose residue and first four characters of its name
// match a table line takes emaloc, emavar, emasame, emareset and
// freqweight from it (the first matching line). Returns the number of cohs
// set.
std::int32_t set_avgscore(allatoms& atoms, const readfiles_class::info& table);
}  // namespace allatoms_class

namespace allexppeaks_class {
void init_populationep(allexppeaks& exps, std::int32_t popsize);
// counts(r) = number of expected peaks of residue r with inpop set.
void count_solinpopperres(allexppeaks& exps, Array<std::int32_t>& counts);
}  // namespace allexppeaks_class

namespace assigndata_class {
// Empties the problem and sets its scalars, accuracies and score constants.
void init_assigndata(assigndata& data, const Array<double>& acc, std::int32_t algo, double sw,
                     double swf, double swp);
// Population storage of popsize slots, once the problem is built.
void init_populationdata(assigndata& data, std::int32_t popsize);
// Releases every array, list, tree and sub-record; safe on an empty record.
void del_assigndata(assigndata& data);
// Releases what initdata built (spectra, sequence, cohs, expected peaks,
// population) and keeps what init set and the spin library.
void del_builtdata(assigndata& data);
// Shared assignments of cohs a and b: na and nb their expected peaks with
// a measured peak, nc the distinct expected peaks of a whose measured peak
// is also that of an expected peak of b in the same spectrum; the cohs of
// a's neighbour list in the other dimensions of those peaks are appended to
// neighbours (once each).
void get_comass(assigndata& data, std::int32_t a, std::int32_t b, std::int32_t& na,
                std::int32_t& nb, std::int32_t& nc, peaklist_class::peaklist& neighbours);
// Report of residue pairs with at least four pairs of interchangeable cohs
// that share assigned measured peaks ("Residue clashes (at least 4 atoms)").
void find_ambiguous(assigndata& data);
// The same on the level of the cohs: two assigned cohs of one element
// whose frequencies lie within twice the first one's accuracy and whose
// expected peaks share assigned measured peaks are reported, one line per
// pair ("Atom clashes (shared assigned peaks)"). Every coh's auxmat (nspec
// rows) holds in column 1 its assigned expected peaks per spectrum and in
// column 2 those of them whose measured peak an interchangeable coh shares.
// Returns the number of pairs.
std::int32_t find_ambiguouscoh(assigndata& data);
// Per residue the cohs with a reference frequency that occur in expected
// peaks: backbone ones into seqint2, side-chain ones into seqint3.
void count_reffreqs(assigndata& data);
}  // namespace assigndata_class

}  // namespace quarn
