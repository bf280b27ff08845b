// Action converge of the shifts command (see shifts_converge.h). Writes the
// unperturbed pairs and the perturbed pairs of the first trial to the plot
// file "test.grf".
#include "peaks/shifts_converge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/whole_file.h"
#include "calc/descriptors.h"
#include "peaks/shifts_actions.h"
#include "support/fortran_format.h"
#include "support/random.h"
#include "interpreter/ranges.h"
#include "support/interrupt.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kTrials = 1000;
constexpr int kProgressPairs = 250;  // from this many pairs a run takes minutes
constexpr const char* kPlotFile = "test.grf";

struct ShiftPair {
  int h = 0;                // hydrogen atom
  double x = 0.0, y = 0.0;  // hydrogen and heteroatom shift
  double xp = 0.0, yp = 0.0;
  int diverged = 0;
};

}  // namespace

namespace {

// Greedy step: n times the smallest distance among the available rows and
// columns (below 1e10; the first in row-major order among equal ones).
// Each row keeps its smallest distance over the available columns and the
// first column that gives it; a row is scanned again only when its column
// is taken, which picks the same pair as a scan of the whole matrix.
void greedy(int n, const double* D, std::vector<int>& perm) {
  std::vector<char> row(static_cast<std::size_t>(n), 1), col(static_cast<std::size_t>(n), 1);
  std::vector<double> best(static_cast<std::size_t>(n));
  std::vector<int> arg(static_cast<std::size_t>(n));
  const auto scan = [&](int i) {
    double b = 1e10;
    int a = -1;
    const double* r = D + static_cast<std::size_t>(i) * n;
    for (int j = 0; j < n; ++j)
      if (col[j] && r[j] < b) {
        b = r[j];
        a = j;
      }
    best[i] = b;
    arg[i] = a;
  };
  for (int i = 0; i < n; ++i) scan(i);
  for (int pass = 0; pass < n; ++pass) {
    double b = 1e10;
    int bi = -1;
    for (int i = 0; i < n; ++i)
      if (row[i] && arg[i] >= 0 && best[i] < b) {
        b = best[i];
        bi = i;
      }
    if (bi < 0) break;
    const int bj = arg[bi];
    perm[bi] = bj;
    row[bi] = 0;
    col[bj] = 0;
    for (int i = 0; i < n; ++i)
      if (row[i] && arg[i] == bj) scan(i);
  }
}

// Four floats at once (the SSE2 registers every x86-64 processor has).
using float4 = float __attribute__((vector_size(16)));
using mask4 = int __attribute__((vector_size(16)));

inline float4 load4(const float* p) {
  float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

constexpr int kBlock = 8;
// Relative and absolute slack of the screen: a float sum of three
// non-negative terms lies within 2^-21 of the double sum of the same
// terms, so a double sum that exceeds another cannot fall short of it by
// more than this in floats.
constexpr float kSlack = 1.0f / 65536.0f;
constexpr float kTiny = 1.0e-30f;

inline float4 splat(float x) { return float4{x, x, x, x}; }

// The screen of the k loop of one (i, j) on float copies of the terms: the
// first block of kBlock k, from k on, in which some k may rotate (the sum
// cur of the double terms may exceed one of the rotated sums), or the end
// when none may; only such a block is decided k by k.
struct Screen {
  float4 c, dij, dji;  // cur without its A[k] term; the terms fixed for (i, j)
  const float *A, *Pi, *Pj, *Ti, *Tj;

  int next(int k, int end) const {
    const float4 up = splat(1 + kSlack), down = splat(1 - kSlack), tiny = splat(kTiny);
    for (; k < end; k += kBlock) {
      mask4 any = {0, 0, 0, 0};
      for (int t = k; t < k + kBlock; t += 4) {
        const float4 cur = (c + load4(A + t)) * up + tiny;
        any |= (cur >= ((dij + load4(Pj + t)) + load4(Ti + t)) * down) |
               (cur >= ((load4(Pi + t) + dji) + load4(Tj + t)) * down);
      }
      long long w[2];
      std::memcpy(w, &any, sizeof w);
      if ((w[0] | w[1]) != 0) return k;
    }
    return end;
  }
};

// The rotation pass over the triples (i, j, k) in increasing order. For
// the inner loop over k the matrix is also held transposed (column pi of D
// is row pi of T) and with its columns in the order of the assignment
// (P(r, k) = D(r, perm[k]), A[k] = D(k, perm[k])), so that every term of
// the three sums is read in order of k; float copies of the three screen
// blocks of k, and only a block that may rotate is done k by k in doubles
// (rotations are rare: about 140 in 3e8 triples of 662 pairs). The sums
// are formed exactly as written in the algorithm, so the result is that
// of the plain loops. A matrix with negative or non-finite entries is done
// k by k throughout.
void rotations(int n, const double* D, std::vector<int>& perm) {
  const auto N = static_cast<std::size_t>(n);
  const bool screen = std::all_of(D, D + N * N, [](double x) { return x >= 0.0 && x < 1.0e38; });
  std::vector<double> T(N * N), P(N * N), A(N);
  std::vector<float> Tf(screen ? N * N : 0), Pf(screen ? N * N : 0), Af(screen ? N : 0);
  for (std::size_t r = 0; r < N; ++r)
    for (std::size_t c = 0; c < N; ++c) T[c * N + r] = D[r * N + c];
  if (screen)
    for (std::size_t e = 0; e < N * N; ++e) Tf[e] = static_cast<float>(T[e]);
  const auto set_column = [&](int k) {
    const auto c = static_cast<std::size_t>(perm[k]);
    for (std::size_t r = 0; r < N; ++r) P[r * N + k] = D[r * N + c];
    A[k] = D[static_cast<std::size_t>(k) * N + c];
    if (!screen) return;
    for (std::size_t r = 0; r < N; ++r) Pf[r * N + k] = static_cast<float>(P[r * N + k]);
    Af[k] = static_cast<float>(A[k]);
  };
  for (int k = 0; k < n; ++k) set_column(k);
  const auto d = [&](int r, int c) { return D[static_cast<std::size_t>(r) * N + c]; };
  const auto row = [&](const auto& m, int r) { return m.data() + static_cast<std::size_t>(r) * N; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double* Pi = row(P, i);
      const double* Pj = row(P, j);
      int pi = perm[i], pj = perm[j];
      double dii = d(i, pi), djj = d(j, pj), dij = d(i, pj), dji = d(j, pi);
      const double* Ti = row(T, pi);
      const double* Tj = row(T, pj);
      // One k of the plain loop.
      int rotations_done = 0;
      const auto step = [&](int k) {
        if (k == i || k == j) return;
        const int pk = perm[k];
        const double cur = dii + djj + A[k];
        if (cur > dij + Pj[k] + Ti[k]) {
          perm[i] = pj;
          perm[j] = pk;
          perm[k] = pi;
        } else if (cur > Pi[k] + dji + Tj[k]) {
          perm[i] = pk;
          perm[j] = pi;
          perm[k] = pj;
        } else {
          return;
        }
        ++rotations_done;
        set_column(i);
        set_column(j);
        set_column(k);
        pi = perm[i];
        pj = perm[j];
        dii = d(i, pi);
        djj = d(j, pj);
        dij = d(i, pj);
        dji = d(j, pi);
        Ti = row(T, pi);
        Tj = row(T, pj);
      };
      int k = 0;
      if (screen) {
        const int end = n - n % kBlock;
        Screen sc;
        const auto refresh = [&] {
          sc = {splat(static_cast<float>(dii) + static_cast<float>(djj)), splat(static_cast<float>(dij)),
                splat(static_cast<float>(dji)), Af.data(), row(Pf, i), row(Pf, j), row(Tf, pi), row(Tf, pj)};
        };
        refresh();
        while ((k = sc.next(k, end)) < end) {
          const int rotated = rotations_done;
          for (int t = k; t < k + kBlock; ++t) step(t);
          if (rotations_done != rotated) refresh();
          k += kBlock;
        }
      }
      for (; k < n; ++k) step(k);
    }
}

}  // namespace

void shifts_assign_pairs(int n, const std::vector<double>& dist, std::vector<int>& perm) {
  const double* D = dist.data();
  const auto at = [&](int i, int j) { return D[static_cast<std::size_t>(i) * n + j]; };
  perm.assign(static_cast<std::size_t>(n), 0);
  greedy(n, D, perm);
  for (int pass = 0; pass < 5; ++pass) {
    bool changed = false;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        if (at(i, perm[i]) + at(j, perm[j]) > at(i, perm[j]) + at(j, perm[i])) {
          std::swap(perm[i], perm[j]);
          changed = true;
        }
      }
    if (!changed) break;
  }
  rotations(n, D, perm);
}

void shifts_converge(const Array<bool>& sel) {
  const double hydrogen = rparam("hydrogen");
  const double hetero = rparam("hetero");
  std::vector<ShiftPair> pairs;
  double xmin = 1e10, xmax = -1e10, ymin = 1e10, ymax = -1e10;
  // An entry that holds the unassigned marker (999.0, as initialize leaves
  // it) has no shift: as a pair it would stretch the range of its kind to
  // hundreds of ppm and make the other pairs look alike.
  for (int h = 1; h <= q::na; ++h) {
    if (!sel(h) || q::iael(h) != 1 || !q::has_shift(h, 1) || q::nbond(h) < 1) continue;
    const int c = q::ibond(1, h);
    if (c <= 0 || !sel(c) || !q::has_shift(c, 1)) continue;
    ShiftPair p;
    p.h = h;
    p.x = q::shift(h, 1);
    p.y = q::shift(c, 1);
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
    pairs.push_back(p);
  }
  const int n = static_cast<int>(pairs.size());
  putlin(2, plural(n, "shift pair") + ":");
  if (n >= kProgressPairs) std::fflush(stdout);
  if (n < 2) {
    errmsg("At least two shift pairs are needed.");
    return;
  }
  const double dx = xmax - xmin, dy = ymax - ymin;
  if (!(dx > 0.0) || !(dy > 0.0)) {
    errmsg("The shift pairs have no range of shifts.");
    return;
  }
  chknam(kPlotFile);
  WholeFile plot(kPlotFile);
  if (!plot.is_open()) return;
  std::ofstream& out = plot.stream();
  std::int32_t seed = -q::iseed;
  std::vector<double> dist(static_cast<std::size_t>(n) * n);
  std::vector<int> perm;
  int trials = kTrials;  // trials run: fewer when an interrupt stops them
  for (int trial = 1; trial <= kTrials; ++trial) {
    if (trial > 1 && interrupt::pending()) {
      trials = trial - 1;
      putlin(2, "Interrupted after " + intp(trials) + " of " + intp(kTrials) + " trials.");
      break;
    }
    for (ShiftPair& p : pairs) {
      p.xp = p.x + hydrogen * gasdev(seed);
      p.yp = p.y + hetero * gasdev(seed);
      if (trial == 1)
        out << fmt_f(p.x, 8, 3) << fmt_f(p.y, 8, 3) << fmt_f(p.xp, 8, 3) << fmt_f(p.yp, 8, 3) << "# "
            << trimr(q::rnum(q::iar(p.h)).str()) << '\n';
    }
    if (trial == 1) {
      out << "scale x x\nscale y y1 y3\nframe\nsquare x y1\ntriangle y2 y3\n";
      if (!plot.commit()) return;
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double ex = (pairs[i].x - pairs[j].xp) / dx, ey = (pairs[i].y - pairs[j].yp) / dy;
        dist[static_cast<std::size_t>(i) * n + j] = ex * ex + ey * ey;
      }
    shifts_assign_pairs(n, dist, perm);
    for (int i = 0; i < n; ++i)
      if (perm[i] != i) ++pairs[i].diverged;
    // Many pairs take minutes (the rotations cost pairs^3 per trial): a
    // line of progress every 100 trials.
    if (n >= kProgressPairs && trial % 100 == 0 && trial < kTrials) {
      long sofar = 0;
      for (const ShiftPair& p : pairs) sofar += p.diverged;
      putlin(2, "Trial " + intp(trial) + " of " + intp(kTrials) + ": " +
                    realp(100.0 * static_cast<double>(sofar) / (static_cast<double>(n) * trial), 3) +
                    strp(" % of shift pairs diverged so far."));
      std::fflush(stdout);
    }
  }
  long total = 0;
  for (const ShiftPair& p : pairs) {
    total += p.diverged;
    if (p.diverged > 0) putlin(2, strn(adescr(p.h), -14) + intn(p.diverged, 10));
  }
  const double percent = 100.0 * static_cast<double>(total) / (static_cast<double>(n) * trials);
  putlin(2, realp(percent, 3) + strp(" % of shift pairs diverge."));
}

}  // namespace quarn
