#include "enoe/bind_site.h"

#include <cmath>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "data/structure_store.h"
#include "interpreter/messages.h"
#include "calc/descriptors.h"
#include "data/pointers.h"
#include "restraints/distance_ambiguous.h"

namespace quarn::bind_site {

namespace q = quarndata;

namespace {

constexpr double kSixth = 0.16666666666666666;

// r^-6 of a bound; a bound that is not a finite positive distance (a
// further atom pair of an ambiguous restraint) adds nothing.
double term(double bound) { return bound > 0.0 && std::isfinite(bound) ? 1.0 / std::pow(bound, 6) : 0.0; }

// Groups the restraint list: sum(i) the r^-6 sum of the group on its head
// (0 elsewhere), head(i) whether entry i opens a group; the bounds after
// each head become 0 and the pointers are rebuilt.
void group(Array<double>& sum, Array<bool>& head) {
  const int n = q::ndco;
  sum.allocate(1, std::max(n, 1));
  sum.fill(0.0);
  head.allocate(1, std::max(n, 1));
  head.fill(false);
  int h = 0;
  for (int i = 1; i <= n; ++i) {
    if (i > 1 && q::idcoa(2, i) == q::idcoa(2, i - 1)) {
      sum(h) += term(q::dco(i));
      q::dco(i) = 0.0;
    } else {
      h = i;
      head(i) = true;
      sum(i) = term(q::dco(i));
    }
  }
  if (n > 0) dcopoi();
}

// The restraint list to n entries and its pointers.
void finish(int n) {
  q::ndco = n;
  alodco(n, 0);
  if (n > 0) dcopoi();
}

}  // namespace

void b_site(double maxdist, int type) {
  const int na = q::na;
  Array<bool> partner(1, std::max(na, 1));
  partner.fill(false);
  int k = 0;
  for (int s = 1; s <= q::nsstr; ++s) {
    const int str = q::isstr(s);
    // An atom without coordinates in the structure has no distance there.
    const auto placed = [&](int a) { return q::atom_defined(static_cast<long>(na) * str + a); };
    for (int g = 1; g <= na; ++g) {
      if (!q::asel(g) || (type == 1 && q::iael(g) != 1) || !placed(g)) continue;
      for (int h = 1; h <= na; ++h) {
        if (q::asel(h) || h == g || (type == 1 && q::iael(h) != 1) || !placed(h)) continue;
        const double d = cdist(g, h, str);
        if (d > maxdist) continue;
        ++k;
        partner(h) = true;
        alodco(k, k);
        inidco(k);
        int a = g, b = h;
        sorta(a, b);
        q::idcoa(1, k) = a;
        q::idcoa(2, k) = b;
        q::dco(k) = d;
      }
    }
  }
  finish(k);
  int n = 0;
  for (int a = 1; a <= na; ++a) {
    q::asel(a) = partner(a);
    if (partner(a)) ++n;
  }
  q::nsel = n;
  putlin(2, "number of partners: " + intp(n));
  putlin(2, "number of distance restraints: " + intp(k));
}

void ambigupl() {
  for (int i = 2; i <= q::ndco; ++i)
    if (q::idcoa(2, i) == q::idcoa(2, i - 1)) q::dco(i) = 0.0;
  if (q::ndco > 0) dcopoi();
}

void uplambigcont() {
  Array<double> sum;
  Array<bool> head;
  group(sum, head);
  for (int i = 1; i <= q::ndco; ++i) {
    q::weidco(i) = 1.0;
    if (sum(i) != 0.0) q::dco(i) = std::pow(sum(i), -kSixth);
  }
}

void uplcont(double vlim) {
  if (nstored() < 1) {
    errmsg("No structures.");
    return;
  }
  Array<bool> all(1, std::max(q::ndco, 1));
  all.fill(true);
  dcoamb(all, 1.0e10, 0.0);
  if (haverr()) return;
  // An entry with an atom that structure 1 does not place has no distance
  // there (it would be that of the far placeholder point) and keeps its
  // bound.
  const std::vector<bool> placed = q::placed_in_structure(1);
  const auto unplaced_atom = [&placed](int a) {
    return a >= 1 && a <= q::na && !placed[static_cast<std::size_t>(a)];
  };
  int n = 0, unplaced = 0;
  for (int i = 1; i <= q::ndco; ++i) {
    if (q::weidco(i) * 100.0 < vlim) continue;
    ++n;
    copdco(i, n);
    if (unplaced_atom(q::idcoa(1, n)) || unplaced_atom(q::idcoa(2, n))) {
      ++unplaced;
      continue;
    }
    q::dco(n) = cdist(q::idcoa(1, n), q::idcoa(2, n), 1);
  }
  finish(n);
  if (unplaced > 0)
    wrnmsg(plural(unplaced, "distance restraint") + " left unchanged: atoms without coordinates in structure 1.");
  putlin(2, "reduced upl set to within " + realf(vlim, 0, 2) + " percent of contribution to NOE");
}

void inpharmadfact() {
  Array<double> sum;
  Array<bool> head;
  group(sum, head);
  int n = 0;
  for (int i = 1; i <= q::ndco; ++i) {
    if (!head(i)) continue;
    ++n;
    copdco(i, n);
    sum(n) = sum(i);
  }
  finish(n);
  for (int j = 1; j <= q::npeaks; ++j) {
    double v = 1.0;
    for (int k = 1; k <= n; ++k) {
      if (q::ipa(1, j) == q::idcoa(2, k)) v *= sum(k);
      if (q::ipa(2, j) == q::idcoa(2, k)) v *= sum(k);
    }
    q::vol(j) = v;
  }
}

void inpharma() {
  Array<double> sum;
  Array<bool> head;
  group(sum, head);
  struct Entry {
    int a, b;
    double bound;
  };
  std::vector<Entry> out;
  int skipped = 0;
  for (int l = 1; l <= q::npeaks; ++l) {
    const int p = q::ipa(1, l), r = q::ipa(2, l);
    if (p < 1 || r < 1) continue;
    const double v = q::vol(l);
    bool taken = false, keep = false;
    for (int m = 1; m <= q::ndco; ++m) {
      if (q::idcoa(2, m) != p) continue;
      if (head(m)) keep = sum(m) > 0.0 && std::isfinite(sum(m));
      if (!keep || !(v > 0.0) || !std::isfinite(v)) continue;
      taken = true;
      out.push_back({q::idcoa(1, m), r, head(m) ? std::pow(v / sum(m), -kSixth) : 0.0});
    }
    bool restrained = false;
    for (int m = 1; m <= q::ndco && !restrained; ++m) restrained = q::idcoa(2, m) == p;
    if (restrained && !taken) ++skipped;
  }
  const int n = static_cast<int>(out.size());
  q::ndco = n;
  alodco(n, 0);
  for (int i = 1; i <= n; ++i) {
    inidco(i);
    q::idcoa(1, i) = out[i - 1].a;
    q::idcoa(2, i) = out[i - 1].b;
    q::dco(i) = out[i - 1].bound;
    q::weidco(i) = 1.0;
  }
  if (n > 0) dcopoi();
  if (skipped > 0) wrnmsg(plural(skipped, "peak") + " without a positive volume or restraint sum left out.");
}

}  // namespace quarn::bind_site
