// One-to-one mapping of two peak lists by the optimal assignment solver.
#include "peaks/peak_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/whole_file.h"
#include "calc/descriptors.h"
#include "peaks/entry_commands.h"
#include "support/hungar.h"
#include "support/interrupt.h"
#include "support/fortran_format.h"
#include "interpreter/ranges.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Judged by the dimensions of list 1 for entries of both lists; two_list_members ensures that the
// two lists have equally many.
bool fully_assigned(int e) {
  for (int k = 1; k <= q::ndim(1); ++k)
    if (q::ipa(k, e) < 1) return false;
  return true;
}

// Scaled distance of entries p and q.
double scaled_distance(int p, int r, const Array<double>& tol) {
  // Each difference counts in units of its tolerance: 0.03 ppm at tolerance 0.03 and 0.3 ppm at
  // 0.3 add 1 each and give 1.41. Every tol(k) must be positive.
  double s = 0.0;
  for (int k = 1; k <= q::ndim(1); ++k) {
    const double z = (q::ppm(k, p) - q::ppm(k, r)) / tol(k);
    s += z * z;
  }
  return std::sqrt(s);
}

std::string sci(double v, int w) { return fmt_es(v, w, 2); }

// Runs of entries at one position: the entries sorted by position (then
// entry), each run of two or more passed to f.
template <class F>
void same_positions(std::vector<int> entries, F f) {
  // The vector is a copy and is sorted here. Positions are compared exactly and the entry number
  // breaks ties, so a run reaches f in ascending entry order.
  const int d = q::ndim(1);
  auto less = [d](int x, int y) {
    for (int k = 1; k <= d; ++k)
      if (q::ppm(k, x) != q::ppm(k, y)) return q::ppm(k, x) < q::ppm(k, y);
    return x < y;
  };
  auto same = [d](int x, int y) {
    for (int k = 1; k <= d; ++k)
      if (!(q::ppm(k, x) == q::ppm(k, y))) return false;
    return true;
  };
  std::sort(entries.begin(), entries.end(), less);
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && same(entries[i], entries[j])) ++j;
    if (j - i >= 2) f(std::vector<int>(entries.begin() + static_cast<long>(i), entries.begin() + static_cast<long>(j)));
    i = j;
  }
}

}  // namespace

// Puts equally good pairings into a fixed order. Peaks at one position have the same distance to
// any other peak, so exchanging their partners leaves the total unchanged. Within such a run the
// lowest entries get the lowest partners, first for the runs of list 2, then for those of list 1.
// partner[i] is the list 2 entry paired with first[i], or 0, and no entry may be the partner of
// two.
void order_tied_partners(const std::vector<int>& first, const std::vector<int>& second,
                         std::vector<int>& partner) {
  std::unordered_map<int, std::size_t> at;  // entry of list 1 -> index in first
  std::unordered_map<int, int> owner;       // entry of list 2 -> entry of list 1
  for (std::size_t i = 0; i < first.size(); ++i) {
    at[first[i]] = i;
    if (partner[i] > 0) owner[partner[i]] = first[i];
  }
  // Sorts behind the real entries, so that the unpaired ones gather at the end of a run.
  constexpr int kNone = std::numeric_limits<int>::max();
  same_positions(second, [&](const std::vector<int>& run) {  // in entry order
    std::vector<int> owners;
    for (const int e : run) {
      const auto it = owner.find(e);
      owners.push_back(it == owner.end() ? kNone : it->second);
    }
    // If entry 12 belongs to 7 and entry 15 to 3, the owners sort to 3, 7, and now 3 gets 12 and 7
    // gets 15.
    std::sort(owners.begin(), owners.end());
    for (std::size_t k = 0; k < run.size(); ++k) {
      // The rest of the run is free: with 12 unpaired and 15 owned by 3, entry 3 moves to 12 and
      // 15 becomes the free one.
      if (owners[k] == kNone) continue;
      partner[at[owners[k]]] = run[k];
    }
  });
  same_positions(first, [&](const std::vector<int>& run) {
    std::vector<int> partners;
    // Reads partner as the pass over list 2 left it; owner is out of date by now.
    for (const int e : run) partners.push_back(partner[at[e]] > 0 ? partner[at[e]] : kNone);
    std::sort(partners.begin(), partners.end());
    for (std::size_t k = 0; k < run.size(); ++k) partner[at[run[k]]] = partners[k] == kNone ? 0 : partners[k];
  });
}

// Tells whether r is the right counterpart of p: the same atom in every dimension when p is fully
// assigned, otherwise the same peak number. Only p decides which test applies, so the order of the
// arguments matters.
bool ppeq(int p, int r) {
  const int n = q::ndim(1);
  if (n <= 0) return true;
  if (fully_assigned(p)) {
    for (int k = 1; k <= n; ++k)
      if (q::ipa(k, r) != q::ipa(k, p)) return false;
    return true;
  }
  return q::npk(p) == q::npk(r);
}

// The larger of the general tolerance and that of list 1; the tolerance of list 2 is not
// considered.
double link_tolerance(int k) { return std::max(q::tolppm(k), q::tolpkl(k, 1)); }

// The result has 31 characters, padded or cut, so that the table columns stay aligned; only the
// first two dimensions are named.
std::string pair_atoms(int e) {
  if (!fully_assigned(e)) return std::string(31, ' ');
  return pad(adescr(q::ipa(1, e)) + " - " + adescr(q::ipa(2, e)), 31).substr(0, 31);
}

// Checks that lists 1 and 2 can be compared and collects their selected entries in ascending
// order. The arrays have room for the whole store, so only first(1..n1) and second(1..n2) are
// meaningful. On true both counts are at least 1 and the tolerances are positive, which plink
// needs for its divisions.
bool two_list_members(const Array<bool>& selection, Array<int>& first, int& n1, Array<int>& second,
                      int& n2) {
  if (q::npkl < 2) {
    errmsg("Not two peak lists present.");
    return false;
  }
  const int d = q::ndim(1);
  if (d != q::ndim(2)) {
    errmsg("Different number of dimensions.");
    return false;
  }
  for (int k = 1; k <= d; ++k) {
    if (q::ipel(k, 1) != q::ipel(k, 2)) {
      errmsg("Different nuclei in the same dimension.");
      return false;
    }
  }
  n1 = n2 = 0;
  first.allocate(1, std::max(q::npeaks, 1));
  second.allocate(1, std::max(q::npeaks, 1));
  for (int e = 1; e <= q::npeaks; ++e) {
    if (!selection(e)) continue;
    if (q::ipkl(e) == 1) first(++n1) = e;
    if (q::ipkl(e) == 2) second(++n2) = e;
  }
  if (n1 == 0) {
    errmsg("No peaks selected in first peak list.");
    return false;
  }
  if (n2 == 0) {
    errmsg("No peaks selected in second peak list.");
    return false;
  }
  for (int k = 1; k <= d; ++k) {
    if (!(link_tolerance(k) > 0.0)) {
      errmsg("Tolerance of dimension " + intp(k) + " of peak list " + strq(q::pklnam(1).str()) +
             " is 0.");
      return false;
    }
  }
  return true;
}

// Fills a matrix of scaled distances, lets hungar pair the peaks, and judges the pairing against
// the nearest right counterpart and the plain nearest neighbor. A null plot gives the table alone.
// mark chooses the lines drawn: 1 for pairs and missed references, 2 for pairs, 3 for references.
void plink(const Array<bool>& selection, std::ostream* plot, int mark) {
  Array<int> a, b;
  int n1 = 0, n2 = 0;
  if (!two_list_members(selection, a, n1, b, n2)) return;
  const int d = q::ndim(1);
  Array<double> tol(1, std::max(d, 1));
  for (int k = 1; k <= d; ++k) tol(k) = link_tolerance(k);
  Array2<double> dist(n1, n2);
  for (int j = 1; j <= n2; ++j) {
    // An interrupt stops the link between the columns: nothing is reported.
    if (interrupt::pending()) return;
    for (int i = 1; i <= n1; ++i) dist(i, j) = scaled_distance(a(i), b(j), tol);
  }
  Array<int> ref(1, n1), nn(1, n1), match(1, std::max(n1, n2));
  for (int i = 1; i <= n1; ++i) {
    // ref(i) becomes the nearest right counterpart, nn(i) the nearest peak of any kind; at equal
    // distance the lower j stays, and 0 means that none was found below 1.0e10.
    double best = 1.0e10, bestnn = 1.0e10;
    ref(i) = nn(i) = 0;
    for (int j = 1; j <= n2; ++j) {
      if (dist(i, j) < best && ppeq(a(i), b(j))) {
        best = dist(i, j);
        ref(i) = j;
      }
      if (dist(i, j) < bestnn) {
        bestnn = dist(i, j);
        nn(i) = j;
      }
    }
  }
  double total = 0.0;
  hungar(1, dist, n1, n2, match, total);
  // An interrupt stopped the solve: nothing is reported.
  if (interrupt::pending()) return;
  {
    // match holds indices into b but order_tied_partners works on entry numbers, so the pairing is
    // translated there and back. total stays valid, since only peaks at equal positions exchange
    // partners.
    std::vector<int> first(a.begin(), a.begin() + n1), second(b.begin(), b.begin() + n2), partner(n1);
    for (int i = 1; i <= n1; ++i) partner[i - 1] = match(i) > 0 ? b(match(i)) : 0;
    order_tied_partners(first, second, partner);
    std::unordered_map<int, int> index;  // entry of list 2 -> its index in b
    for (int j = 1; j <= n2; ++j) index[b(j)] = j;
    for (int i = 1; i <= n1; ++i) match(i) = partner[i - 1] > 0 ? index[partner[i - 1]] : 0;
  }

  putlin(2, "Peak list 1: " + plural(n1, "peak"));
  putlin(2, "Peak list 2: " + plural(n2, "peak"));
  putlin(2, "Sum of scaled peak distances: " + realf(total, 0, 2));
  putlin(2, "Peak 1 Peak 2 Distance   Assignment in first peak list     Assignment in second peak list");
  int ncorrect = 0, nnmatch = 0, nncorrect = 0, nref = 0;
  for (int i = 1; i <= n1; ++i) {
    if (ref(i) > 0) ++nref;
    if (match(i) <= 0) continue;
    const int p = a(i), r = b(match(i));
    const bool ok = ppeq(p, r);
    if (ok) ++ncorrect;
    if (match(i) == nn(i)) ++nnmatch;
    if (nn(i) > 0 && ppeq(p, b(nn(i)))) ++nncorrect;
    std::string atoms(100, ' ');
    put_column(atoms, 1, pair_atoms(p));
    put_column(atoms, 35, pair_atoms(r));
    putlin(2, intn(q::npk(p), 6) + intn(q::npk(r), 7) + realf(scaled_distance(p, r, tol), 9, 2) +
                  (ok ? " *" : "  ") + (match(i) == nn(i) ? "< " : "  ") +
                  strp(trimr(atoms)));
  }
  putlin(2, plural(nref, "reference mapping") + ".");
  putlin(2, plural(ncorrect, "peak") + " mapped correctly, " + intp(nnmatch) +
                " to nearest neighbor.");
  putlin(2, "Nearest neighbor is correct mapping for " + plural(nncorrect, "peak") + ".");

  // The table is complete by now; only the plot needs exactly two dimensions.
  if (plot == nullptr || d != 2) return;
  std::ostream& out = *plot;
  // Plot ranges over the negated positions of both lists.
  auto range = [&](int k, double& lo, double& hi) {
    double mn = 1.0e30, mx = -1.0e30;
    for (int i = 1; i <= n1; ++i) mn = std::min(mn, -q::ppm(k, a(i))), mx = std::max(mx, -q::ppm(k, a(i)));
    for (int j = 1; j <= n2; ++j) mn = std::min(mn, -q::ppm(k, b(j))), mx = std::max(mx, -q::ppm(k, b(j)));
    // About 2 percent of the span on each side: values from -10 to 0 give a frame from -10.2 to
    // 0.2.
    const double margin = widen(0.02f) * (mx - mn);
    lo = mn - margin;
    hi = mx + margin;
  };
  double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  range(1, xlo, xhi);
  range(2, ylo, yhi);
  auto line = [&](int p, int r) {
    out << "line" << sci(-q::ppm(1, p), 10) << sci(-q::ppm(2, p), 10) << sci(-q::ppm(1, r), 10)
        << sci(-q::ppm(2, r), 10) << '\n';
  };
  out << "# plot file from peaks match\n";
  out << "x0=-240 y0=-240 x1=240 y1=240\n";
  // A frame value follows its "=" directly: "X1= 1.57E+01" would leave
  // X1 without a value for the plot command.
  auto frame = [](double v) { return std::string(trim(sci(v, 9))); };
  out << " X0=" << frame(xlo) << " X1=" << frame(xhi) << '\n';
  out << " Y0=" << frame(ylo) << " Y1=" << frame(yhi) << '\n';
  out << "frame\n";
  out << "marksize=4 fill=1 textsize=6 linewidth=1\n";
  for (int i = 1; i <= n1; ++i) {
    if (match(i) <= 0) continue;
    const int p = a(i), r = b(match(i));
    const bool ok = ppeq(p, r);
    if (mark == 1 || mark == 2) {
      out << "color=" << (ok ? "green" : "red  ") << '\n';
      line(p, r);
    }
    // With mark 1 the reference is added only to a wrong pair; with mark 3 it is drawn for each
    // paired peak that has one.
    if (((mark == 1 && !ok) || mark == 3) && ref(i) > 0) {
      out << "color=cyan\n";
      line(p, b(ref(i)));
    }
  }
  out << "color=black\n";
  for (int i = 1; i <= n1; ++i) out << "dot" << sci(-q::ppm(1, a(i)), 10) << sci(-q::ppm(2, a(i)), 10) << '\n';
  for (int j = 1; j <= n2; ++j) {
    if (j == 1) out << "color=blue\n";
    out << "dot" << sci(-q::ppm(1, b(j)), 10) << sci(-q::ppm(2, b(j)), 10) << '\n';
  }
}

void link_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= plot=@f.grf= mark=both|match|reference=both",
                       3, q::npeaks, flags))
    return;
  const std::string word(trim(getpar("mark")));
  const int mark = word == "match" ? 2 : word == "reference" ? 3 : 1;
  const std::string file(trim(getpar("plot")));
  if (file.empty()) {
    plink(flags, nullptr, mark);
    return;
  }
  chknam(file);
  if (haverr()) return;
  // Only comparable lists are turned away here; a missing list or unequal dimensions go on to the
  // errors of two_list_members.
  if (q::npkl >= 2 && q::ndim(1) == q::ndim(2) && q::ndim(1) != 2) {
    // The mapping plot shows two dimensions: an empty file would replace
    // whatever the name held before.
    wrnmsg("No plot file " + strq(file) + " for peak lists of " + intp(q::ndim(1)) +
           " dimensions: the mapping plot shows two-dimensional lists.");
    plink(flags, nullptr, mark);
    return;
  }
  write_whole_file(file, [&](std::ofstream& out) {
    plink(flags, &out, mark);
    // After an interrupt plink may have returned before writing the plot, so the result is false.
    return !interrupt::pending();
  });
}

}  // namespace quarn
