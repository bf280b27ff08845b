// Optimal assignment: reduction, assignment on the zeros, then shortest
// augmenting paths with dual potentials.
#include "support/hungar.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "support/interrupt.h"

namespace quarn {

void hungar(int mode, double* cost, int ld, int n, int m, int* match, double& total) {
  total = 0.0;
  const int mx = std::max(n, m);
  for (int k = 0; k < mx; ++k) match[k] = 0;
  if (n <= 0 || m <= 0) return;
  auto c = [cost, ld](int i, int j) -> double& {
    return cost[i + static_cast<std::ptrdiff_t>(ld) * j];
  };

  // Reduction: rows when there are at least as many columns as rows,
  // columns when there are at least as many rows as columns.
  if (m >= n) {
    for (int i = 0; i < n; ++i) {
      double cmin = c(i, 0);
      for (int j = 1; j < m; ++j) cmin = std::min(cmin, c(i, j));
      for (int j = 0; j < m; ++j) c(i, j) -= cmin;
      total += cmin;
    }
  }
  if (m <= n) {
    for (int j = 0; j < m; ++j) {
      double* col = &c(0, j);
      double cmin = col[0];
      for (int i = 1; i < n; ++i) cmin = std::min(cmin, col[i]);
      for (int i = 0; i < n; ++i) col[i] -= cmin;
      total += cmin;
    }
  }

  // Initial assignment on the zeros, rows in order, lowest free column.
  std::vector<int> row_col(n, -1), col_row(m, -1);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      if (col_row[j] < 0 && c(i, j) == 0.0) {
        row_col[i] = j;
        col_row[j] = i;
        break;
      }
    }
  }

  // The items of the smaller side (the rows when n < m, else the columns)
  // that are still free are placed one after the other, lowest first, each
  // along the shortest path in reduced costs to a free item of the other
  // side: Dijkstra over that side, lowest distance first, a free item first
  // among equal distances, then the lowest item; a path is replaced only by
  // a shorter one. Then the potentials move so that the path is tight, and
  // the pairs flip along it. The agents' costs are scanned as contiguous
  // rows: a column of the matrix is one already, the rows are copied.
  const bool by_rows = n < m;
  const int na = by_rows ? n : m;
  const int nt = by_rows ? m : n;
  std::vector<int>& task_of = by_rows ? row_col : col_row;
  std::vector<int>& agent_of = by_rows ? col_row : row_col;
  int placed = 0;
  for (int a = 0; a < na; ++a)
    if (task_of[a] >= 0) ++placed;
  if (placed < na) {
    std::vector<double> rows;
    if (by_rows) {
      rows.resize(static_cast<std::size_t>(na) * nt);
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(i) * nt + j] = c(i, j);
    }
    auto row_of = [&](int a) -> const double* {
      return by_rows ? &rows[static_cast<std::size_t>(a) * nt] : &c(0, a);
    };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> u(na, 0.0), v(nt, 0.0), shortest(nt, kInf);
    std::vector<int> path(nt, -1);
    std::vector<char> done(nt, 0);
    std::vector<int> reached_agents, reached_tasks;
    for (int start = 0; start < na; ++start) {
      if (task_of[start] >= 0) continue;
      if (interrupt::pending()) break;
      std::fill(shortest.begin(), shortest.end(), kInf);
      reached_agents.clear();
      reached_tasks.clear();
      int a = start, sink = -1;
      double reach = 0.0;
      while (sink < 0) {
        reached_agents.push_back(a);
        const double* ca = row_of(a);
        const double ua = u[a];
        double lowest = kInf;
        int best = -1;
        for (int t = 0; t < nt; ++t) {
          if (done[t]) continue;
          const double r = reach + ca[t] - ua - v[t];
          if (r < shortest[t]) {
            shortest[t] = r;
            path[t] = a;
          }
          const double s = shortest[t];
          if (s < lowest || (s == lowest && best >= 0 && agent_of[t] < 0 && agent_of[best] >= 0)) {
            lowest = s;
            best = t;
          }
        }
        if (best < 0) {
          // Costs outside the contract (not finite): the first task left.
          best = 0;
          while (done[best]) ++best;
          path[best] = a;
          shortest[best] = lowest = reach;
        }
        reach = lowest;
        done[best] = 1;
        reached_tasks.push_back(best);
        if (agent_of[best] < 0)
          sink = best;
        else
          a = agent_of[best];
      }
      u[start] += reach;
      for (const int r : reached_agents)
        if (r != start) u[r] += reach - shortest[task_of[r]];
      for (const int t : reached_tasks) {
        v[t] -= reach - shortest[t];
        done[t] = 0;
      }
      for (int t = sink;;) {
        const int r = path[t];
        agent_of[t] = r;
        std::swap(task_of[r], t);
        if (r == start) break;
      }
    }
    // What the pairs cost beyond the reductions, then the reduced costs of
    // the potentials (non-negative) in place of the matrix.
    for (int i = 0; i < n; ++i)
      if (row_col[i] >= 0) total += c(i, row_col[i]);
    for (int j = 0; j < m; ++j) {
      for (int i = 0; i < n; ++i) {
        const double pi = by_rows ? u[i] : v[i];
        const double pj = by_rows ? v[j] : u[j];
        c(i, j) = std::max(0.0, c(i, j) - pi - pj);
      }
    }
  }
  // Zero at every pair (the assignment on the zeros needs no more).
  for (int i = 0; i < n; ++i)
    if (row_col[i] >= 0) c(i, row_col[i]) = 0.0;
  if (mode == 2) {
    for (int j = 0; j < m; ++j) match[j] = col_row[j] + 1;
  } else {
    for (int i = 0; i < n; ++i) match[i] = row_col[i] + 1;
  }
}

void hungar(int mode, Array2<double>& cost, int n, int m, Array<int>& match, double& total) {
  hungar(mode, cost.data(), static_cast<int>(cost.extent(1)), n, m, match.data(), total);
}

}  // namespace quarn
