// The path store of the network anchoring (see noe_assign.h) and the
// bounded size of the network.
//
// A path is (first source, second source, weight, key); a source is minus a
// short-distance row, a peak entry, or 0. The paths of one entry are kept
// together, sorted by key; the paths of one key form a run, of which the
// network factor takes the best. A network that would hold more than
// kMaxPaths paths (20 bytes each) is reduced, so that memory stays bounded
// however many peaks and possibilities there are: each run keeps only its
// strongest paths at the first iteration's probabilities, as many per run
// as a sample of the entries says fit, and should the store still overflow,
// the weakest paths are dropped (compact, with a value threshold from
// threshold_for).
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace quarn {
namespace noe_paths {

constexpr long kMaxPaths = 40'000'000;
constexpr int kBins = 4096;  // values lowest..1, logarithmic

// Limits of the network: at most max_paths paths; per_run > 0 makes every
// network a reduced one with that many paths per run (0: only a network
// that would not fit, with the number the sample chooses). The tests lower
// them to reach the reduced network on small problems.
struct Limits {
  long max_paths = kMaxPaths;
  int per_run = 0;
};
Limits& limits();

// Paths in blocks of at least 2^20, so that the store grows without copying
// itself; weights, sources and keys in separate arrays. The paths of one
// entry never straddle two blocks: they are plain arrays.
class PathStore {
 public:
  struct Span {
    const double* w = nullptr;
    const int* s1 = nullptr;
    const int* s2 = nullptr;
    const int* key = nullptr;
    int n = 0;
  };
  // Where the paths of one entry are.
  struct Place {
    int block = 0, offset = 0, count = 0;
  };

  long size() const { return total_; }

  // Appends the n paths of one entry, path i from get(i, s1, s2, w, key).
  template <class Get>
  Place append(int n, Get&& get) {
    if (blocks_.empty() || blocks_.back().cap - blocks_.back().used < n) blocks_.emplace_back(std::max(kBlock, n));
    Block& b = blocks_.back();
    const int at = b.used;
    for (int i = 0; i < n; ++i) {
      const auto o = static_cast<std::size_t>(at + i);
      get(i, b.s1[o], b.s2[o], b.w[o], b.key[o]);
    }
    b.used += n;
    total_ += n;
    return {static_cast<int>(blocks_.size()) - 1, at, n};
  }

  Span span(const Place& p) const {
    if (p.count == 0) return {};
    const Block& b = blocks_[static_cast<std::size_t>(p.block)];
    const auto o = static_cast<std::size_t>(p.offset);
    return {b.w.get() + o, b.s1.get() + o, b.s2.get() + o, b.key.get() + o, p.count};
  }

  // Keeps, of the entries' paths (places in store order), those with
  // keep(span, i) true, in their order; the places are updated. Each block
  // is released as soon as its paths are taken over.
  template <class Keep>
  void compact(std::vector<Place>& places, Keep&& keep) {
    PathStore kept;
    std::vector<int> chosen;
    int released = 0;
    for (Place& p : places) {
      if (p.count == 0) continue;
      const Span s = span(p);
      chosen.clear();
      for (int i = 0; i < s.n; ++i)
        if (keep(s, i)) chosen.push_back(i);
      const Place q = kept.append(static_cast<int>(chosen.size()), [&](int k, int& s1, int& s2, double& w, int& key) {
        const auto j = static_cast<std::size_t>(chosen[static_cast<std::size_t>(k)]);
        s1 = s.s1[j];
        s2 = s.s2[j];
        w = s.w[j];
        key = s.key[j];
      });
      for (; released < p.block; ++released) blocks_[static_cast<std::size_t>(released)] = Block(0);
      p = q;
    }
    std::swap(blocks_, kept.blocks_);
    std::swap(total_, kept.total_);
  }

 private:
  static constexpr int kBlock = 1 << 20;
  struct Block {
    explicit Block(int n)
        : cap(n),
          w(new double[static_cast<std::size_t>(n)]),
          s1(new int[static_cast<std::size_t>(n)]),
          s2(new int[static_cast<std::size_t>(n)]),
          key(new int[static_cast<std::size_t>(n)]) {}
    int cap, used = 0;
    std::unique_ptr<double[]> w;
    std::unique_ptr<int[]> s1, s2, key;
  };
  std::vector<Block> blocks_;
  long total_ = 0;
};

// Bin of a value in lowest..1 (values outside go to the end bins).
int test_bin(double test, double lowest);

// Lower edge of a bin: lowest * (1 / lowest)^(bin / kBins); bin kBins gives 1.
double bin_edge(int bin, double lowest);

// The threshold (a bin edge) above which about `keep` of the counted values
// remain, count(j) values of bin j each standing for `scale` values;
// `lowest` when all of them fit. The result only rises as counts are added.
double threshold_for(const std::vector<double>& count, double scale, double keep, double lowest);

}  // namespace noe_paths
}  // namespace quarn
