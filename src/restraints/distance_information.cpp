#include "restraints/distance_information.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "calc/geometry.h"
#include "calc/tree.h"
#include "calc/vdw_atoms.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/results.h"
#include "interpreter/whole_file.h"
#include "calc/descriptors.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"
#include "restraints/covalent_bounds.h"
#include "restraints/distance_ambiguous.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

void fredom(int i, int j, std::vector<bool>& flags) {
  const int nf = q::ndfree;
  flags.assign(static_cast<std::size_t>(nf) + 1, false);
  const int ua = q::iaunit(i), ub = q::iaunit(j);
  if (ua == ub || nf < 1) return;
  const int hi = std::max(ua, ub), lo = std::max(std::min(ua, ub), 1);
  std::vector<int> w(static_cast<std::size_t>(nf) + 2, 0);  // slot 0: the base body
  if (hi >= 1) w[static_cast<std::size_t>(hi)] = 1;
  w[static_cast<std::size_t>(lo)] = -1;
  const int base = q::idr(lo);
  for (int k = hi; k >= 1 && q::idr(k) >= base; --k) {
    const int parent = std::max(q::iprev(k), 0);
    w[static_cast<std::size_t>(parent)] += w[static_cast<std::size_t>(k)];
  }
  for (int k = 1; k <= nf; ++k) flags[static_cast<std::size_t>(k)] = w[static_cast<std::size_t>(k)] != 0;
}

namespace {

int count_flags(const std::vector<bool>& flags) {
  return static_cast<int>(std::count(flags.begin(), flags.end(), true));
}

}  // namespace

double dofdis(int i, int j, double rg) {
  double lo = 0.0, hi = 0.0;
  drange(i, j, lo, hi);
  if (hi <= 999.0) return hi;
  std::vector<bool> flags;
  fredom(i, j, flags);
  const double d = 2.0 * rg + (2.0 * rg / 100.0) * 15.0;
  const double x = widen(static_cast<float>(count_flags(flags)) * -2.1f);
  return d * (1.0 - std::exp(x / d));
}

std::int64_t pair_index(int i, int j) {
  const std::int64_t lo = std::min(i, j), hi = std::max(i, j);
  return lo + hi * (hi - 1) / 2;
}

double dismax(int i, int j, int mode, std::vector<double>& cache, double rg) {
  const int lo = std::min(i, j), hi = std::max(i, j);
  double& slot = cache[static_cast<std::size_t>(pair_index(lo, hi) - 1)];
  if (slot >= 0.0) return slot;
  double v = slot;
  if (mode == 2) {
    for (int k = 1; k <= q::nsstr; ++k) v = std::max(v, cdist(lo, hi, q::isstr(k)));
  } else {
    v = dofdis(lo, hi, rg);
  }
  slot = v;
  return v;
}

void dmimax(int first, int last, int mode, double& dmin, double& dmax, double rg) {
  const std::vector<int> all = expanded_pairs(first, last);
  const int n = static_cast<int>(all.size() / 2);
  dmin = 0.0;
  for (int p = 0; p < n; ++p) dmin = std::max(dmin, vdwlim(all[2 * p], all[2 * p + 1]));
  if (mode == 2) {
    dmax = 0.0;
    for (int k = 1; k <= q::nsstr; ++k) dmax = std::max(dmax, dr6sum(all.data(), n, q::isstr(k), true));
    return;
  }
  double sum = 0.0;
  for (int p = 0; p < n; ++p) {
    double lo = 0.0, hi = 0.0;
    drange(all[2 * p], all[2 * p + 1], lo, hi);
    const double g = hi <= 999.0 ? hi : dofdis(all[2 * p], all[2 * p + 1], rg);
    sum += std::pow(g, -6.0);
  }
  dmax = std::pow(sum, widen(-1.0f / 6.0f));
}

namespace {

std::string number(double x) { return std::string(trim(fmt_f(x, 20, 2))); }

// Torsion flags of the entries as bit words, tested with AND.
struct EntryFlags {
  int words = 0;
  std::vector<std::uint64_t> bits;  // words per entry, entries 1..ndco
  std::vector<int> count;
  void build(const std::vector<int>& entries) {
    words = (q::ndfree + 64) / 64;
    bits.assign(static_cast<std::size_t>(q::ndco + 1) * static_cast<std::size_t>(words), 0);
    count.assign(static_cast<std::size_t>(q::ndco) + 1, 0);
    std::vector<bool> f;
    for (int e : entries) {
      const int a = q::idcoa(1, e), b = q::idcoa(2, e);
      fredom(std::min(a, b), std::max(a, b), f);
      std::uint64_t* w = row(e);
      for (int k = 1; k <= q::ndfree; ++k)
        if (f[static_cast<std::size_t>(k)]) w[k / 64] |= std::uint64_t{1} << (k % 64);
      count[static_cast<std::size_t>(e)] = count_flags(f);
    }
  }
  std::uint64_t* row(int e) { return bits.data() + static_cast<std::size_t>(e) * words; }
  int shared(int e, int f) {
    const std::uint64_t *a = row(e), *b = row(f);
    int n = 0;
    for (int i = 0; i < words; ++i) n += std::popcount(a[i] & b[i]);
    return n;
  }
};

std::string pair_text(int a, int b) { return adescr(a) + " - " + adescr(b); }

// The settings of one call of dcoinf.
struct Weighing {
  int method;
  double spread, offset, rg;
  int iterations, infoscale;
  int sepmax;  // sequence separation beyond which two pairs share no open-ended angle
  int level;   // information level of the messages
};

// The restraints that dcoinf weighs (equal assignments merged), the
// distance ranges of their entries and the probabilities of the selected
// ones.
struct Restraints {
  std::vector<int> first;       // first entry of each restraint
  std::vector<double> lowball;  // per restraint: the lower bound merged into its upper one (-1: none)
  std::vector<int> entries;     // the entries of the restraints in order
  std::vector<double> pe, dmin, dmax, bnd;  // per entry: normalisation for its pairs, its range and bound over it
  std::vector<char> selected;   // per restraint
  std::vector<double> dmn, dmx, prob;  // per selected restraint: its distance range and probability
  int nsel = 0;
  int size() const { return static_cast<int>(first.size()); }
};

// What the iterations of dcoinf carry from one to the next.
struct Iteration {
  EntryFlags flags;
  std::vector<double> cache;   // dismax of the atom pairs
  std::vector<double> resinf;  // per residue: the information of the restraints to it (last iteration)
  // Per restraint: weight, redundancy (last and first iteration), information.
  std::vector<double> fac, red, red1, info;
  std::vector<int> dof;        // per restraint: its torsion angles
  double total = 0.0;
};

std::size_t uc(int c) { return static_cast<std::size_t>(c); }

// Both atoms of entry e are atoms of the molecule.
bool valid(int e) {
  const int a = q::idcoa(1, e), b = q::idcoa(2, e);
  return a >= 1 && b >= 1 && a <= q::na && b <= q::na;
}

// The radius of gyration: the given one, or from the number of heavy atoms
// when it is negative.
double gyration_radius(double radius) {
  if (!(radius < 0.0)) return radius;
  int heavy = 0;
  for (int a = 1; a <= q::na; ++a)
    if (q::iael(a) > 1) ++heavy;
  return widen(1.308f * std::cbrt(static_cast<float>(heavy)));
}

// Sequence separation beyond which two pairs do not share open-ended angles.
int open_separation() {
  int sepmax = 0;
  std::vector<bool> f;
  for (int e = 1; e <= q::ndco; ++e) {
    if (!valid(e)) continue;
    const int a1 = std::min(q::idcoa(1, e), q::idcoa(2, e)), a2 = std::max(q::idcoa(1, e), q::idcoa(2, e));
    fredom(a1, a2, f);
    bool open = false;
    for (int k = 1; k <= q::ndfree && !open; ++k) open = f[static_cast<std::size_t>(k)] && q::lda(k) > q::na;
    if (!open) sepmax = std::max(sepmax, std::abs(q::iar(a1) - q::iar(a2)));
  }
  return sepmax;
}

// Restraint list and merging of equal assignments: of restraints with equal
// assignments the smallest upper and the largest lower bound stay, the
// lower one as lowball of the upper one when there are both.
void merge_restraints(bool nomerge, Restraints& rs) {
  std::vector<int>& first = rs.first;
  for (int e = 1; e <= q::ndco; ++e)
    if (q::indco(e) > 0) first.push_back(e);
  std::size_t nall = first.size();
  rs.lowball.assign(nall, -1.0);
  std::vector<double>& lowball = rs.lowball;
  if (nomerge) return;
  std::vector<char> active(nall, 1), done(nall, 0);
  for (std::size_t c = 0; c < nall; ++c) {
    if (done[c]) continue;
    double b = q::dco(first[c]);
    double u = 1.0e10, l = 0.0;
    long up = -1, lw = -1;
    if (b >= 0.0) {
      u = b;
      up = static_cast<long>(c);
    } else {
      l = -b;
      lw = static_cast<long>(c);
    }
    for (std::size_t k = c + 1; k < nall; ++k) {
      if (done[k] || !dcoeq(first[c], first[k])) continue;
      done[k] = 1;
      b = q::dco(first[k]);
      if (b >= 0.0) {
        if (b < u) {
          if (up >= 0) active[static_cast<std::size_t>(up)] = 0;
          u = b;
          up = static_cast<long>(k);
        } else {
          active[k] = 0;
        }
      } else if (-b > l) {
        if (lw >= 0) active[static_cast<std::size_t>(lw)] = 0;
        l = -b;
        lw = static_cast<long>(k);
      } else {
        active[k] = 0;
      }
    }
    if (up >= 0 && lw >= 0) {
      active[static_cast<std::size_t>(lw)] = 0;
      lowball[static_cast<std::size_t>(up)] = l;
    }
  }
  std::vector<int> kept;
  std::vector<double> keptlow;
  for (std::size_t c = 0; c < nall; ++c)
    if (active[c]) {
      kept.push_back(first[c]);
      keptlow.push_back(lowball[c]);
    }
  first.swap(kept);
  lowball.swap(keptlow);
}

// Per entry: normalisation for the number of pairs and distance ranges.
void entry_ranges(const Weighing& wg, Restraints& rs) {
  const std::size_t nd1 = static_cast<std::size_t>(q::ndco) + 1;
  rs.pe.assign(nd1, 1.0);
  rs.dmin.assign(nd1, 0.0);
  rs.dmax.assign(nd1, 0.0);
  rs.bnd.assign(nd1, 0.0);
  Array2<int> pairs;
  for (int c = 0; c < rs.size(); ++c) {
    const int e0 = rs.first[uc(c)];
    for (int e = e0; e < e0 + q::indco(e0); ++e) {
      const auto ue = static_cast<std::size_t>(e);
      rs.entries.push_back(e);
      int m = 0;
      if (valid(e)) expand(q::idcoa(1, e), q::idcoa(2, e), pairs, m);
      if (m > 0) rs.pe[ue] = widen(std::pow(static_cast<float>(m), -0.16666667f));
      dmimax(e, e, wg.method, rs.dmin[ue], rs.dmax[ue], wg.rg);
      rs.dmin[ue] /= rs.pe[ue];
      rs.dmax[ue] /= rs.pe[ue];
      rs.bnd[ue] = q::dco(e) / rs.pe[ue];
    }
  }
}

// Probabilities of the selected restraints: the fraction of their a-priori
// distance range that they allow.
void restraint_probabilities(const Array<bool>& sel, const Weighing& wg, Restraints& rs) {
  const int n = rs.size();
  rs.selected.assign(uc(n), 0);
  rs.dmn.assign(uc(n), 0.0);
  rs.dmx.assign(uc(n), 0.0);
  rs.prob.assign(uc(n), 1.0);
  for (int c = 0; c < n; ++c) {
    const int e0 = rs.first[uc(c)], last = e0 + q::indco(e0) - 1;
    bool all = true;
    for (int e = e0; e <= last; ++e) all = all && sel(e) && valid(e);
    if (!all) continue;
    rs.selected[uc(c)] = 1;
    ++rs.nsel;
    double& lo = rs.dmn[uc(c)];
    double& hi = rs.dmx[uc(c)];
    dmimax(e0, last, wg.method, lo, hi, wg.rg);
    hi = std::max(hi, wg.spread + lo);
    const double b = q::dco(e0);
    double x = 0.0, l = 0.0;
    if (b > 0.0) {
      x = b;
      l = std::max(rs.lowball[uc(c)], lo);
    } else {
      l = -b;
      x = hi;
    }
    if (wg.spread > x - l) x = l + wg.spread;
    rs.prob[uc(c)] = std::min(1.0, (x * x * x - l * l * l) / (hi * hi * hi - lo * lo * lo));
  }
}

// The redundancy of restraint c in iteration it: 1 and, with weights, the
// other restraints whose entries share torsion angles with its own (or lie
// beyond the open-ended separation) and imply it; g receives the number of
// torsion angles of its last entry.
double redundancy(const Restraints& rs, const Weighing& wg, Iteration& st, int c, int it, int& g) {
  const auto ue = [](int e) { return static_cast<std::size_t>(e); };
  const int n = rs.size();
  const int v = wg.level;
  const double p3 = widen(1.0f / 3.0f);
  const double twon = widen(2.0f * static_cast<float>(n));
  const int e0 = rs.first[uc(c)];
  const double b0 = rs.bnd[ue(e0)];
  const bool lower = b0 <= 0.0;
  double r = 1.0;
  for (int e = e0; e < e0 + q::indco(e0); ++e) {
    const int a1 = std::min(q::idcoa(1, e), q::idcoa(2, e));
    const int a2 = std::max(q::idcoa(1, e), q::idcoa(2, e));
    const int r1 = q::iar(a1), r2 = q::iar(a2);
    g = st.flags.count[ue(e)];
    double u = 0.0, l = 0.0;
    if (!lower) {
      u = b0;
      l = std::max(rs.lowball[uc(c)] / rs.pe[ue(e)], rs.dmin[ue(e)]);
    } else {
      l = -b0;
      u = rs.dmax[ue(e)];
    }
    const double up = std::max(u, wg.spread + l);
    const double vol = up * up * up - l * l * l;
    if (v >= 5) putlin(5, " ");
    if (g < 1) continue;
    for (int k = 0; k < n; ++k) {
      if (k == c) continue;
      const int o = rs.first[uc(k)];
      const double bo = rs.bnd[ue(o)];
      if ((bo <= 0.0) != lower && std::max(rs.lowball[uc(c)], rs.lowball[uc(k)]) < 0.0) continue;
      for (int fe = o; fe < o + q::indco(o); ++fe) {
        if (!valid(fe)) continue;
        const int o1 = std::min(q::idcoa(1, fe), q::idcoa(2, fe));
        const int o2 = std::max(q::idcoa(1, fe), q::idcoa(2, fe));
        const int s1 = q::iar(o1), s2 = q::iar(o2);
        if (!((s1 >= r1 && s1 <= r2) || (s2 >= r1 && s2 <= r2) || (s1 < r1 && s2 > r2))) continue;
        const int m = std::min(s2 - s1, r2 - r1);
        const int sepmax = wg.sepmax;
        const bool direct = m > sepmax && ((r1 < s1 && r2 > s1 + sepmax) || (s1 < r1 && s2 > r1 + sepmax));
        if (!direct && st.flags.shared(e, fe) == 0) continue;
        const int method = wg.method;
        const double rg = wg.rg;
        const double d11 = dismax(a1, o1, method, st.cache, rg), d12 = dismax(a1, o2, method, st.cache, rg);
        const double d21 = dismax(a2, o1, method, st.cache, rg), d22 = dismax(a2, o2, method, st.cache, rg);
        const double cpl = std::max(std::min(d11 + d22, d12 + d21) - wg.offset, 0.0);
        double kk = 0.0;
        if (!lower) {
          double lo = 0.0, uo = 0.0;
          if (bo > 0.0) {
            lo = std::max(rs.lowball[uc(k)] / rs.pe[ue(fe)], rs.dmin[ue(fe)]);
            uo = bo;
          } else {
            lo = -bo;
            uo = rs.dmax[ue(fe)];
          }
          const double lw = std::max(lo - cpl, 0.0);
          const double hg = std::max(cpl + uo, wg.spread + lw);
          kk = vol / (hg * hg * hg - lw * lw * lw);
        } else {
          const double lo = bo < 0.0 ? -bo : rs.lowball[uc(k)] / rs.pe[ue(fe)];
          kk = std::pow(std::max(lo - cpl, 0.0) / -b0, p3);
        }
        if (wg.iterations > 2) {
          kk = st.fac[uc(c)] > 0.0 ? kk * st.fac[uc(k)] / st.fac[uc(c)] : 1.0;
        } else if (wg.iterations == 2 && it == 2) {
          kk *= 1.0 - st.red1[uc(k)] / twon;
        }
        r += std::min(kk, 1.0) / q::indco(o);
        if (v >= 5) {
          const int h = st.flags.shared(e, fe), gk = st.flags.count[ue(fe)];
          putlin(5, "    " + strp(pair_text(o1, o2)) + realf(q::dco(o), 7, 2) + realf(cpl, 7, 2) + intn(g, 5) +
                        intn(std::max(g - h, gk - h), 5) + realf(std::min(kk, 1.0), 7, 2));
        }
      }
    }
  }
  return r;
}

// The iterations of the information content: each restraint's redundancy
// and information (into out), in the last iteration its line of
// "info_res.out" and the information per residue. False when the file
// could not be written (reported).
bool iterate_information(const Restraints& rs, const Weighing& wg, Iteration& st, Array<double>& out) {
  const int n = rs.size();
  const int v = wg.level;
  const std::string file = "info_res.out";
  std::optional<WholeFile> lines;  // written in the last iteration
  for (int it = 1; it <= wg.iterations; ++it) {
    st.total = 0.0;
    const bool last_it = it == wg.iterations;
    if (last_it) {
      lines.emplace(file);
      if (!lines->is_open()) return false;
    }
    for (int c = 0; c < n; ++c) {
      if (!rs.selected[uc(c)]) continue;
      const int e0 = rs.first[uc(c)];
      int g = 0;
      const double r = redundancy(rs, wg, st, c, it, g);
      const double prob = rs.prob[uc(c)];
      const double inf = std::log10(prob) / -r + 0.0;  // no negative zero
      if (it == 1) st.red1[uc(c)] = r;
      st.red[uc(c)] = r;
      st.info[uc(c)] = inf;
      out(c + 1) = inf;
      st.total += inf;
      st.dof[uc(c)] = g;
      if (last_it) {
        const int a = q::idcoa(1, e0), b = q::idcoa(2, e0);
        lines->stream() << fmt_i(q::iar(a), 4) << ' ' << q::rnam(q::iar(a)).padded() << ' ' << q::anamo(a).padded()
              << fmt_i(q::iar(b), 4) << ' ' << q::rnam(q::iar(b)).padded() << ' ' << q::anamo(b).padded()
              << fmt_col(q::dco(e0), 7, 2) << "  #" << fmt_col(inf, 10, 2) << fmt_col(r, 10, 2)
              << fmt_col(prob, 10, 2) << '\n';
        const int ra = q::iar(a), rb = q::iar(b);
        if (wg.infoscale == 0 && std::abs(ra - rb) > 3) {
          st.resinf[static_cast<std::size_t>(ra)] += inf;
          st.resinf[static_cast<std::size_t>(rb)] += inf;
        }
      }
      if (prob == 0.0) putlin(2, realp(prob, 8) + " " + realp(r, 8) + " " + realp(inf, 8));
      if (v >= 5) {
        const int el = e0 + q::indco(e0) - 1;
        putlin(5, intn(e0, 5) + " " + strp(pair_text(q::idcoa(1, el), q::idcoa(2, el))) +
                      realf(std::fabs(q::dco(e0)), 7, 2) + intn(g, 5) + realf(rs.dmx[uc(c)], 7, 2) +
                      realf(0.0 - std::log10(prob), 7, 2) + realf(r, 7, 2) + realf(inf, 7, 2));
      }
    }
    for (int c = 0; c < n; ++c)
      if (rs.selected[uc(c)]) st.fac[uc(c)] = -std::log10(rs.prob[uc(c)]) / st.red[uc(c)];
  }
  return lines->commit();
}

// Report of the restraints whose information reaches t.
void report_informative(const Restraints& rs, const Iteration& st, double t) {
  const int n = rs.size();
  bool any = false;
  for (int c = 0; c < n && !any; ++c) any = rs.selected[uc(c)] && st.info[uc(c)] >= t;
  if (any)
    putlin(2, strp("Type  First atom     - Second atom     Lower  Upper  DoF   Dist  pProb Redund    Inf"));
  for (int c = 0; c < n && any; ++c) {
    if (!rs.selected[uc(c)] || st.info[uc(c)] < t) continue;
    const int e0 = rs.first[uc(c)];
    const double b = q::dco(e0), lw = rs.lowball[uc(c)];
    for (int e = e0; e < e0 + q::indco(e0); ++e) {
      const int a1 = std::min(q::idcoa(1, e), q::idcoa(2, e));
      const int a2 = std::max(q::idcoa(1, e), q::idcoa(2, e));
      if (e > e0) {
        putlin(2, "      " + strp(pair_text(a1, a2)));
        continue;
      }
      std::string type, field;
      if (b > 0.0 && lw < 0.0) {
        type = "Upper";
        field = fmt_col(b, 14, 2);
      } else if (b > 0.0) {
        type = "Range";
        field = fmt_col(lw, 7, 2) + fmt_col(b, 7, 2);
      } else {
        type = "Lower";
        field = fmt_col(-b, 7, 2) + std::string(7, ' ');
      }
      putlin(2, strn(type, -5) + " " + strp(pair_text(a1, a2)) + strn(field, -std::max<int>(14, static_cast<int>(field.size()))) + intn(st.dof[uc(c)], 5) +
                    fmt_col(rs.dmx[uc(c)], 7, 2) + fmt_col(0.0 - std::log10(rs.prob[uc(c)]), 7, 2) +
                    fmt_col(st.red[uc(c)], 7, 2) + fmt_col(st.info[uc(c)], 7, 2));
    }
  }
}

// Residues in or bridging stretches of informative residues (infoscale
// when it is not 0).
int informative_residues(const Iteration& st, int infoscale) {
  const int nr = q::nr;
  int count = 0;
  if (nr >= 1 && infoscale != 0) {
    count = infoscale;
  } else if (nr >= 1) {
    const auto x = [&](int i) { return i >= 1 && i <= nr ? st.resinf[static_cast<std::size_t>(i)] : 0.0; };
    for (int i = 1; i <= nr; ++i) {
      bool take = false;
      if (x(i) > 1.0) {
        if (i == 1 || count == 0) take = x(i + 1) > 1.0;
        else if (i == nr) take = x(i - 1) > 1.0;
        else take = x(i - 1) > 1.0 || x(i + 1) > 1.0;
      } else if (i > 1 && i < nr) {
        take = x(i - 1) > 1.0 && x(i + 1) > 1.0;
      }
      if (take) ++count;
    }
  }
  return count;
}

}  // namespace

void dcoinf(const Array<bool>& selection, int method, double spread, double importance, double report,
            double radius, double offset, int iterations, int infoscale, Array<double>& out,
            bool nomerge) {
  if (method == 2 && q::nsstr < 1) {
    errmsg("No structures selected.");
    return;
  }
  if (iterations < 1) {
    errmsg("Number of iterations " + intp(iterations) + " below 1.");
    return;
  }
  // A negative spread would leave a restraint's allowed shell with a negative
  // volume, and its information (the log of that share) would be no number.
  if (!(spread >= 0.0)) {
    errmsg("Spread " + realf(spread, 0, 2) + " below 0.");
    return;
  }
  Array<bool> sel(1, std::max(q::ndco, 1));
  for (int e = 1; e <= q::ndco; ++e) sel(e) = selection(e);
  if (method == 2) {
    // The a-priori range of a restraint comes from the structures, which
    // must place its atoms: a missing atom would give it an unbounded range
    // (and a large information content). Such restraints are left out.
    const std::vector<bool> placed = q::placed_in_selected_structures();
    int unplaced = 0;
    for (int e0 = 1; e0 <= q::ndco; ++e0) {
      if (q::indco(e0) < 1 || !sel(e0)) continue;
      const int last = e0 + q::indco(e0) - 1;
      bool all = true;
      for (int e = e0; e <= last && all; ++e) {
        if (!valid(e)) continue;
        for (int a : expanded_pairs(e, e)) all = all && placed[uc(a)];
      }
      if (all) continue;
      ++unplaced;
      for (int e = e0; e <= last; ++e) sel(e) = false;
    }
    if (unplaced > 0)
      wrnmsg(plural(unplaced, "distance restraint") +
             " left out: atoms without coordinates in the selected structures.");
  }
  Weighing wg{method, spread, offset, gyration_radius(radius), iterations, infoscale, 0, inflev()};
  putlin(4, "Radius of gyration: " + strp(number(wg.rg)) + " A");
  wg.sepmax = open_separation();

  Restraints rs;
  merge_restraints(nomerge, rs);
  const int n = rs.size();
  entry_ranges(wg, rs);
  restraint_probabilities(sel, wg, rs);

  Iteration st;
  st.flags.build(rs.entries);
  st.cache.assign(static_cast<std::size_t>(pair_index(q::na, q::na)), -1.0);
  st.resinf.assign(static_cast<std::size_t>(std::max(q::nr, 0)) + 2, 0.0);
  st.fac.assign(uc(n), 1.0);
  st.red.assign(uc(n), 1.0);
  st.red1.assign(uc(n), 1.0);
  st.info.assign(uc(n), 0.0);
  st.dof.assign(uc(n), 0);
  if (!iterate_information(rs, wg, st, out)) return;

  report_informative(rs, st, std::min(importance, st.total * report));
  const int count = informative_residues(st, infoscale);
  putlin(2, "Information content: " + strp(number(st.total)) + " for " + intp(rs.nsel) + " out of " +
                plural(n, "distance restraint") + ".");
  putlin(2, "Information content per residue: " + strp(number(count > 0 ? st.total / count : 0.0)) + " for " +
                intp(count) + " residues.");
  rresul("information content", st.total);
}

void distance_information_action(Array<Str<1000>>& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam,
                       "selection=*= method=angles|structure=angles importance=@r=10000.0 report=@r=1.0 "
                       "spread=@r=0.5 radius=@r=-1.0 offset=@r=0.0 iterations=@i=10 infoscale=0<=@i=0",
                       4, q::ndco, flags))
    return;
  Array<double> out(1, std::max(q::ndco, 1));
  out.fill(0.0);
  dcoinf(flags, iparam("method"), rparam("spread"), rparam("importance"), rparam("report"),
         rparam("radius"), rparam("offset"), iparam("iterations"), iparam("infoscale"), out, false);
}

}  // namespace quarn
