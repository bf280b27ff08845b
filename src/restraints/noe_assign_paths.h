// The path store of the network anchoring (see noe_assign.h) and the
// bounded size of the network.
//
// A path is (first source, second source, weight, key); a source is minus a
// short-distance row, a peak entry, or 0. The paths of one entry are kept
// together, sorted by key; the paths of one key form a run, of which the
// network factor takes the best. The store keeps of the key only where a
// run begins (16 bytes a path). A network that would hold more than
// kMaxPaths paths is reduced, so that memory stays bounded however many
// peaks and possibilities there are: each run keeps only its strongest
// paths at the first iteration's probabilities, as many per run as a sample
// of the entries says fit, and each entry only its strongest runs when the
// reduced network would still exceed kReducedPaths (the runs left out
// count with their values at the first iteration).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace quarn {
namespace noe_paths {

constexpr long kMaxPaths = 40'000'000;
constexpr long kReducedPaths = 15'000'000;

// Limits of the network: at most max_paths paths; per_run > 0 makes every
// network a reduced one with that many paths per run (0: only a network
// that would not fit, with the number the sample chooses). A reduced
// network that would still hold more than reduced_paths keeps of each
// entry only its strongest runs, as many as the sample says fit (or
// per_entry when positive). The tests lower them to reach the reduced
// network on small problems.
struct Limits {
  long max_paths = kMaxPaths;
  int per_run = 0;
  long reduced_paths = kReducedPaths;
  int per_entry = 0;
};
Limits& limits();

// Paths in blocks of at least 2^20, so that the store grows without copying
// itself; weights and sources in separate arrays, the second source doubled
// with the lowest bit set where a run begins. The paths of one entry never
// straddle two blocks: they are plain arrays.
class PathStore {
 public:
  struct Span {
    const double* w = nullptr;
    const int* s1 = nullptr;
    const int* s2x = nullptr;  // 2 * second source + (1 where a run begins)
    int n = 0;
    int s2(int i) const { return s2x[i] >> 1; }  // (arithmetic shift: negative sources too)
    bool starts_run(int i) const { return (s2x[i] & 1) != 0; }
  };
  // Where the paths of one entry are.
  struct Place {
    int block = 0, offset = 0, count = 0;
  };

  long size() const { return total_; }

  // Appends the n paths of one entry in key order, path i from get(i, s1,
  // s2, w, key).
  template <class Get>
  Place append(int n, Get&& get) {
    if (blocks_.empty() || blocks_.back().cap - blocks_.back().used < n) blocks_.emplace_back(std::max(kBlock, n));
    Block& b = blocks_.back();
    const int at = b.used;
    int last = 0;
    for (int i = 0; i < n; ++i) {
      const auto o = static_cast<std::size_t>(at + i);
      int s2 = 0, key = 0;
      get(i, b.s1[o], s2, b.w[o], key);
      b.s2x[o] = 2 * s2 + (i == 0 || key != last ? 1 : 0);
      last = key;
    }
    b.used += n;
    total_ += n;
    return {static_cast<int>(blocks_.size()) - 1, at, n};
  }

  Span span(const Place& p) const {
    if (p.count == 0) return {};
    const Block& b = blocks_[static_cast<std::size_t>(p.block)];
    const auto o = static_cast<std::size_t>(p.offset);
    return {b.w.get() + o, b.s1.get() + o, b.s2x.get() + o, p.count};
  }

 private:
  static constexpr int kBlock = 1 << 20;
  struct Block {
    explicit Block(int n)
        : cap(n),
          w(new double[static_cast<std::size_t>(n)]),
          s1(new int[static_cast<std::size_t>(n)]),
          s2x(new int[static_cast<std::size_t>(n)]) {}
    int cap, used = 0;
    std::unique_ptr<double[]> w;
    std::unique_ptr<int[]> s1, s2x;
  };
  std::vector<Block> blocks_;
  long total_ = 0;
};

}  // namespace noe_paths
}  // namespace quarn
