// Selection of peak entries, distance restraints, scalar couplings and RDCs.
#include "molecule/item_selection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/atom_selection.h"
#include "calc/links.h"
#include "molecule/resnum.h"
#include "data/selectdata.h"
#include "support/conversion.h"
#include "support/fixed_text.h"
#include "interpreter/ranges.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// A range option that was not given restricts nothing: its default bounds
// would otherwise leave out items beyond them (a peak numbered 12345678, a
// volume above 1.0E20 or one that is not a number), which "**" must take.
struct Range {
  int lo = 0, hi = 0;
  bool given = true;
  bool in(long v) const { return !given || (lo <= v && v <= hi); }
};
struct RRange {
  double lo = 0.0, hi = 0.0;
  bool given = true;
  bool in(double v) const { return !given || (lo <= v && v <= hi); }
};

Range irange_of(std::string_view name) {
  Range r;
  irange(name, r.lo, r.hi);
  r.given = havpar(name);
  return r;
}
RRange rrange_of(std::string_view name) {
  RRange r;
  rrange(name, r.lo, r.hi);
  r.given = havpar(name);
  return r;
}

int item_count(int kind) {
  switch (kind) {
    case 3: return qd::npeaks;
    case 4: return qd::ndco;
    case 5: return qd::ncco;
    default: return qd::nrdc;
  }
}

// Atom a of item i (k = 1, 2); 0 when unassigned or outside the molecule.
int item_atom(int kind, int k, int i) {
  int a = 0;
  switch (kind) {
    case 3: a = qd::ipa(k, i); break;
    case 4: a = qd::idcoa(k, i); break;
    case 5: a = qd::iccoa(k, i); break;
    default: a = qd::irdca(k, i); break;
  }
  return a >= 1 && a <= qd::na ? a : 0;
}

int group_pointer(int kind, int i) {
  switch (kind) {
    case 3: return qd::inpk(i);
    case 4: return qd::indco(i);
    case 5: return qd::incco(i);
    default: return qd::inrdc(i);
  }
}

double limit_value(int kind, int i) {
  switch (kind) {
    case 3: return qd::pupl(i);
    case 4: return std::abs(qd::dco(i));
    case 5: return qd::cco(i);
    default: return qd::rdc(i);
  }
}

bool distance_varies(int a, int b) { return links_vardis ? links_vardis(a, b) : tree_vardis(a, b); }

// Peak entries of valid lists ordered by their first position, so that the
// overlap test of an entry looks only at the entries whose first position
// can lie within the distance; an entry without a first position (NaN)
// overlaps nothing and is left out.
struct OverlapIndex {
  std::vector<std::pair<double, int>> first;  // (ppm(1, j), j)
  bool built = false;

  void build() {
    built = true;
    for (int j = 1; j <= qd::npeaks; ++j) {
      const int lj = qd::ipkl(j);
      if (lj < 1 || lj > qd::npkl || std::isnan(qd::ppm(1, j))) continue;
      first.emplace_back(qd::ppm(1, j), j);
    }
    std::sort(first.begin(), first.end());
  }
};

// The full test of entry j against entry i (same dimensions and kinds,
// the sum of the squared position differences in units of the tolerances
// at most v).
bool overlap_pair(int i, int j, int li, int n, double v) {
  if (j == i) return false;
  const int lj = qd::ipkl(j);
  if (lj < 1 || lj > qd::npkl || qd::ndim(lj) != qd::ndim(li)) return false;
  for (int d = 1; d <= n; ++d)
    if (qd::ipel(d, lj) != qd::ipel(d, li)) return false;
  double sum = 0.0;
  for (int d = 1; d <= n; ++d) {
    const double t = std::max(qd::tolppm(d), qd::tolpkl(d, li));
    const double x = (qd::ppm(d, i) - qd::ppm(d, j)) / t;
    sum += x * x;
  }
  return sum <= v;
}

// True when peak entry i overlaps some other entry within v (sum of the
// squared position differences in units of the tolerances).
bool overlaps(int i, double v, OverlapIndex& index) {
  const int li = qd::ipkl(i);
  if (li < 1 || li > qd::npkl) return false;
  const int n = std::min(qd::ndim(li), 8);
  const double t1 = n >= 1 ? std::max(qd::tolppm(1), qd::tolpkl(1, li)) : 0.0;
  const double p = qd::ppm(1, i);
  if (n < 1 || !(t1 > 0.0) || !std::isfinite(t1) || !std::isfinite(p) || !(v >= 0.0) ||
      !std::isfinite(v)) {
    for (int j = 1; j <= qd::npeaks; ++j)
      if (overlap_pair(i, j, li, n, v)) return true;
    return false;
  }
  if (!index.built) index.build();
  // The first dimension alone gives (dp / t1)^2 <= v; the window is kept a
  // little wider so that rounding loses no entry, and every entry in it
  // takes the full test.
  const double w = std::sqrt(v) * t1 * (1.0 + 1.0e-6);
  auto k = std::lower_bound(index.first.begin(), index.first.end(), std::make_pair(p - w, 0));
  for (; k != index.first.end() && k->first <= p + w; ++k)
    if (overlap_pair(i, k->second, li, n, v)) return true;
  return false;
}

}  // namespace

void seltwo(Array<Str<1000>>& words, int& nwords, Array<bool>& flags, int kind) {
  if (kind < 3 || kind > 6) fatmsg("Illegal selection mode.");
  const int count = item_count(kind);
  auto set_all = [&](bool v) {
    for (int i = 1; i <= count; ++i) flags(i) = v;
  };

  // Stage 1: everything.
  params(words, nwords, "** all");
  if (haverr()) return;
  if (option("all") || nwords == 0) {
    params(words, nwords, " ");
    if (!haverr()) set_all(true);
    return;
  }
  if (nwords == 1 && words(1) == "*") {
    set_all(true);
    return;
  }

  // Stage 2: options common to all kinds.
  const std::string definition2 =
      "** levels=@ii=0..10000000 extlevels=@ii=0..10000000 index=@ii=" +
      std::string(trim(intstr(std::min(count, 1)))) + ".." + std::string(trim(intstr(count))) +
      " limit=@rr=-1.0E20..1.0E20 fraction=@r=1.0 ambiguity=@ii=0..10000000 "
      "assignment=@ii=1..10000000 multiple=individual|ifany|ifall|no=individual "
      "variable fixed ordered intrachain interchain assdiag";
  params(words, nwords, definition2);
  if (haverr()) return;
  const bool have_levels = havpar("levels"), have_extlevels = havpar("extlevels");
  const Range levels = irange_of("levels"), extlevels = irange_of("extlevels");
  Range index = irange_of("index");
  index.lo = std::max(index.lo, 1);
  index.hi = std::min(index.hi, count);
  const RRange limit = rrange_of("limit");
  const double fraction = havpar("fraction") ? rparam("fraction") : 2.0;
  const Range ambiguity = irange_of("ambiguity"), assignment = irange_of("assignment");
  const int multiple = iparam("multiple");
  const bool variable = option("variable"), fixed = option("fixed"), ordered = option("ordered"),
             intrachain = option("intrachain"), interchain = option("interchain"),
             assdiag = option("assdiag");

  // Stage 3: options of peaks and distance restraints.
  RRange volume, quality, diagonal;
  Range colors, numbers;
  Array<RRange> ppmr(1, 8);
  double overlap = 1.0e20;
  Array<bool> lists(1, std::max(qd::npkl, 1));
  bool upl = true, lol = true;
  std::string comment;
  bool have_comment = false;
  if (kind == 3) {
    std::string definition3 = "* volume=@rr=-1.0E20..1.0E20 colors=@ii=-999999..999999 ";
    for (int d = 1; d <= 8; ++d)
      definition3 += "ppm" + std::string(trim(intstr(d))) + "=@rr=-1.0E20..1.0E20 ";
    definition3 +=
        "numbers=@ii=-9999999..9999999 index=@ii=-1..9999999 diagonal=@rr=0.0..1.0E20 "
        "quality=@rr=-1.0E20..1.0E20 overlap=@r=1.0E10 list=*= ";
    params(words, nwords, definition3);
    if (haverr()) return;
    volume = rrange_of("volume");
    colors = irange_of("colors");
    quality = rrange_of("quality");
    for (int d = 1; d <= 8; ++d) ppmr(d) = rrange_of("ppm" + std::string(trim(intstr(d))));
    numbers = irange_of("numbers");
    diagonal = rrange_of("diagonal");
    const double o = rparam("overlap");
    overlap = o < 0.0 ? -(o * o) : o * o;
    const std::string list = getpar("list");
    if (lenstr(list) == 0) {
      for (int k = 1; k <= qd::npkl; ++k) lists(k) = true;
    } else {
      int lo = 1, hi = qd::npkl;
      bool err = false;
      rangei(list, lo, hi, err);
      int nlists = 0;
      for (int k = 1; k <= qd::npkl; ++k) {
        lists(k) = err ? match(qd::pklnam(k).str(), trimr(list)) : (lo <= k && k <= hi);
        if (lists(k)) ++nlists;
      }
      // A text that is neither a list range nor the name of a list (such as
      // "1,3") selected no peak without a word: say why the result is empty.
      if (nlists == 0)
        wrnmsg("No peak list matches " + strq(trimr(list)) + " (" + plural(qd::npkl, "peak list") +
               "; a number, a range lo..hi or a name pattern).");
    }
  } else if (kind == 4) {
    params(words, nwords,
           "* quality=@rr=-1.0E20..1.0E20 numbers=@ii=-999999..999999 index=@ii=1..999999 "
           "comment=*= upl lol");
    if (haverr()) return;
    quality = rrange_of("quality");
    numbers = irange_of("numbers");
    have_comment = havpar("comment");
    comment = getpar("comment");
    upl = option("upl");
    lol = option("lol");
    if (!upl && !lol) upl = lol = true;
  }

  // Atom texts.
  Array<bool> base(1, std::max(count, 1));
  for (int i = 1; i <= count; ++i) base(i) = true;
  Array<bool> atoms1(0, qd::na), atoms2(0, qd::na);
  std::string text(trim(join(words, nwords)));
  if (text.empty()) text = "*,*";
  if (text.find(',') != std::string::npos || text[0] == '@') {
    if (text.front() == ',') text.insert(0, "*");
    if (text.back() == ',') text += "*";
    const std::size_t comma = text.find(',');
    const std::string first = comma == std::string::npos ? std::string() : text.substr(0, comma);
    const std::string second = comma == std::string::npos ? text : text.substr(comma + 1);
    Array<bool> work(1, std::max(qd::na, 1));
    for (int k = 1; k <= 2; ++k) {
      const std::string atomtext(trim(k == 1 ? first : second));
      Array<bool>& af = k == 1 ? atoms1 : atoms2;
      bool err = false;
      select(atomtext, work, 1, err);
      if (err) {
        errmsg("Illegal atom selection " + strq(text) + ".");
        return;
      }
      af(0) = atomtext == "**";
      for (int a = 1; a <= qd::na; ++a) af(a) = work(a);
    }
  } else {
    // "*" with options is every entry, as "*" alone is: no selection can
    // be saved under that name.
    if (text != "**" && text != "*") {
      bool notfound = true;
      if (text.size() <= selectdata::name_length) recsel(text, base, kind, notfound);
      if (notfound)
        for (int i = 1; i <= count; ++i) base(i) = false;
    }
    for (int a = 0; a <= qd::na; ++a) atoms1(a) = atoms2(a) = true;
  }

  // Residue numbers for extlevels.
  Array<int> resnumber;
  if (have_extlevels && qd::nr >= 1) {
    Array<Str<5>> chains(1, qd::nr), insertions(1, qd::nr);
    resnumber.allocate(1, qd::nr);
    bool anychain = false;
    msplit(chains, resnumber, insertions, anychain);
  }

  OverlapIndex overlap_index;
  for (int i = 1; i <= count; ++i) {
    flags(i) = false;
    if (!base(i)) continue;
    const int a1 = item_atom(kind, 1, i), a2 = item_atom(kind, 2, i);
    const bool both = a1 >= 1 && a2 >= 1;
    const int L = group_pointer(kind, i);
    const int first = L < 0 ? i + L : i;
    int N = L >= 1 ? L : group_pointer(kind, first);
    if (!both) N = 0;
    const int P = L >= 1 ? 1 : 1 - L;
    if (kind == 3) {
      const int l = qd::ipkl(i);
      if (l < 1 || l > qd::npkl || !lists(l)) continue;
    }
    if (kind == 4 && !((upl && qd::dco(first) > 0.0) || (lol && qd::dco(first) < 0.0))) continue;
    if (!((atoms1(a1) && atoms2(a2)) || (!ordered && atoms1(a2) && atoms2(a1)))) continue;
    if (assdiag && !(both && a1 == a2)) continue;
    if (have_levels &&
        !(both && levels.in(std::abs(qd::irlev(qd::iar(a1)) - qd::irlev(qd::iar(a2))))))
      continue;
    if (have_extlevels &&
        !(both && extlevels.in(std::abs(resnumber(qd::iar(a1)) - resnumber(qd::iar(a2))))))
      continue;
    if (!ambiguity.in(N) || !assignment.in(P)) continue;
    if (intrachain || interchain) {
      if (!both) continue;
      const bool same = qd::ichain(qd::iar(a1)) == qd::ichain(qd::iar(a2));
      if ((intrachain && !same) || (interchain && same)) continue;
    }
    if (variable || fixed) {
      if (!both) continue;
      const bool d = distance_varies(a1, a2);
      if ((variable && !d) || (fixed && d)) continue;
    }
    if (!index.in(i)) continue;
    if (kind == 3) {
      if (!quality.in(qd::qf(i))) continue;
      if (!diagonal.in(std::abs(qd::ppm(1, i) - qd::ppm(2, i)))) continue;
      const int n = std::min(qd::ndim(qd::ipkl(i)), 8);
      bool inside = true;
      for (int d = 1; d <= n && inside; ++d) inside = ppmr(d).in(qd::ppm(d, i));
      if (!inside) continue;
      if (!volume.in(qd::vol(i)) || !numbers.in(qd::npk(i)) || !colors.in(qd::icolor(i))) continue;
      if (overlap < 1.0e10 && !(overlap >= 0.0 && overlaps(i, overlap, overlap_index))) continue;
    } else if (kind == 4) {
      if (!quality.in(qd::qfdco(i)) || !numbers.in(qd::idcpk(i))) continue;
    }
    if (!limit.in(limit_value(kind, i))) continue;
    if (kind == 4 && have_comment && !match(std::string(qd::dcocmt(i)), trimr(comment))) continue;
    flags(i) = true;
  }

  random_subset(flags, count, fraction);

  if (multiple >= 2 && multiple <= 4) {
    for (int i = 1; i <= count; ++i) {
      const int n = (kind == 3 || kind == 4) ? group_pointer(kind, i) : 1;
      if (n <= 0) continue;
      const int last = std::min(i + n - 1, count);
      bool any = false, all = true;
      for (int k = i; k <= last; ++k) {
        any = any || flags(k);
        all = all && flags(k);
      }
      const bool v = multiple == 2 ? any : multiple == 3 ? all : (n == 1 && flags(i));
      for (int k = i; k <= last; ++k) flags(k) = v;
    }
  }
}

}  // namespace quarn
