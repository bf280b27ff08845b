#include "calc/descriptors.h"

#include <algorithm>
#include <utility>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "support/text_utils.h"

namespace quarn {

namespace qd = quarndata;

std::string rdescr(int r) {
  std::string d = pad(qd::rnam(r).str(), 8);
  const std::string& num = qd::rnum(r).str();
  const std::size_t n = num.size();
  if (n >= 8) {
    d = num.substr(n - 8);
  } else if (n > 0) {
    d.replace(8 - n, n, num);
  }
  return d;
}

std::string rdesc(int r) { return rdescr(r); }

std::string adescr(int a) { return pad(qd::anam(a).str(), 5) + " " + rdescr(qd::iar(a)); }

std::string ddescr(int d) { return pad(qd::dnam(d).str(), 5) + " " + rdescr(qd::idr(d)); }

std::string addesc(int i, int k) { return k == 1 ? adescr(i) : ddescr(i); }

std::string adesc(int a) {
  std::string s = adescr(a);
  squeze(s, 1);
  return s;
}

std::string ddesc(int d) {
  std::string s = ddescr(d);
  squeze(s, 1);
  return s;
}

void pseutr(int a, std::string& name, std::size_t len) {
  name = pad(qd::anam(a).str(), len);
  std::size_t l = lenstr(name);
  const int mode = qd::ipseud;
  if (mode == 4 && l >= 1) {
    const int p = qd::iap(a);
    if (p > 0) name[l - 1] = p > a ? 'x' : 'y';
  }
  if (qd::iael(a) != 0 || mode < 2) return;
  if (name.size() >= 2 && name[0] == 'Q' && name[1] == 'Q') {
    name = pad("H" + sub(name, 3, 5), len);
    if (l > 0) --l;
  } else if (!name.empty() && name[0] == 'Q') {
    name[0] = 'H';
  }
  if (l + 1 <= len) {
    if (mode == 3) name[l] = '*';
    if (mode == 4) name[l] = '%';
  }
}

namespace {

std::string name_of(int a) { return std::string(trimr(qd::anam(a).str())); }

// The part of the names of a stereo pair that they share, without a prime
// at its end (HB for HB2 and HB3, H5 for H5' and H5'', HD2 for HD21 and
// HD22, QD for QD1 and QD2).
std::string pair_stem(int a, int b) {
  const std::string x = name_of(a), y = name_of(b);
  std::size_t n = 0;
  while (n < x.size() && n < y.size() && x[n] == y[n]) ++n;
  while (n > 1 && x[n - 1] == '\'') --n;
  return x.substr(0, n);
}

// A pseudo atom's name with H for its Q or QQ.
std::string h_form(const std::string& name) {
  if (name.rfind("QQ", 0) == 0) return "H" + name.substr(2);
  if (!name.empty() && name[0] == 'Q') return "H" + name.substr(1);
  return name;
}

// True when the NEF pattern (text, then "%" for digits or "*" for any
// text) matches the name.
bool nef_match(const std::string& pattern, const std::string& name) {
  const std::string stem = pattern.substr(0, pattern.size() - 1);
  if (name.compare(0, stem.size(), stem) != 0 || name.size() < stem.size()) return false;
  if (pattern.back() == '*') return true;
  const std::string rest = name.substr(stem.size());
  return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name of all the atoms of pseudo atom p: the text they share and "%"
// or "*", when that names exactly them among the residue's atoms; else the
// names of what p stands for directly, joined by "|".
std::string group_name(int p) {
  const int n = qd::nqa1(p) > 0 ? qd::nqa1(p) : qd::nqa(p);
  if (n < 1) return h_form(name_of(p)) + "%";
  std::string stem = name_of(qd::iqa(1, p));
  bool digits = true;
  for (int k = 1; k <= n; ++k) {
    const std::string m = name_of(qd::iqa(k, p));
    std::size_t c = 0;
    while (c < stem.size() && c < m.size() && stem[c] == m[c]) ++c;
    stem.resize(c);
  }
  for (int k = 1; k <= n; ++k) {
    const std::string rest = name_of(qd::iqa(k, p)).substr(stem.size());
    digits = digits && !rest.empty() &&
             std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  const std::string pattern = stem + (digits ? "%" : "*");
  if (!stem.empty()) {
    const int r = qd::iar(p);
    int matched = 0;
    bool only = true;
    for (int b = qd::ifira(r); b < qd::ifira(r + 1); ++b) {
      if (qd::iael(b) == 0 || !nef_match(pattern, name_of(b))) continue;
      bool member = false;
      for (int k = 1; k <= n && !member; ++k) member = qd::iqa(k, p) == b;
      if (member) ++matched;
      else only = false;
    }
    if (only && matched == n) return pattern;
  }
  std::string parts;
  const int r = qd::iar(p);
  for (int b = qd::ifira(r); b < qd::ifira(r + 1); ++b) {
    if (b != p && qd::iaq(b) == p) parts += (parts.empty() ? "" : "|") + nefnam(b);
  }
  return parts.empty() ? pattern : parts;
}

// The x name of the pair of a and b (its y name: y for x): the stem and
// x, as a pseudo atom's H-form with "%" after it.
std::string pair_x_name(int a, int b) {
  const std::string stem = pair_stem(a, b) + "x";
  return qd::iael(a) == 0 ? h_form(stem) + "%" : stem;
}

// True when a pair of the residue before the pair of lo and hi (lo < hi)
// has the same x name (the sugar H2'/H2'' and the amino H21/H22 of a
// guanine): the later pair keeps its numbers.
bool name_taken(int lo, int hi) {
  const std::string x = pair_x_name(lo, hi);
  const int r = qd::iar(lo);
  for (int b = qd::ifira(r); b < lo; ++b) {
    const int pb = std::abs(qd::iap(b));
    if (pb > b && pb != lo && pb != hi && pair_x_name(b, pb) == x) return true;
  }
  return false;
}

}  // namespace

std::string nefnam(int a, bool as_assigned) {
  const std::string lib = name_of(a);
  const int p = as_assigned ? qd::iap(a) : std::abs(qd::iap(a));
  // One of a pair not assigned stereospecifically: x for the first, y for
  // the second.
  auto xy = [](int self, int partner) {
    const int lo = std::min(self, partner), hi = std::max(self, partner);
    if (name_taken(lo, hi)) return std::string();
    std::string x = pair_x_name(lo, hi);
    if (self == hi) x[x.find_last_of('x')] = 'y';
    return x;
  };
  if (p > 0) {
    const std::string n = xy(a, p);
    if (!n.empty()) return n;
  }
  if (qd::iael(a) == 0) return group_name(a);
  if (p != 0) return lib;
  // A proton of a methyl group of a pair (HG11 of valine): the group's
  // number in its name.
  const int g = qd::iaq(a);
  const int gp = g > 0 ? (as_assigned ? qd::iap(g) : std::abs(qd::iap(g))) : 0;
  if (g > 0 && gp > 0 && qd::iapg(a) != 0) {
    const std::string stem = h_form(pair_stem(g, gp));
    if (lib.size() > stem.size() + 1 && lib.compare(0, stem.size(), stem) == 0)
      return stem + (g < gp ? "x" : "y") + lib.substr(stem.size() + 1);
  }
  // The carbon of a methyl group of a pair (CG1 of valine).
  const int r = qd::iar(a);
  for (int m = qd::ifira(r); m < qd::ifira(r + 1); ++m) {
    const int mp = as_assigned ? qd::iap(m) : std::abs(qd::iap(m));
    if (qd::iael(m) == 0 && qd::numpro(m) == 3 && qd::iah(m) == a && mp > 0) {
      const int other = qd::iah(mp);
      if (other > 0 && other != a) return pair_stem(a, other) + (a < other ? "x" : "y");
    }
  }
  return lib;
}

void sorta(int& i, int& j) {
  const int ui = qd::iaunit(i);
  const int uj = qd::iaunit(j);
  if (ui > uj || (ui == uj && i > j)) std::swap(i, j);
}

}  // namespace quarn
