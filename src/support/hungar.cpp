// Hungarian method on a rectangular cost matrix, reduced in place.
#include "support/hungar.h"

#include <algorithm>
#include <cstddef>

namespace quarn {

void hungar(int mode, double* cost, int ld, int n, int m, int* match, double& total) {
  total = 0.0;
  const int mx = std::max(n, m);
  const int mn = std::min(n, m);
  auto c = [cost, ld](int i, int j) -> double& {
    return cost[(i - 1) + static_cast<std::ptrdiff_t>(ld) * (j - 1)];
  };
  // Work vectors: column -> row, column label, row mark, queue of labelled
  // rows, labelled columns, unlabelled columns.
  Array<int> owner(mx), label(mx), mark(mx), queue(mx), labelled(mx), unlabelled(mx);
  for (int i = 1; i <= mx; ++i) {
    match[i - 1] = 0;
    owner(i) = 0;
  }
  if (n > 0 && m > 0) {
    // Reduction: rows when there are at least as many columns as rows,
    // columns when there are at least as many rows as columns.
    if (m >= n) {
      for (int i = 1; i <= n; ++i) {
        double cmin = c(i, 1);
        for (int j = 2; j <= m; ++j) cmin = std::min(cmin, c(i, j));
        for (int j = 1; j <= m; ++j) c(i, j) -= cmin;
        total += cmin;
      }
    }
    if (m <= n) {
      for (int j = 1; j <= m; ++j) {
        double cmin = c(1, j);
        for (int i = 2; i <= n; ++i) cmin = std::min(cmin, c(i, j));
        for (int i = 1; i <= n; ++i) c(i, j) -= cmin;
        total += cmin;
      }
    }
    // Initial assignment on the zeros, lowest free column first.
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= m; ++j) {
        if (owner(j) == 0 && c(i, j) == 0.0) {
          match[i - 1] = j;
          owner(j) = i;
          break;
        }
      }
    }
    // Augmentation along the labels from column b to a free row.
    auto augment = [&](int b) {
      for (;;) {
        const int r = label(b);
        owner(b) = r;
        const int old = match[r - 1];
        match[r - 1] = b;
        if (old == 0) return;
        b = old;
      }
    };
    for (;;) {
      int assigned = 0;
      for (int i = 1; i <= n; ++i)
        if (match[i - 1] != 0) ++assigned;
      if (assigned == mn) break;
      // New search from the free rows.
      for (int i = 1; i <= n; ++i) mark(i) = 0;
      for (int j = 1; j <= m; ++j) label(j) = 0;
      int nq = 0, nlab = 0, scanned = 0, aug = 0;
      for (int i = 1; i <= n; ++i) {
        if (match[i - 1] == 0) {
          queue(++nq) = i;
          mark(i) = -1;
        }
      }
      for (;;) {
        // Scan the queued rows not yet scanned.
        while (aug == 0 && scanned < nq) {
          const int a = queue(++scanned);
          for (int b = 1; b <= m; ++b) {
            if (label(b) != 0 || c(a, b) != 0.0) continue;
            label(b) = a;
            labelled(++nlab) = b;
            if (owner(b) == 0) {
              aug = b;
              break;
            }
            queue(++nq) = owner(b);
            mark(owner(b)) = 1;
          }
        }
        if (aug != 0) break;
        // Dual step over the queued rows and the unlabelled columns.
        int nun = 0;
        for (int b = 1; b <= m; ++b)
          if (label(b) == 0) unlabelled(++nun) = b;
        double delta = c(queue(1), unlabelled(1));
        for (int k = 1; k <= nq; ++k)
          for (int l = 1; l <= nun; ++l) delta = std::min(delta, c(queue(k), unlabelled(l)));
        total += delta * static_cast<double>(nq + nun - mx);
        const int nlab0 = nlab, nq0 = nq;
        for (int r = 1; r <= n; ++r) {
          if (mark(r) != 0) {
            for (int l = 1; l <= nun; ++l) {
              const int b = unlabelled(l);
              c(r, b) -= delta;
              if (aug == 0 && c(r, b) == 0.0 && label(b) == 0) {
                label(b) = r;
                if (owner(b) != 0) {
                  labelled(++nlab) = b;
                  queue(++nq) = owner(b);
                } else {
                  aug = b;
                }
              }
            }
          } else {
            for (int l = 1; l <= nlab0; ++l) c(r, labelled(l)) += delta;
          }
        }
        if (aug != 0) break;
        for (int k = nq0 + 1; k <= nq; ++k) mark(queue(k)) = 1;
      }
      augment(aug);
    }
  }
  if (mode == 2)
    for (int j = 1; j <= mx; ++j) match[j - 1] = owner(j);
}

void hungar(int mode, Array2<double>& cost, int n, int m, Array<int>& match, double& total) {
  hungar(mode, cost.data(), static_cast<int>(cost.extent(1)), n, m, match.data(), total);
}

}  // namespace quarn
