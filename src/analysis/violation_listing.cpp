#include "analysis/violation_listing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/hbond_table.h"
#include "calc/descriptors.h"
#include "calc/restraint_violations.h"
#include "calc/shape_restraints.h"
#include "calc/target_lists.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "io/angle_restraint_writer.h"
#include "io/csa_file.h"
#include "restraints/fragment.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/sorting.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The listed restraints of one class: row numbers in printing order and,
// after the rows are printed, the mean violation of each.
struct Listed {
  std::vector<int> rows;
  std::vector<double> means;
  int size() const { return static_cast<int>(rows.size()); }
};

// Number of structures in which row k of table t exceeds the cut-off.
int violated_in(const Array2<double>& t, int k, double cutoff) {
  int n = 0;
  for (int s = 1; s <= q::nsstr; ++s)
    if (t(k, s) > cutoff) ++n;
  return n;
}

// Rows of table t among candidates that are violated in at least
// significant structures, ordered by key (one integer, or a pair with the
// smaller first when second is given).
template <class Takes, class Cut, class Key>
Listed select(const Array2<double>& t, int first, int last, int significant, Takes takes,
              Cut cutoff, Key key) {
  Listed l;
  std::vector<int> keys;
  for (int k = first; k <= last; ++k) {
    if (!takes(k) || violated_in(t, k, cutoff(k)) < significant) continue;
    l.rows.push_back(k);
    const auto [a, b] = key(k);
    keys.push_back(std::min(a, b));
    keys.push_back(std::max(a, b));
  }
  const int n = l.size();
  if (n > 0) isort2(keys.data(), l.rows.data(), n, 1);
  return l;
}

// A printed line holds 1000 characters: the marks of a row start in column
// 65 and leave room for the peak text that follows them ("  peak" and
// "list" with two numbers of 10 digits), so the first 903 structures of
// the selection get a mark; the statistics take in all of them.
constexpr int kRowText = 64 + 33;

// The statistics and marks of one listed row: count (I4 unless width says
// otherwise), mean F7.2, max F7.2, two blanks and one mark per marked
// structure. Returns the mean.
double statistics(const Array2<double>& t, int k, double cutoff, std::string& text,
                  int width = 4) {
  const int ns = q::nsstr;
  int n = 0;
  double sum = 0.0, largest = -std::numeric_limits<double>::infinity();
  for (int s = 1; s <= ns; ++s) {
    if (t(k, s) > cutoff) ++n;
    sum += t(k, s);
    largest = std::max(largest, t(k, s));
  }
  const double mean = sum / ns;
  const int nm = marked_structures(kRowText);
  std::string marks(static_cast<std::size_t>(nm), ' ');
  for (int s = 1; s <= nm; ++s)
    if (t(k, s) > cutoff) marks[static_cast<std::size_t>(s - 1)] = t(k, s) == largest ? '*' : '+';
  text += fmt_col(n, width) + fmt_col(mean, 7, 2) + fmt_col(largest, 7, 2) + "  " + marks;
  return mean;
}

std::string pair_text(int a, int b) {
  return adescr(std::min(a, b)) + " - " + adescr(std::max(a, b));
}

void print(const std::string& text) { putlin(2, strp(text)); }

// The peak reference of distance restraint k ("peak 12 list 3").
std::string peak_text(int k) {
  if (q::idcpk(k) < 1) return "";
  std::string t = "peak " + fmt_i(q::idcpk(k), 10);
  if (q::idcpkl(k) >= 1) t += "  list " + fmt_i(q::idcpkl(k), 10);
  squeze(t, 1);
  return t;
}

// Continuation lines of a restraint group first+1 .. first+size-1.
template <class Line>
void members(int first, int size, Line line) {
  for (int m = first + 1; m <= first + size - 1; ++m) print("      " + line(m));
}

// Sorts the listed rows by mean violation and returns the last m.
std::vector<int> worst(Listed& l, int m) {
  const int n = l.size();
  if (n < 1) return {};
  rsort(l.means.data(), l.rows.data(), n, 1);
  return std::vector<int>(l.rows.end() - m, l.rows.end());
}

// Marks every member of the group headed by restraint head (size entries)
// as deleted through mark(k). A member that does not head its group is
// left alone: it leaves with its head only.
template <class Mark>
bool mark_group(int head, int size, Mark mark) {
  if (size < 1) return false;
  for (int k = head; k <= head + size - 1; ++k) mark(k);
  return true;
}

// Compacts entries 1..n, keeping those for which keep(k) holds, with copy.
template <class Keep, class Copy>
int compact(int n, Keep keep, Copy copy) {
  int j = 0;
  for (int k = 1; k <= n; ++k) {
    if (!keep(k)) continue;
    ++j;
    if (j != k) copy(k, j);
  }
  return j;
}

}  // namespace

int deletion_count(int n, double delete_percent) {
  const double f = std::min(delete_percent * widen(0.01f), 1.0);
  return static_cast<int>(n * f + 0.5);
}

std::string violation_ruler(int ns) {
  std::string r = std::string(47, ' ') + "#   mean   max." + fmt_i(1, 3);
  for (int n = 5; n <= ns; n += 5) r += fmt_i(n, n == 5 ? 4 : 5);
  return r;
}

void violst(int significant, double delete_percent, const ViolationTables& v) {
  const int ns = q::nsstr;
  if (ns == 0) return;
  putlin(2, "@/Restraints violated in " + intp(significant) + " or more structures:");
  print(violation_ruler(marked_structures(kRowText)));
  marked_structures(kRowText, true);

  const auto& cut = q::cut;
  auto all = [](int) { return true; };
  auto fixed = [](double c) { return [c](int) { return c; }; };

  // Selection, class by class.
  Listed dist = select(
      v.vdist, 1, q::nlol, significant, [](int l) { return q::inbd(l) >= 1; },
      [&](int l) { return l <= q::nupl ? cut(1) : cut(2); },
      [](int l) { return std::pair{q::ia1(l), q::ia2(l)}; });
  Listed vdw = select(v.vdist, q::nlol + 1, q::nvdw, significant, all, fixed(cut(3)),
                      [](int l) { return std::pair{q::ia1(l), q::ia2(l)}; });
  Listed ang = select(
      v.vaco, 1, q::naco, significant,
      [](int i) { return q::iactyp(i) <= q::nactyp && q::inaco(i) >= 1; }, fixed(cut(4)),
      [](int i) { return std::pair{q::iacod(i), q::iacod(i)}; });
  Listed cco = select(v.vcco, 1, q::ncco, significant, all, fixed(cut(5)),
                      [](int i) { return std::pair{q::iccoa(1, i), q::iccoa(2, i)}; });
  Listed rdc = select(v.vrdc, 1, q::nrdc, significant, all, fixed(cut(6)),
                      [](int i) { return std::pair{q::irdca(1, i), q::irdca(2, i)}; });
  Listed pcs = select(v.vpcs, 1, q::npcs, significant, all, fixed(cut(7)),
                      [](int i) { return std::pair{q::ipcsa(i), q::ipcsa(i)}; });
  Listed ide = select(v.vide, 1, q::nide, significant, all, fixed(cut(8)),
                      [](int i) { return std::pair{q::ided(1, i), q::ided(2, i)}; });
  Listed syd = select(v.vsyd, 1, q::nsyd, significant, all, fixed(cut(9)),
                      [](int i) { return std::pair{q::isyda(1, i), q::isyda(2, i)}; });
  // Radius-of-gyration and accessibility restraints by restraint number.
  Listed gyr = select(v.vgyr, 1, q::ngyr, significant, all, fixed(cut(10)),
                      [](int i) { return std::pair{i, i}; });
  Listed acs = select(v.vacs, 1, q::nacs, significant, all, fixed(cut(11)),
                      [](int i) { return std::pair{i, i}; });
  Listed csa = select(v.vcsa, 1, q::ncsa, significant, all, fixed(cut(12)),
                      [](int i) { return std::pair{q::icsaa(1, i), q::icsaa(2, i)}; });
  // Fragment groups by the first angle of their first fragment.
  Listed fra = select(v.vfra, 1, q::nfragroup, significant, all, fixed(cut(13)), [](int g) {
    const int a = fragment_module::getgroupfirstangle(g);
    return std::pair{a, a};
  });

  // Rows.
  for (const int l : dist.rows) {
    const int k = q::idco(l);
    std::string t = std::string(l <= q::nupl ? "Upper" : "Lower") + " " +
                    pair_text(q::idcoa(1, k), q::idcoa(2, k)) + fmt_col(std::abs(q::dco(k)), 7, 2);
    dist.means.push_back(statistics(v.vdist, l, l <= q::nupl ? cut(1) : cut(2), t));
    const std::string peak = peak_text(k);
    if (!peak.empty()) t += "  " + peak;
    print(t);
    members(k, q::indco(k),
            [](int m) { return pair_text(q::idcoa(1, m), q::idcoa(2, m)); });
  }
  for (const int l : vdw.rows) {
    std::string t = "VdW   " + pair_text(q::ia1(l), q::ia2(l)) + fmt_col(q::bound(l), 7, 2);
    vdw.means.push_back(statistics(v.vdist, l, cut(3), t));
    print(t);
  }
  auto interval = [](int i) {
    double lo = q::aco(1, i), hi = q::aco(2, i);
    aconor(lo, hi);
    return std::pair{lo * kDegree, hi * kDegree};
  };
  for (const int i : ang.rows) {
    const auto [lo, hi] = interval(i);
    std::string t = "Angle " + ddescr(q::iacod(i)) + fmt_col(lo, 16, 2) + fmt_col(hi, 8, 2);
    ang.means.push_back(statistics(v.vaco, i, cut(4), t));
    print(t);
    members(i, q::inaco(i), [&](int m) {
      const auto [a, b] = interval(m);
      return ddescr(q::iacod(m)) + fmt_col(a, 16, 2) + fmt_col(b, 8, 2);
    });
  }
  for (const int i : cco.rows) {
    std::string t = "Coupl " + pair_text(q::iccoa(1, i), q::iccoa(2, i)) + fmt_col(q::cco(i), 7, 2);
    cco.means.push_back(statistics(v.vcco, i, cut(5), t));
    print(t);
    members(i, q::incco(i), [](int m) { return pair_text(q::iccoa(1, m), q::iccoa(2, m)); });
  }
  for (const int i : rdc.rows) {
    std::string t = "RDC   " + pair_text(q::irdca(1, i), q::irdca(2, i)) + fmt_col(q::rdc(i), 7, 2);
    rdc.means.push_back(statistics(v.vrdc, i, cut(6), t));
    print(t);
    members(i, q::inrdc(i), [](int m) { return pair_text(q::irdca(1, m), q::irdca(2, m)); });
  }
  for (const int i : pcs.rows) {
    std::string t =
        "PCS   " + adescr(q::ipcsa(i)) + fmt_col(q::ipcst(i), 17) + fmt_col(q::pcs(i), 7, 2);
    pcs.means.push_back(statistics(v.vpcs, i, cut(7), t));
    print(t);
    members(i, q::inpcs(i), [](int m) { return adescr(q::ipcsa(m)); });
  }
  for (const int i : ide.rows) {
    const int a = std::min(q::ided(1, i), q::ided(2, i)), b = std::max(q::ided(1, i), q::ided(2, i));
    std::string t = "Ident " + ddescr(a) + " - " + ddescr(b);
    ide.means.push_back(statistics(v.vide, i, cut(8), t, 11));
    print(t);
  }
  for (const int i : syd.rows) {
    const int a = q::isyda(1, i), b = q::isyda(2, i);
    const auto with = [i](int atom, int row) {
      return adescr(atom) + fmt_a(trimr(q::rnum(q::iar(q::isyda(row, i))).str()), 4);
    };
    std::string t = "Symm  " + (a >= b ? with(b, 4) + " - " + with(a, 3)
                                       : with(a, 3) + " - " + with(b, 4));
    syd.means.push_back(statistics(v.vsyd, i, cut(9), t, 3));
    print(t);
  }
  for (const int i : gyr.rows) {
    // A restraint of no atoms shows blanks for its first atom.
    const bool atoms = q::nagyr(i) > q::nagyr(i - 1);
    const std::string first = atoms ? adescr(q::iagyr(q::nagyr(i - 1) + 1)) : std::string(14, ' ');
    std::string t = "Gyra  " + first + " ... " + fmt_col(q::gyr(1, i), 11, 2) + fmt_col(q::gyr(2, i), 8, 2);
    gyr.means.push_back(statistics(v.vgyr, i, cut(10), t));
    print(t);
  }
  for (const int i : acs.rows) {
    std::string t = "Acs   " + adescr(q::iaacs(i)) + "     " + fmt_col(q::acs(1, i), 11, 2) +
                    fmt_col(q::acs(2, i), 8, 2);
    acs.means.push_back(statistics(v.vacs, i, cut(11), t));
    print(t);
  }

  for (const int i : csa.rows) {
    std::string t = "CSA   " + adescr(q::icsaa(1, i)) + std::string(17, ' ') + fmt_col(q::csa(i), 7, 2);
    csa.means.push_back(statistics(v.vcsa, i, cut(12), t));
    print(t);
  }
  for (const int g : fra.rows) {
    // A group whose first angle is not in the molecule shows blanks for it.
    const int a = fragment_module::getgroupfirstangle(g);
    std::string t = "Frag  " + (a >= 1 && a <= q::nd ? ddescr(a) : std::string(14, ' ')) +
                    "  fragment number: " +
                    pad(trim(fmt_i(fragment_module::getgroupfragmentnumber(g), 4)), 4) + " ";
    fra.means.push_back(statistics(v.vfra, g, cut(13), t));
    print(t);
  }

  // Deletion.
  const int nt_before = active_angle_restraints();
  int ddist = 0, dang = 0, dcco = 0, drdc = 0, dcsa = 0, dpcs = 0, dide = 0, dsyd = 0;
  if (delete_percent > 0.0) {
    for (const int l : worst(dist, deletion_count(dist.size(), delete_percent))) {
      const int k = q::idco(l);
      ddist += mark_group(k, q::indco(k), [](int m) { q::idcoa(1, m) = -1; });
    }
    if (ddist > 0) {
      q::ndco = compact(q::ndco, [](int k) { return q::idcoa(1, k) >= 1; }, copdco);
    }
    for (const int i : worst(ang, deletion_count(ang.size(), delete_percent)))
      dang += mark_group(i, q::inaco(i), [](int m) { q::iacod(m) = -1; });
    if (dang > 0) {
      q::naco = compact(q::naco, [](int k) { return q::iacod(k) >= 1; }, copaco);
      aloaco(q::naco, 0);
    }
    for (const int i : worst(cco, deletion_count(cco.size(), delete_percent)))
      dcco += mark_group(i, q::incco(i), [](int m) { q::iccoa(1, m) = -1; });
    if (dcco > 0) q::ncco = compact(q::ncco, [](int k) { return q::iccoa(1, k) >= 1; }, copcco);
    for (const int i : worst(rdc, deletion_count(rdc.size(), delete_percent)))
      drdc += mark_group(i, q::inrdc(i), [](int m) { q::irdca(1, m) = -1; });
    if (drdc > 0) q::nrdc = compact(q::nrdc, [](int k) { return q::irdca(1, k) >= 1; }, coprdc);
    for (const int i : worst(csa, deletion_count(csa.size(), delete_percent))) {
      q::icsaa(1, i) = -1;
      ++dcsa;
    }
    if (dcsa > 0)
      q::ncsa = compact(q::ncsa, [](int k) { return q::icsaa(1, k) >= 1; }, csa_module::copcsa);
    for (const int i : worst(pcs, deletion_count(pcs.size(), delete_percent)))
      dpcs += mark_group(i, q::inpcs(i), [](int m) { q::ipcsa(m) = -1; });
    if (dpcs > 0) q::npcs = compact(q::npcs, [](int k) { return q::ipcsa(k) >= 1; }, coppcs);
    for (const int i : worst(ide, deletion_count(ide.size(), delete_percent))) {
      q::ided(1, i) = -1;
      ++dide;
    }
    if (dide > 0)
      q::nide = compact(q::nide, [](int k) { return q::ided(1, k) >= 1; }, [](int k, int j) {
        for (int x = 1; x <= 2; ++x) q::ided(x, j) = q::ided(x, k);
      });
    for (const int i : worst(syd, deletion_count(syd.size(), delete_percent))) {
      q::isyda(1, i) = -1;
      ++dsyd;
    }
    if (dsyd > 0)
      q::nsyd = compact(q::nsyd, [](int k) { return q::isyda(1, k) >= 1; }, [](int k, int j) {
        for (int x = 1; x <= 4; ++x) q::isyda(x, j) = q::isyda(x, k);
      });
    if (gyr.size() > 0)
      wrnmsg("Deletion of violated radius of gyration restraints is not implemented.");
    if (acs.size() > 0) wrnmsg("Deletion of violated accessibility restraints is not implemented.");
    if (fra.size() > 0) wrnmsg("Deletion of violated fragment restraints is not implemented.");
  }

  // Summary lines; a class whose restraints were all deleted still says so.
  const bool deleting = delete_percent > 0.0;
  auto summary = [&](int n, const char* noun, bool deletable, int deleted) {
    std::string t = plural(n, std::string("violated ") + noun);
    t += deletable && deleting ? ", " + intp(deleted) + " deleted." : std::string(".");
    putlin(2, t);
  };
  if (q::ndco >= 1 || ddist > 0) summary(dist.size(), "distance restraint", true, ddist);
  if (q::nlol < q::nvdw) summary(vdw.size(), "van der Waals restraint", false, 0);
  if (nt_before >= 1) summary(ang.size(), "angle restraint", true, dang);
  if (q::ncco >= 1 || dcco > 0) summary(cco.size(), "coupling constant restraint", true, dcco);
  if (q::nrdc >= 1 || drdc > 0) summary(rdc.size(), "residual dipolar coupling restraint", true, drdc);
  if (q::npcs >= 1 || dpcs > 0) summary(pcs.size(), "pseudocontact shift restraint", true, dpcs);
  if (q::nide >= 1 || dide > 0) summary(ide.size(), "angle identity restraint", true, dide);
  if (q::nsyd >= 1 || dsyd > 0) summary(syd.size(), "distance symmetry restraint", true, dsyd);
  if (q::ngyr >= 1) summary(gyr.size(), "radius of gyration restraint", false, 0);
  if (q::nacs >= 1) summary(acs.size(), "accessibility restraint", false, 0);
  // The CSA line never tells how many were deleted.
  if (q::ncsa >= 1) summary(csa.size(), "chemical shift anisotropy restraint", false, 0);
  if (q::nfra >= 1) summary(fra.size(), "fragment restraint", false, 0);
  putlin(2, " ");
  // The active pair list still indexes the distance restraints as they
  // were before the deletion.
  if (ddist > 0) setlev();
}

}  // namespace quarn
