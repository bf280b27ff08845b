// Expected peaks: expansion of transfer paths into atom paths, insertion
// into the expected-peak store, generation for a spectrum type or from the
// assignments of a measured list, through-space partner tables, the
// operations on whole expected-peak lists, dumps and the proton list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/spectradata.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::spectradata {

// Atom path: the atoms of the spectrum dimensions of one assignment of a
// transfer path.
struct atom_path {
  Array<int> atoms;      // atom per dimension
  std::int32_t ipath = 0;
  std::int32_t ipeak = 0;
  double dist = -1.0;
  double prob = 0.0;
};
using atom_paths = Array<atom_path>;  // 1..size

// ---- Path expansion -----------------------------------------------------------

// Fills pkls with every atom path of path p (entries from 1 on, then cropped).
void makexppath(atom_paths& pkls, const transfer_path& p);
// Room for at least n entries (a new list gets one entry, a short one doubles).
void adjust_pkls(atom_paths& pkls, int m, int n);
// Keeps the first n entries (frees the list for n <= 0) when it holds >= n.
void crop_pkls(atom_paths& pkls, int n);
int size_pkls(const atom_paths& pkls);

// ---- Insertion and order --------------------------------------------------------

// Per-atom dimension flags: flags(d, atom).
using dimension_flags = Array2<bool>;

// Inserts the accepted atom paths of pkls (its first count entries) as
// expected peaks of the list called name; returns how much the list grew.
int fill_expik(Array<expected_peak>& store, const atom_paths& pkls, int count,
               std::string_view name, int ispec, int ndim, int& n, const dimension_flags& flags,
               bool diagonal, double probability);
bool less(const expected_peak& a, const expected_peak& b, int mode);
bool smaller2(const Array<int>& a, const Array<int>& b);
int perm(int i);
void quicksortep(Array<expected_peak>& store, int mode, int lo, int hi);
void sort_peaksatoms(Array<expected_peak>& store, int lo, int hi);
void remove_doublepeaks(Array<expected_peak>& store, int list);

// ---- Generation -------------------------------------------------------------------

// True when name fits a list name (of an expected-peak list or a peak
// list); otherwise an error saying so.
bool fits_list_name(std::string_view name);

// Expected peaks of list `name` (see the peaks command's action expected).
// Without structures, NOESY peaks come from a generic extended chain, which
// a warning says unless the caller says it (generic_warning false).
void expmak(Array<Str<1000>>& args, int nargs, std::string_view name, std::string_view type,
            std::string_view file, double probability, double distance, double maxdistance,
            int structures, bool diagonal, bool append, bool generic_warning = true);
// Atom paths from the assignments of the entries of list `base`; returns
// the count of entries found and sets npaths.
int makexplist(atom_paths& pkls, std::string_view base, bool same, int ndim, int& npaths);

// ---- Through-space partners ---------------------------------------------------------

void makexpdist(std::string_view p1, std::string_view p2, double limit, int nstruct, bool diagonal);
void makexpdistnostruct(std::string_view p1, std::string_view p2, double limit, bool diagonal);
// Sequence range of the generic chain for a distance limit.
int generic_range(double limit);

// ---- Whole lists ----------------------------------------------------------------------

void expinq(std::string_view name);
void expcop(std::string_view name, std::string_view newname, bool shifts);
void copy_topeaklist(const Array<expected_peak>& store, std::string_view newname, int list,
                     int ispec, bool shifts);
int get_listnr(std::string_view name, int ispec);
int find_listnr(std::string_view name);
void move_exp(Array<expected_peak>& store, int list, int n);
void make_cohlist(Array<bool>& flags);
void print_peaks(const Array<expected_peak>& store);

// ---- Dumps, pseudo-atom test, proton list -----------------------------------------------

void expikf(std::string_view file, int list);
void expikfgar(std::string_view label, std::string_view file, int list);
bool ispseu(int atom, bool chemistry);
void makprotls(Array<Str<1000>>& args, int nargs);

}  // namespace quarn::spectradata
