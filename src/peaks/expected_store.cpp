// Insertion of atom paths into the expected-peak store, the atom order of
// expected peaks, and the operations on whole expected-peak lists.
#include <algorithm>
#include <iostream>
#include <utility>

#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "peaks/expected_peaks.h"
#include "support/allocation.h"
#include "support/fortran_format.h"

namespace quarn::spectradata {

namespace q = quarndata;

namespace {

constexpr int permc[4] = {3, 4, 2, 1};

// First position of list l in the store.
int first_of(int l) { return l > 1 ? explists(l - 1).last + 1 : 1; }

// A size of 0 or less frees the store instead of resizing it, so an empty store is an unallocated
// one, which store_size counts as 0.
void resize_store(Array<expected_peak>& store, int n) {
  if (n <= 0) {
    if (store.allocated()) store.deallocate();
    return;
  }
  detail::alo1(store, n, 0, __LINE__);
}

int store_size(const Array<expected_peak>& store) {
  return store.allocated() ? static_cast<int>(store.size()) : 0;
}

}  // namespace

int perm(int i) { return i >= 1 && i <= 4 ? permc[i - 1] : i; }

// Compares positions 3, 4, 2, 1 and then 5 upwards; the first difference decides. For (9,1,5,7)
// and (2,8,5,6), position 3 ties at 5 and position 4 has 7 against 6, so the second is smaller.
// Equal arrays give false, as a strict order must. The arrays need at least 4 elements, since perm
// reaches position 4 early.
bool smaller2(const Array<int>& a, const Array<int>& b) {
  const int n = static_cast<int>(a.size());
  for (int i = 1; i <= n; ++i) {
    const int k = perm(i);
    if (a(k) != b(k)) return a(k) < b(k);
  }
  return false;
}

// Mode 1 orders by atoms; any other value orders by list number alone.
bool less(const expected_peak& a, const expected_peak& b, int mode) {
  if (mode == 1) return smaller2(a.atoms, b.atoms);
  return a.list < b.list;
}

void quicksortep(Array<expected_peak>& store, int mode, int lo, int hi) {
  if (lo >= hi) return;
  // The pivot is a copy because the swaps below can move the element it came from. Both scans stop
  // at elements equal to it, which keeps them inside lo..hi without a bounds test.
  const expected_peak pivot = store((lo + hi) / 2);
  int i = lo, j = hi;
  while (i <= j) {
    while (less(store(i), pivot, mode)) ++i;
    while (less(pivot, store(j), mode)) --j;
    if (i <= j) {
      std::swap(store(i), store(j));
      ++i;
      --j;
    }
  }
  if (lo < j) quicksortep(store, mode, lo, j);
  if (i < hi) quicksortep(store, mode, i, hi);
}

void sort_peaksatoms(Array<expected_peak>& store, int lo, int hi) { quicksortep(store, 1, lo, hi); }

// Finds duplicates only among neighbours, so the list must already be in atom order. All 8 atoms
// must agree, including the zeros of unused dimensions.
void remove_doublepeaks(Array<expected_peak>& store, int list) {
  const int first = first_of(list), last = explists(list).last;
  if (last <= first) return;
  Array<bool> gone(first, last);
  gone.fill(false);
  for (int g = first; g <= last;) {
    int e = g;
    while (e + 1 <= last) {
      bool same = true;
      for (int k = 1; k <= 8 && same; ++k) same = store(e + 1).atoms(k) == store(g).atoms(k);
      if (!same) break;
      ++e;
    }
    if (e > g) {
      // The survivor is the entry with the lowest call number: with calls 3, 1, 3 the entry of
      // call 1 is kept. A peak from an earlier call thus keeps its probabilities and path when a
      // later call yields the same atoms.
      int best = g;
      for (int i = g + 1; i <= e; ++i)
        if (store(i).call < store(best).call) best = i;
      if (best != g) store(g) = store(best);
      for (int i = g + 1; i <= e; ++i) gone(i) = true;
    }
    g = e + 1;
  }
  // Closes the gaps inside the list; w ends at the last kept entry. For a list at 11..15 with
  // entry 12 gone, w is 14 and r is 1, so the following list moves from 16 to 15.
  int w = first - 1;
  for (int i = first; i <= last; ++i)
    if (!gone(i)) {
      ++w;
      if (w != i) store(w) = std::move(store(i));
    }
  const int r = last - w;
  if (r == 0) return;
  const int size = store_size(store);
  for (int i = last + 1; i <= size; ++i) store(i - r) = std::move(store(i));
  resize_store(store, size - r);
  // This list and those after it end r places earlier; lists before it are untouched.
  for (int l = list; l <= nplists; ++l) explists(l).last -= r;
}

// Filters the paths first, so that a call with nothing accepted returns 0 without creating a list.
// Otherwise it opens a gap at the end of the list, fills it, then sorts and removes duplicates
// over the whole list, old entries included.
int fill_expik(Array<expected_peak>& store, const atom_paths& pkls, int count,
               std::string_view name, int ispec, int ndim, int& n, const dimension_flags& flags,
               bool diagonal, double probability) {
  Array<int> accepted(1, std::max(count, 1));
  int na = 0;
  for (int i = 1; i <= count; ++i) {
    const atom_path& p = pkls(i);
    bool ok = true;
    for (int d = 1; d <= ndim && ok; ++d) {
      const int a = p.atoms(d);
      // The range test comes first because it guards the atom index of asel and flags.
      ok = a >= 1 && a <= q::na && q::asel(a) && flags(d, a);
    }
    // Unless diagonal peaks are wanted, no two dimensions may show the same atom.
    for (int d = 1; d <= ndim && ok && !diagonal; ++d)
      for (int e = d + 1; e <= ndim && ok; ++e) ok = p.atoms(d) != p.atoms(e);
    if (ok) accepted(++na) = i;
  }
  if (na == 0) return 0;
  const int l = get_listnr(name, ispec);
  int c = 0;
  // One more than the highest call number in the store, so the new peaks lose to existing ones in
  // remove_doublepeaks.
  for (int i = 1; i <= store_size(store); ++i) c = std::max(c, store(i).call);
  ++c;
  const int oldlast = explists(l).last;
  // The store must grow before move_exp, which takes the new size as given. oldlast is read before
  // both, since move_exp changes the list's end.
  resize_store(store, store_size(store) + na);
  move_exp(store, l, na);
  const int first = first_of(l);
  for (int k = 1; k <= na; ++k) {
    const atom_path& p = pkls(accepted(k));
    expected_peak& e = store(oldlast + k);
    e = expected_peak();
    e.list = l;
    e.atoms.fill(0);
    for (int d = 1; d <= ndim; ++d) e.atoms(d) = p.atoms(d);
    e.ndim = ndim;
    e.obsprob = 1.0;
    for (int d = 1; d <= ndim; ++d) e.obsprob *= pobs.allocated() ? pobs(p.atoms(d)) : 1.0;
    // A positive probability from the caller overrides the one of the transfer path.
    e.prob = probability > 0.0 ? probability : p.prob;
    e.imp = 1.0;
    e.dist = p.dist;
    e.ipath = p.ipath;
    e.ipeak = p.ipeak;
    e.call = c;
  }
  quicksortep(store, 1, first, explists(l).last);
  remove_doublepeaks(store, l);
  n = store_size(store);
  // Net growth after duplicates are removed: 5 accepted paths of which 2 were already present give
  // 3.
  return explists(l).last - oldlast;
}

// ---- List table ------------------------------------------------------------------------

int find_listnr(std::string_view name) {
  if (nexp <= 0) return 0;
  for (int l = 1; l <= nplists; ++l)
    if (txteq(explists(l).name.str(), name)) return l;
  return 0;
}

// Returns the existing list of that name, whatever its ispec, or appends a new one. With no
// expected peaks the table restarts with a single entry, dropping the old names.
int get_listnr(std::string_view name, int ispec) {
  if (nexp >= 1) {
    const int l = find_listnr(name);
    if (l > 0) return l;
  }
  const int n = nexp >= 1 ? nplists + 1 : 1;
  Array<exppeak_list> table;
  detail::alo_guard("spectradata", __LINE__, [&] { table.allocate(1, n); });
  for (int l = 1; l < n; ++l) table(l) = explists(l);
  // A new list starts empty, ending where its predecessor ends.
  table(n).last = n > 1 ? table(n - 1).last : 0;
  table(n).name = name;
  table(n).ispec = ispec;
  explists.swap(table);
  nplists = n;
  return n;
}

// Opens n places after the list's last entry in a store already enlarged by n. With the list
// ending at 10, size 18 and n = 3, entries 11..15 move to 14..18 and the list then ends at 13. The
// last list has nothing behind it and simply extends to the end.
void move_exp(Array<expected_peak>& store, int list, int n) {
  const int size = store_size(store);
  if (list == nplists) {
    explists(list).last = size;
    return;
  }
  const int l = explists(list).last;
  // The old and new ranges can overlap, so the entries go through a temporary.
  std::vector<expected_peak> tmp;
  for (int i = l + 1; i <= size - n; ++i) tmp.push_back(store(i));
  for (std::size_t i = 0; i < tmp.size(); ++i)
    store(l + n + 1 + static_cast<int>(i)) = std::move(tmp[i]);
  for (int k = list; k <= nplists; ++k) explists(k).last += n;
}

void make_cohlist(Array<bool>& flags) {
  flags.allocate(1, q::na);
  flags.fill(false);
  for (int i = 1; i <= nexp; ++i)
    for (int k = 1; k <= expik(i).ndim; ++k) {
      const int a = expik(i).atoms(k);
      if (a >= 1 && a <= q::na) flags(a) = true;
    }
}

void print_peaks(const Array<expected_peak>& store) {
  std::string text;
  for (int i = 1; i <= store_size(store); ++i) {
    const expected_peak& e = store(i);
    // An atom outside 1..na has no residue to look up and is printed with residue 0.
    const int a = e.atoms(1);
    std::string line = "PEAK res:" + fmt_i(a >= 1 && a <= q::na ? q::iar(a) : 0, 5) + "list:" +
                       fmt_i(e.list, 5);
    for (int k = 1; k <= 8; ++k) line += fmt_i(e.atoms(k), 5);
    line += fmt_i(e.call, 5) + "dim:" + fmt_i(e.ndim, 5) + "Asn:" + fmt_i(e.ipeak, 5);
    text += line + '\n';
  }
  putraw(text);
}

void expinq(std::string_view name) {
  // Before any expected peaks were made the answer is 0 as well, not silence.
  const int l = expik.allocated() && nexp >= 1 ? find_listnr(name) : 0;
  int c = 0;
  if (l > 0)
    for (int i = 1; i <= nexp; ++i)
      if (expik(i).list == l) ++c;
  putlin(2, plural(c, "expected peak") + " for " + strq(trimr(name)) + ".");
}

void expcop(std::string_view name, std::string_view newname, bool shifts) {
  if (!fits_list_name(newname)) return;
  int l = 0;
  for (int k = 1; k <= nplists && l == 0; ++k)
    if (txteq(explists(k).name.str(), name)) l = k;
  if (l == 0) {
    wrnmsg("No expected peaks for " + strq(trimr(name)) + ".");
    return;
  }
  copy_topeaklist(expik, newname, l, explists(l).ispec, shifts);
  putlin(2, "Expected peaks for spectrum " + strq(trimr(name)) + " copied to peak list " +
                strq(trimr(newname)) + ".");
}

void copy_topeaklist(const Array<expected_peak>& store, std::string_view newname, int list,
                     int ispec, bool shifts) {
  ++q::npkl;
  alopkl();
  const int m = q::npkl;
  for (int k = 1; k <= 8; ++k) {
    q::ipel(k, m) = 0;
    q::tolpkl(k, m) = 0.0;
  }
  const int d = spec(ispec).ndim;
  // Spectrum dimensions map to themselves, since the atoms are copied in the same order.
  for (int k = 1; k <= d; ++k) q::iperm(k, m) = k;
  const int p0 = q::npeaks;
  int p = p0;
  for (int i = 1; i <= store_size(store); ++i) {
    const expected_peak& e = store(i);
    if (e.list != list) continue;
    ++p;
    alopik(p, 5000);
    inipik(p);
    // Peak numbers restart at 1 in the new list, while p counts through all lists.
    q::npk(p) = p - p0;
    q::ipkl(p) = m;
    // Dimensions beyond d keep 999.0, as do all of them when shifts is false.
    for (int k = 1; k <= 8; ++k) q::ppm(k, p) = 999.0;
    for (int k = 1; k <= d; ++k) {
      const int a = e.atoms(k);
      q::ipa(k, p) = a;
      // The first real atom found in a dimension sets its element; later entries leave it alone.
      if (q::ipel(k, m) == 0 && a >= 1 && a <= q::na) q::ipel(k, m) = q::iael(a);
    }
    if (shifts)
      for (int k = 1; k <= d; ++k) {
        const int a = e.atoms(k);
        if (a < 1 || a > q::na) continue;
        double s = q::shift(a, 1);
        // Without a shift of its own, an atom takes that of its pseudo atom, if it has one.
        if (!q::shift_given(s) && q::iaq(a) > 0) s = q::shift(q::iaq(a), 1);
        q::ppm(k, p) = s;
      }
    q::vol(p) = e.prob;
  }
  q::pklnam(m) = newname;
  q::specnam(m) = spec(ispec).name.str().substr(0, 40);
  q::ipspec(m) = ispec;
  q::ndim(m) = d;
  putlin(2, intp(p - p0) + " expected peaks copied to list " + strp(trimr(newname)));
  q::npeaks = p;
}

}  // namespace quarn::spectradata
