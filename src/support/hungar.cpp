// Optimal assignment: reduction, assignment on the zeros, then shortest
// augmenting paths with dual potentials.
#include "support/hungar.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>
#include <utility>
#include <vector>

#include "support/interrupt.h"

namespace quarn {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// State of the searches over the tasks.
struct Search {
  explicit Search(int nt) : shortest(nt, kInf), path(nt, -1), done(nt, 0) {}
  std::vector<double> shortest;  // distance of each task reached (kInf: not reached)
  std::vector<int> path;         // the agent from which each task was reached
  std::vector<char> done;        // settled
  std::vector<int> touched, reached_agents, reached_tasks;
};

// The free agents placed one after the other, lowest first, each along the
// shortest path in reduced costs c - u - v to a free task; then the
// potentials move so that the path is tight, and the pairs flip along it.
// next(a, reach) relaxes the tasks of agent a reached at distance reach
// (setting shortest, path and touched; a path is replaced only by a
// shorter one) and returns the task to settle next (lowest distance, a
// free task first among equal distances, then the lowest task), -1 when
// none is left. An agent that reaches no free task stays free. An
// interrupt stops before the next agent.
template <class Next>
void place(int na, std::vector<int>& task_of, std::vector<int>& agent_of, std::vector<double>& u,
           std::vector<double>& v, Search& s, Next next) {
  for (int start = 0; start < na; ++start) {
    if (task_of[start] >= 0) continue;
    if (interrupt::pending()) return;
    s.reached_agents.clear();
    s.reached_tasks.clear();
    int a = start, sink = -1;
    double reach = 0.0;
    while (sink < 0) {
      s.reached_agents.push_back(a);
      const int best = next(a, reach);
      if (best < 0) break;
      reach = s.shortest[best];
      s.done[best] = 1;
      s.reached_tasks.push_back(best);
      if (agent_of[best] < 0)
        sink = best;
      else
        a = agent_of[best];
    }
    if (sink >= 0) {
      u[start] += reach;
      for (const int r : s.reached_agents)
        if (r != start) u[r] += reach - s.shortest[task_of[r]];
      for (const int t : s.reached_tasks) v[t] -= reach - s.shortest[t];
      for (int t = sink;;) {
        const int r = s.path[t];
        agent_of[t] = r;
        std::swap(task_of[r], t);
        if (r == start) break;
      }
    }
    for (const int t : s.reached_tasks) s.done[t] = 0;
    for (const int t : s.touched) s.shortest[t] = kInf;
    s.touched.clear();
  }
}

}  // namespace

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
      total += cmin;
      // A row of infinite costs stays as it is (inf - inf is not a number):
      // its pair costs infinitely much, and so does the total.
      if (!std::isfinite(cmin)) continue;
      for (int j = 0; j < m; ++j) c(i, j) -= cmin;
    }
  }
  if (m <= n) {
    for (int j = 0; j < m; ++j) {
      double* col = &c(0, j);
      double cmin = col[0];
      for (int i = 1; i < n; ++i) cmin = std::min(cmin, col[i]);
      total += cmin;
      if (!std::isfinite(cmin)) continue;
      for (int i = 0; i < n; ++i) col[i] -= cmin;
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
  // still free are placed along shortest augmenting paths (place), the
  // tasks scanned in full at each step. The agents' costs are scanned as
  // contiguous rows: a column of the matrix is one already, the rows are
  // copied.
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
    std::vector<double> u(na, 0.0), v(nt, 0.0);
    Search search(nt);
    std::vector<double>& shortest = search.shortest;
    place(na, task_of, agent_of, u, v, search, [&](int a, double reach) {
      const double* ca = row_of(a);
      const double ua = u[a];
      double lowest = kInf;
      int best = -1;
      for (int t = 0; t < nt; ++t) {
        if (search.done[t]) continue;
        const double r = reach + ca[t] - ua - v[t];
        if (r < shortest[t]) {
          if (shortest[t] == kInf) search.touched.push_back(t);
          shortest[t] = r;
          search.path[t] = a;
        }
        const double x = shortest[t];
        if (x < lowest || (x == lowest && best >= 0 && agent_of[t] < 0 && agent_of[best] >= 0)) {
          lowest = x;
          best = t;
        }
      }
      if (best < 0) {
        // Costs outside the contract (not finite): the first task left.
        for (best = 0; best < nt && search.done[best]; ++best) {
        }
        if (best == nt) return -1;
        if (shortest[best] == kInf) search.touched.push_back(best);
        search.path[best] = a;
        shortest[best] = reach;
      }
      return best;
    });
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

void sparse_assignment(int na, int nt, const std::vector<std::size_t>& start, const std::vector<int>& task,
                       const std::vector<double>& cost, std::vector<int>& task_of) {
  task_of.assign(std::max(na, 0), -1);
  if (na <= 0 || nt <= 0) return;
  std::vector<int> agent_of(nt, -1);
  std::vector<double> u(na, 0.0), v(nt, 0.0);
  // As the reduction and the assignment on the zeros of the dense form:
  // the agents in order take their lowest free task among their cheapest;
  // an agent's potential is its cheapest cost.
  for (int a = 0; a < na; ++a) {
    if (start[a] == start[a + 1]) continue;
    double cheapest = cost[start[a]];
    for (std::size_t e = start[a] + 1; e < start[a + 1]; ++e) cheapest = std::min(cheapest, cost[e]);
    u[a] = cheapest;
    for (std::size_t e = start[a]; e < start[a + 1]; ++e) {
      if (cost[e] == cheapest && agent_of[task[e]] < 0) {
        task_of[a] = task[e];
        agent_of[task[e]] = a;
        break;
      }
    }
  }
  Search search(nt);
  std::vector<double>& shortest = search.shortest;
  using Entry = std::tuple<double, int, int>;  // distance, task assigned, task
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
  place(na, task_of, agent_of, u, v, search, [&](int a, double reach) {
    if (search.reached_agents.size() == 1) heap = {};  // a new search
    const double ua = u[a];
    for (std::size_t e = start[a]; e < start[a + 1]; ++e) {
      const int t = task[e];
      if (search.done[t]) continue;
      const double r = reach + cost[e] - ua - v[t];
      if (r < shortest[t]) {
        if (shortest[t] == kInf) search.touched.push_back(t);
        shortest[t] = r;
        search.path[t] = a;
        heap.emplace(r, agent_of[t] >= 0 ? 1 : 0, t);
      }
    }
    while (!heap.empty()) {
      const auto [d, assigned, t] = heap.top();
      heap.pop();
      if (!search.done[t] && d == shortest[t]) return t;
    }
    return -1;
  });
}

}  // namespace quarn
