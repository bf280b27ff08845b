// Action converge of the shifts command (see shifts_converge.h). Writes the
// unperturbed pairs and the perturbed pairs of the first trial to the plot
// file "test.grf".
#include "peaks/shifts_converge.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "core/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/sysserv.h"
#include "molecule/descriptors.h"
#include "peaks/shifts_actions.h"
#include "support/fortran_format.h"
#include "support/random.h"
#include "support/ranges.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr int kTrials = 1000;
constexpr const char* kPlotFile = "test.grf";

struct ShiftPair {
  int h = 0;                // hydrogen atom
  double x = 0.0, y = 0.0;  // hydrogen and heteroatom shift
  double xp = 0.0, yp = 0.0;
  int diverged = 0;
};

}  // namespace

void shifts_assign_pairs(int n, const std::vector<double>& dist, std::vector<int>& perm) {
  const auto D = [&](int i, int j) { return dist[static_cast<std::size_t>(i) * n + j]; };
  perm.assign(static_cast<std::size_t>(n), 0);
  std::vector<char> row(static_cast<std::size_t>(n), 1), col(static_cast<std::size_t>(n), 1);
  for (int pass = 0; pass < n; ++pass) {
    double best = 1e10;
    int bi = -1, bj = -1;
    for (int i = 0; i < n; ++i) {
      if (!row[i]) continue;
      for (int j = 0; j < n; ++j)
        if (col[j] && D(i, j) < best) {
          best = D(i, j);
          bi = i;
          bj = j;
        }
    }
    if (bi < 0) break;
    perm[bi] = bj;
    row[bi] = 0;
    col[bj] = 0;
  }
  for (int pass = 0; pass < 5; ++pass) {
    bool changed = false;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        if (D(i, perm[i]) + D(j, perm[j]) > D(i, perm[j]) + D(j, perm[i])) {
          std::swap(perm[i], perm[j]);
          changed = true;
        }
      }
    if (!changed) break;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      for (int k = 0; k < n; ++k) {
        if (k == i || k == j) continue;
        const int pi = perm[i], pj = perm[j], pk = perm[k];
        const double cur = D(i, pi) + D(j, pj) + D(k, pk);
        if (cur > D(i, pj) + D(j, pk) + D(k, pi)) {
          perm[i] = pj;
          perm[j] = pk;
          perm[k] = pi;
        } else if (cur > D(i, pk) + D(j, pi) + D(k, pj)) {
          perm[i] = pk;
          perm[j] = pi;
          perm[k] = pj;
        }
      }
    }
}

void shifts_converge(const Array<bool>& sel) {
  const double hydrogen = rparam("hydrogen");
  const double hetero = rparam("hetero");
  std::vector<ShiftPair> pairs;
  double xmin = 1e10, xmax = -1e10, ymin = 1e10, ymax = -1e10;
  for (int h = 1; h <= q::na; ++h) {
    if (!sel(h) || q::iael(h) != 1 || q::iprot(h, 1) <= 0 || q::nbond(h) < 1) continue;
    const int c = q::ibond(1, h);
    if (c <= 0 || !sel(c) || q::iprot(c, 1) <= 0) continue;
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
  // Written under a name of this process and renamed when complete, so that
  // processes of a parallel run never write into each other's file.
  const std::string partial = std::string(kPlotFile) + ".quarn-partial." + std::to_string(igtpid());
  std::ofstream out(partial, std::ios::out | std::ios::trunc);
  if (!out) {
    std::remove(partial.c_str());
    errmsg("Output file " + strq(kPlotFile) + " cannot be opened.");
    return;
  }
  std::int32_t seed = -q::iseed;
  std::vector<double> dist(static_cast<std::size_t>(n) * n);
  std::vector<int> perm;
  for (int trial = 1; trial <= kTrials; ++trial) {
    for (ShiftPair& p : pairs) {
      p.xp = p.x + hydrogen * gasdev(seed);
      p.yp = p.y + hetero * gasdev(seed);
      if (trial == 1)
        out << fmt_f(p.x, 8, 3) << fmt_f(p.y, 8, 3) << fmt_f(p.xp, 8, 3) << fmt_f(p.yp, 8, 3) << "# "
            << trimr(q::rnum(q::iar(p.h)).str()) << '\n';
    }
    if (trial == 1) {
      out << "scale x x\nscale y y1 y3\nframe\nsquare x y1\ntriangle y2 y3\n";
      out.close();
      if (!out || std::rename(partial.c_str(), kPlotFile) != 0) {
        std::remove(partial.c_str());
        errmsg("Output file " + strq(kPlotFile) + " cannot be written.");
        return;
      }
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double ex = (pairs[i].x - pairs[j].xp) / dx, ey = (pairs[i].y - pairs[j].yp) / dy;
        dist[static_cast<std::size_t>(i) * n + j] = ex * ex + ey * ey;
      }
    shifts_assign_pairs(n, dist, perm);
    for (int i = 0; i < n; ++i)
      if (perm[i] != i) ++pairs[i].diverged;
  }
  long total = 0;
  for (const ShiftPair& p : pairs) {
    total += p.diverged;
    if (p.diverged > 0) putlin(2, strn(adescr(p.h), -14) + intn(p.diverged, 10));
  }
  const double percent = 100.0 * static_cast<double>(total) / (static_cast<double>(n) * kTrials);
  putlin(2, realp(percent, 3) + strp(" % of shift pairs diverge."));
}

}  // namespace quarn
