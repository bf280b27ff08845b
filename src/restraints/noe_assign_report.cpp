// Report of an automated NOE assignment and the peak statistics (see
// noe_assign_report.h).
#include "restraints/noe_assign_report.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "data/pointers.h"
#include "restraints/short_distances.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Reports how a finished assignment looks, in three stages. During assignment, supinf collects a
// possibility's strongest support contributions in the shared supdata variables and supstr turns
// them into a short text, so a reset has to come before each new collection. asinfo then ranks and
// prints the possibilities of each processed peak, stores support values and leaves one result
// code per peak. pikcmp reads those codes afterwards to sort the unassigned peaks by violation, so
// it has to run after asinfo to count them properly.
long nint(double x) { return std::lround(x); }

// A contribution item as text: a peak number, or a short distance in A.
std::string item_text(int item) {
  // The sign carries the kind of item: 12 gives "12", while -450 is a distance of 4.50 A and gives
  // "4.5". Zero gives an empty text, which supstr relies on to choose its separator.
  if (item > 0) return std::to_string(item);
  if (item < 0) return std::string(trim(fmt_f(widen(static_cast<float>(-item) * 0.01f), 20, 1)));
  return "";
}

// Places text at column c (1-based) of field.
void place(std::string& field, int c, std::string_view text) {
  // Characters that would fall past the end of field are dropped, so the field keeps its length
  // and its columns stay aligned.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t k = static_cast<std::size_t>(c - 1) + i;
    if (k < field.size()) field[k] = text[i];
  }
}

// A count of -1 marks an atom without shift entries whose shift is too uncertain, and 2 or more
// marks several entries. The a > 0 test comes first because ncnt has no element for a missing
// atom.
bool uncertain(const Array<int>& ncnt, int a) { return a > 0 && (ncnt(a) == -1 || ncnt(a) >= 2); }

std::string flag(const Array<int>& ncnt, int a) {
  if (a <= 0) return " ";
  return ncnt(a) == -1 ? "?" : ncnt(a) >= 2 ? "~" : " ";
}

std::string atom_text(int a) { return a > 0 ? pad(adescr(a), 14) : std::string(14, ' '); }

// Position text: "8.12, 4.56".
std::string positions(int f, int nd) {
  std::string s;
  for (int d = 1; d <= nd; ++d) s += fmt_f(q::ppm(d, f), 7, 2) + (d < nd ? "," : " ");
  std::string out;
  // Each number is right-aligned in seven characters, so runs of blanks follow the commas; only
  // the first blank of a run is kept.
  for (char c : trim(s)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

double complement_product(const AssignWork& w, int from, int to, bool chosen_only,
                          double AssignEntry::*field) {
  double prod = 1.0;
  for (int e = from; e <= to; ++e)
    if (!chosen_only || w.e(e).chosen) prod *= 1.0 - w.e(e).*field;
  return 1.0 - prod;
}

// Compares how often each proton occurs in peaks with how often it should. The expectation takes
// as many of the shortest proton pairs as there are processed peaks, one peak for each pair, so
// the longest pair taken gives the observation distance.
void proton_statistics(int nall, const AssignWork& work, const Array<bool>& observable) {
  Array<bool> marked(1, std::max(q::na, 1));
  for (int a = 1; a <= q::na; ++a) marked(a) = observable(a) && q::iael(a) < 2;
  Array2<int> pairs;
  Array<double> dist;
  int n = 0;
  strdis(marked, 1000000.0, 8.0, pairs, dist, n);
  if (n == 0) return;
  Array<int> perm(1, n);
  rsort(dist.data(), perm.data(), n, 0);
  const int expected_pairs = std::min(nall, n);
  // Without processed peaks no pair is expected and there is no
  // observation distance to show.
  if (expected_pairs < 1) return;
  std::vector<int> expect(static_cast<std::size_t>(q::na + 1), 0), peaks(expect), used(expect);
  for (int k = 1; k <= expected_pairs; ++k) {
    ++expect[static_cast<std::size_t>(pairs(1, perm(k)))];
    ++expect[static_cast<std::size_t>(pairs(2, perm(k)))];
  }
  // These hold the number of the last peak that counted an atom. An atom found in several
  // possibilities of one peak therefore counts once for that peak, without clearing the arrays
  // between peaks.
  std::vector<int> seen_peak(static_cast<std::size_t>(q::na + 1), 0), seen_used(seen_peak);
  for (int p = 1; p <= nall; ++p) {
    const AssignPeak& pk = work.p(p);
    if (pk.diag) continue;
    const int f = pk.first;
    for (int e = f; e < f + q::inpk(f); ++e) {
      // The good entries stand first in a peak, so an entry counts as used only when it is chosen
      // and lies among the first pk.good.
      const bool use = work.e(e).chosen && e < f + pk.good;
      for (int d = 1; d <= 2; ++d) {
        const int a = q::ipa(d, e);
        if (a < 1 || a > q::na) continue;
        const auto i = static_cast<std::size_t>(a);
        if (seen_peak[i] != p) {
          seen_peak[i] = p;
          ++peaks[i];
        }
        if (use && seen_used[i] != p) {
          seen_used[i] = p;
          ++used[i];
        }
      }
    }
  }
  putlin(3, "@/Protons used in less than 30" + strp("%") + " of expected peaks:");
  putlin(3, "Peak observation distance: " + realf(dist(expected_pairs), 0, 2) + " A");
  putlin(3, "Atom  Residue     Shift  Peaks   Used Expect");
  for (int a = 1; a <= q::na; ++a) {
    if (!observable(a) || q::iael(a) >= 2) continue;
    const auto i = static_cast<std::size_t>(a);
    // With 10 expected peaks, an atom used in 2 is listed and one used in 4 is not. An atom with
    // no expected peaks is never listed, because 0 is not below 0.
    if (static_cast<float>(used[i]) >= 0.3f * static_cast<float>(expect[i])) continue;
    putlin(3, strp(atom_text(a) + fmt_f(q::shift(a, 1), 9, 3) + fmt_i(peaks[i], 7) + fmt_i(used[i], 7) +
                   fmt_i(expect[i], 7)));
  }
}

}  // namespace

// Keeps the four largest values by insertion into a sorted list. With 0.9, 0.5, 0.3 and 0.2 kept,
// offering 0.4 puts it third, moves 0.3 to fourth and drops 0.2, while nsup rises to 5.
void supinf(int item1, int item2, double x) {
  using namespace supdata;
  if (item1 == 0 && item2 == 0) {
    // Clearing the two counts is enough: the values left in psup and isup are not read beyond
    // msup.
    msup = nsup = 0;
    return;
  }
  if (x < widen(0.01f)) return;
  // Starts behind the last kept value, so a value that beats none of them goes to the end, or is
  // dropped when four are already kept. Equal values stay in the order offered.
  int c = msup + 1;
  for (int k = 1; k <= msup; ++k)
    if (x > psup[k - 1]) {
      c = k;
      break;
    }
  ++nsup;
  msup = std::min(nsup, 4);
  // The shift runs from the end towards c, since the other direction would overwrite values before
  // they were moved.
  if (c < msup)
    for (int k = msup; k > c; --k) {
      psup[k - 1] = psup[k - 2];
      isup[k - 1][0] = isup[k - 2][0];
      isup[k - 1][1] = isup[k - 2][1];
    }
  if (c <= msup) {
    psup[c - 1] = x;
    isup[c - 1][0] = item1;
    isup[c - 1][1] = item2;
  }
}

std::string supstr(int length) {
  using namespace supdata;
  const auto len = static_cast<std::size_t>(std::max(length, 0));
  std::string text;
  if (nsup == 0) return text;
  int written = 0;
  for (int k = 1; k <= msup; ++k) {
    const std::string t1 = item_text(isup[k - 1][0]);
    std::string part = t1;
    // Items 12 and -450 with value 0.37 give "12/4.5=37". Without a first item the text starts
    // with "~" instead, as in "~4.5=37".
    if (isup[k - 1][1] != 0) part += (t1.empty() ? "~" : "/") + item_text(isup[k - 1][1]);
    part += "=" + std::to_string(nint(100.0 * psup[k - 1]));
    part = fit(part, 20);
    // Besides the separator, eight characters are reserved while more contributions follow, enough
    // for the closing "...(n)" with a count of up to three digits. That count is the total
    // offered, not the number left out.
    std::size_t need = part.size() + (k > 1 ? 2 : 0) + (k < nsup ? 8 : 0);
    if (text.size() + need > len) break;
    if (k > 1) text += ", ";
    text += part;
    ++written;
  }
  if (written + 1 < nsup) text += "...(" + std::to_string(nsup) + ")";
  return fit(text, len);
}

// Goes through the peaks in order, each time ranking the possibilities, adding to the averages,
// printing if the level allows, and measuring violations last. Counting and result codes do not
// depend on the print level, so the later statistics are the same when little is printed.
void asinfo(double probability, double quality, double violation, int nsel, AssignWork& work,
            const Array<bool>& observable, const Array<int>& ncnt, Array<int>& result) {
  // An array that is already long enough is reused, and entries outside the processed peaks then
  // keep their earlier codes.
  if (!result.allocated() || result.ubound() < q::npeaks) result.allocate(1, std::max(q::npeaks, 1));
  const bool show = inflev() >= 3;
  const double tiny = widen(0.01f);
  putlin(0, "noflush");
  double sq = 0.0, sshift = 0.0, sdist = 0.0, snet = 0.0, sused = 0.0, sref = 0.0;
  int counted = 0, found = 0, increased = 0, decreased = 0;
  Array2<int> pairs;
  std::vector<bool> placed;  // made when first needed (empty: every atom placed)
  bool placed_made = false;
  for (int p = 1; p <= nsel; ++p) {
    const AssignPeak& pk = work.p(p);
    const int f = pk.first, l = q::ipkl(f), nd = q::ndim(l);
    auto tol = [&](int d) { return std::max(q::tolppm(d), q::tolpkl(d, l)); };
    double t12 = std::max(tol(1), tol(2));
    // The two proton positions must agree within the larger of their tolerances. A tolerance of
    // 100 ppm or more switches the test off, since otherwise nearly every peak would count as
    // diagonal.
    bool diag = std::abs(q::ppm(1, f) - q::ppm(2, f)) <= t12 && t12 < 100.0;
    if (nd > 3) {
      const double t34 = std::max(q::tolppm(3), q::tolppm(4));
      diag = diag && std::abs(q::ppm(3, f) - q::ppm(4, f)) <= t34 && t34 < 100.0;
    }
    if (show) {
      const std::string head = "@/Peak " + intp(q::npk(f)) + " from " + strp(trimr(q::pklnam(l).str())) + " (" +
                               strp(positions(f, nd)) + " ppm; ";
      const double u = q::pupl(f), u0 = work.e(f).oldupl;
      if (diag)
        putlin(3, head + "diagonal):");
      else if (u != u0)
        putlin(3, head + realf(u, 0, 2) + " A " + (u > u0 ? "increased" : "decreased") + " from " +
                      realf(u0, 0, 2) + " A):");
      else
        putlin(3, head + realf(u, 0, 2) + " A):");
    }
    if (!diag && q::pupl(f) != work.e(f).oldupl) ++(q::pupl(f) > work.e(f).oldupl ? increased : decreased);
    int n = q::inpk(f);
    // A single entry without a first atom is the placeholder of an unassigned peak, not a
    // possibility, so the peak gets the code -1.
    if (n == 1 && q::ipa(1, f) < 1) n = 0;
    result(f) = n == 0 ? -1 : 0;
    std::vector<int> order(static_cast<std::size_t>(n));
    if (n > 0) {
      Array<double> key(1, n);
      Array<int> perm(1, n);
      for (int i = 1; i <= n; ++i) {
        const AssignEntry& w = work.e(f + i - 1);
        // Sorts by falling probability, with a small term to settle near ties: the shorter
        // distance first, or the better shift fit where no distance is known. For p = 0.8 and dmin
        // = 3.0 the key is 0.0003 - 0.8 = -0.7997.
        key(i) = w.dmin > 0.0 ? w.dmin * widen(1e-4f) - w.p : -w.p - w.pshift * widen(1e-3f);
      }
      rsort(key, perm, n, 0);
      for (int i = 1; i <= n; ++i) order[static_cast<std::size_t>(i - 1)] = f + perm(i) - 1;
    }
    const int lastgood = f + pk.good - 1;
    int u = 0;
    for (int e = f; e <= lastgood; ++e) u += work.e(e).chosen ? 1 : 0;
    const double Q = pk.good > 0 ? complement_product(work, f, lastgood, true, &AssignEntry::p) : 0.0;
    // Diagonal peaks stay out of the sums and of counted, so the averages at the end describe
    // cross peaks only.
    if (!diag) {
      sq += Q;
      sshift += complement_product(work, f, lastgood, true, &AssignEntry::pshift);
      sdist += complement_product(work, f, lastgood, true, &AssignEntry::pdist);
      snet += complement_product(work, f, lastgood, true, &AssignEntry::pnet);
      sused += u;
      ++counted;
    }
    if (pk.good >= 1)
      for (int e = f; e <= lastgood; ++e) q::suppik(e) = Q;
    if (show) {
      double value = Q;
      std::string label = "quality";
      if (Q < quality) {
        label = "low quality";
        // Below the quality limit the chosen entries say little, so the value shown is recomputed
        // from all good entries that reach the probability limit, chosen or not. The stored suppik
        // still holds Q.
        double prod = 1.0;
        for (int e = f; e <= lastgood; ++e)
          if (work.e(e).p >= probability) prod *= 1.0 - work.e(e).p;
        value = 1.0 - prod;
      }
      putlin(3, intp(u) + " out of " + plural(n, "assignment") + " used, " + label + " = " + realf(value, 0, 2) +
                    ":");
    }
    const int r1 = q::iparef(1, f), r2 = q::iparef(2, f);
    bool matched = false;
    for (int r = 1; r <= n; ++r) {
      const int e = order[static_cast<std::size_t>(r - 1)];
      const AssignEntry& w = work.e(e);
      const int a1 = q::ipa(1, e), a2 = q::ipa(2, e);
      // The reference is marked "*" when chosen and "!" when not, and its rank is added up even if
      // nothing is printed. Other possibilities with a known distance, hardly any probability and
      // an uncertain atom are left out of the list, though they still count in n and in the ranks.
      std::string mark = " ";
      if (a1 == r1 && a2 == r2) {
        mark = w.chosen ? "*" : "!";
        matched = true;
        ++found;
        sref += r;
      } else if (w.dmin > 0.0 && w.p <= tiny && (uncertain(ncnt, a1) || uncertain(ncnt, a2))) {
        continue;
      }
      if (!show) continue;
      // Names the one factor that spoils a possibility. With a limit of 0.2, pdist 0.1 and pnet
      // 0.5 give "far", and the reverse gives "lone"; when both are 0.1 neither is below the other
      // and it stays "poor".
      std::string status = "poor";
      if (w.p >= probability)
        status = "OK";
      else if (w.pdist < std::min(probability, w.pnet))
        status = "far";
      else if (w.pnet < std::min(probability, w.pdist))
        status = "lone";
      std::string field(150, ' ');
      place(field, 1, status);
      place(field, 5, fmt_i(static_cast<int>(nint(100.0 * w.p)), 4));
      place(field, 9, fmt_i(static_cast<int>(nint(100.0 * w.pshift)), 6));
      if (diag || w.dmin <= 0.0)
        place(field, 18, "-");
      else
        place(field, 15, fmt_i(static_cast<int>(nint(100.0 * w.pdist)), 4));
      // Network support and its text are shown only if distance and shift together reach the
      // limit; otherwise a dash stands in that column.
      const bool supported = w.pdist * w.pshift >= probability;
      if (supported)
        place(field, 19, fmt_i(static_cast<int>(nint(100.0 * w.pnet)), 4));
      else
        place(field, 22, "-");
      if (!diag) {
        if (w.dmin <= 0.0) {
          place(field, 28, "-");
        } else {
          // Both numbers are five wide, so index 5 is the leading blank of dmax and becomes the
          // hyphen. For 2.4 and 3.1 the text "  2.4  3.1" turns into "  2.4-3.1 ", still ten
          // characters.
          std::string range = fmt_f(w.dmin, 5, 1) + fmt_f(w.dmax, 5, 1);
          range[5] = '-';
          const std::string tail(trim(range.substr(6)));
          range = range.substr(0, 6) + pad(tail, 4);
          place(field, 23, range);
        }
      }
      if (supported) place(field, 35, trim(w.text));
      putlin(3, strp(mark + flag(ncnt, a1) + atom_text(a1) + " " + (w.chosen ? "+" : "-") + flag(ncnt, a2) +
                     atom_text(a2) + "  " + std::string(trimr(field))));
    }
    if (show && r1 >= 1 && r2 >= 1 && !matched)
      putlin(3, strp("Reference assignment not found:" + flag(ncnt, r1) + atom_text(r1) + " -" + flag(ncnt, r2) +
                     atom_text(r2)));
    if (violation >= 0.0 && q::nsstr > 0 && n >= 1 && !diag) {
      // Only the pairs that the bundle places can be violated in it.
      if (!placed_made) {
        placed = q::placed_where_incomplete();
        placed_made = true;
      }
      std::vector<int> list;
      for (int r = 1; r <= n; ++r) {
        const int e = order[static_cast<std::size_t>(r - 1)];
        // If something is chosen, only the chosen possibilities are measured; otherwise all of
        // them are, which shows how far the peak is from any explanation.
        if (u > 0 && !work.e(e).chosen) continue;
        if (!distab_placed(q::ipa(1, e), q::ipa(2, e), placed)) continue;
        int m = 0;
        expand(q::ipa(1, e), q::ipa(2, e), pairs, m);
        for (int k = 1; k <= m; ++k) {
          list.push_back(pairs(1, k));
          list.push_back(pairs(2, k));
        }
      }
      const int np = static_cast<int>(list.size() / 2);
      if (np == 0) continue;
      int count = 0;
      double sum = 0.0;
      for (int s = 1; s <= q::nsstr; ++s) {
        // All collected atom pairs enter one summed distance per structure, so an ambiguous peak
        // is violated only by what their combination exceeds the upper limit. Structures that
        // satisfy it add 0 rather than a negative amount.
        const double v = std::max(0.0, dr6sum(list.data(), np, q::isstr(s), true) - q::pupl(f));
        if (v > 0.0) ++count;
        sum += v;
      }
      // Only a peak with nothing chosen gets this code. A total of 24 A over 20 structures is a
      // mean of 1.2 A and gives 120, which pikcmp puts between 0.5 and 3.0 A.
      if (u == 0) result(f) = static_cast<int>(100.0 * sum / q::nsstr);
      putlin(3, "Violated in " + plural(count, "structure") + " by " + realf(sum / q::nsstr, 0, 2) + " A.");
    }
  }
  putlin(0, " ");
  // At least 1, so that a run without cross peaks prints zeros instead of dividing by zero.
  const double d = std::max(1, counted);
  putlin(3, "@/Average quality of peak assignments : " + realf(sq / d, 0, 3));
  putlin(4, "Average quality of chem. shift fit  : " + realf(sshift / d, 0, 3));
  putlin(4, "Average quality of distance fit     : " + realf(sdist / d, 0, 3));
  putlin(4, "Average quality of network-anchoring: " + realf(snet / d, 0, 3));
  putlin(3, "Average number of used assignments  : " + realf(sused / d, 0, 3));
  if (found > 0) putlin(3, "Average rank of reference assignment: " + realf(sref / std::max(1, found), 0, 3));
  putlin(3, "Peaks with increased upper limit    : " + intp(increased));
  putlin(3, "Peaks with decreased upper limit    : " + intp(decreased));
  if (q::nsstr > 0) proton_statistics(work.npeaks(), work, observable);
}

// Looks at each selected peak once, at its first entry, and gives the resulting colour to all its
// entries. It judges by the stored assignments and needs the result codes only for unassigned
// peaks.
void pikcmp(const Array<int>& result) {
  const int nl = q::npkl;
  std::vector<int> sel_list(static_cast<std::size_t>(nl + 1), 0), unas_list(sel_list);
  int selected = 0, assigned = 0, unassigned = 0, nopos = 0, vlow = 0, vmid = 0, vhigh = 0, diagonal = 0,
      offdiag = 0, unique = 0, shortr = 0, medium = 0, longr = 0, inter = 0, withref = 0, identical = 0,
      compatible = 0, incompatible = 0, addref = 0, addass = 0;
  for (int i = 1; i <= q::npeaks; ++i) {
    if (q::inpk(i) <= 0 || !q::psel(i)) continue;
    const int last = i + q::inpk(i) - 1, l = q::ipkl(i);
    ++selected;
    if (l >= 1 && l <= nl) ++sel_list[static_cast<std::size_t>(l)];
    const int r1 = q::iparef(1, i), r2 = q::iparef(2, i);
    const bool hasref = r1 >= 1 && r2 >= 1;
    // A reference that pairs an atom with itself is diagonal and stays out of the cross-peak
    // comparison.
    if (hasref && r1 != r2) ++withref;
    int colour = 0;
    if (q::ipa(1, i) < 1 || q::ipa(2, i) < 1) {
      ++unassigned;
      if (l >= 1 && l <= nl) ++unas_list[static_cast<std::size_t>(l)];
      // A peak beyond the result array, or an array never allocated, is treated as having no
      // possibility.
      const int code = result.allocated() && i <= result.ubound() ? result(i) : -1;
      if (code < 0)
        ++nopos;
      else if (code < 50)
        ++vlow;
      else if (code < 300)
        ++vmid;
      else
        ++vhigh;
      if (hasref) ++addref;
      colour = 4;
    } else {
      ++assigned;
      bool isdiag = false, refhit = false, inmol = false;
      int sep = INT_MAX;
      for (int j = i; j <= last; ++j) {
        const int a1 = q::ipa(1, j), a2 = q::ipa(2, j);
        if (a1 == a2) isdiag = true;
        if (a1 == r1 && a2 == r2) refhit = true;
        if (a1 >= 1 && a2 >= 1) {
          // The closest pair decides the range: possibilities 1 and 12 residues apart make a
          // short-range peak. Likewise one pair within a molecule is enough to keep the peak from
          // counting as intermolecular.
          sep = std::min(sep, std::abs(q::iar(a1) - q::iar(a2)));
          if (q::irmol(q::iar(a1)) == q::irmol(q::iar(a2))) inmol = true;
        }
      }
      if (isdiag) {
        ++diagonal;
        colour = !hasref ? 3 : refhit ? 1 : 2;
      } else {
        ++offdiag;
        if (q::inpk(i) == 1) ++unique;
        if (sep <= 1)
          ++shortr;
        else if (sep < 5)
          ++medium;
        else
          ++longr;
        if (!inmol) ++inter;
        if (!hasref) {
          ++addass;
          colour = 3;
        } else if (refhit) {
          // Compatible means that the reference is among the assignments; it is also identical
          // when it is the only one.
          ++compatible;
          if (q::inpk(i) == 1) ++identical;
          colour = 1;
        } else {
          ++incompatible;
          colour = 2;
        }
      }
    }
    for (int j = i; j <= last; ++j) q::icolor(j) = colour;
  }
  auto line = [](std::string_view label, int count) { putlin(3, strp(pad_letters(label, 42)) + intn(count, 7)); };
  auto per_list = [&](const std::vector<int>& counts) {
    // With a single list the breakdown would only repeat the total.
    if (nl <= 1) return;
    for (int l = 1; l <= nl; ++l)
      line("    in " + pad_letters(q::pklnam(l).str(), 34) + ":", counts[static_cast<std::size_t>(l)]);
  };
  putlin(3, "@/Peaks:");
  line("  selected                               :", selected);
  per_list(sel_list);
  line("  assigned                               :", assigned);
  line("  unassigned                             :", unassigned);
  line("    without assignment possibility       :", nopos);
  line("    with violation below 0.5 A           :", vlow);
  line("    with violation between 0.5 and 3.0 A :", vmid);
  line("    with violation above 3.0 A           :", vhigh);
  per_list(unas_list);
  line("  with diagonal assignment               :", diagonal);
  putlin(3, "Cross peaks:");
  line("  with off-diagonal assignment           :", offdiag);
  line("  with unique assignment                 :", unique);
  line("  with short-range assignment    |i-j|<=1:", shortr);
  line("  with medium-range assignment 1<|i-j|<5 :", medium);
  line("  with long-range assignment     |i-j|>=5:", longr);
  if (q::nmol > 1) line("  with intermolecular assignment         :", inter);
  if (withref > 0) {
    putlin(3, "Comparison with reference assignment:");
    line("  Cross peaks with reference assignment  :", withref);
    line("  with identical reference assignment    :", identical);
    line("  with compatible reference assignment   :", compatible);
    line("  with incompatible reference assignment :", incompatible);
    line("  with additional reference assignment   :", addref);
    line("  with additional assignment             :", addass);
  }
}

}  // namespace quarn
