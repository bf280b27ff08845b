// The network of the assign command (see noe_assign.h): the half-edges
// (short distances and good assignment possibilities) with their lookup
// structures, and the paths of each entry that the network anchoring
// weighs. Included by the units of the command only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "restraints/noe_assign.h"
#include "restraints/noe_assign_paths.h"
#include "restraints/noe_assign_setup.h"
#include "restraints/noe_assign_team.h"

namespace quarn::noe_assign {

// A half-edge: atom, source (-k short distance row k, e peak entry),
// neighbour, length.
struct HalfEdge {
  int atom, source, neighbour;
  double length;
};

using noe_paths::PathStore;

// Open-addressing table from an atom pair to a half-edge group.
class PairIndex {
 public:
  void reset(std::size_t n) {
    std::size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    keys_.assign(cap, 0);
    values_.assign(cap, -1);
  }
  void insert(int a, int b, int value) {
    const std::uint64_t k = pair_key(a, b);
    std::size_t i = slot(k);
    while (keys_[i] != 0) i = (i + 1) & (keys_.size() - 1);
    keys_[i] = k;
    values_[i] = value;
  }
  int find(int a, int b) const {
    const std::uint64_t k = pair_key(a, b);
    for (std::size_t i = slot(k);; i = (i + 1) & (keys_.size() - 1)) {
      if (keys_[i] == k) return values_[i];
      if (keys_[i] == 0) return -1;
    }
  }

 private:
  std::size_t slot(std::uint64_t k) const {
    return static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ULL) >> 20) & (keys_.size() - 1);
  }
  std::vector<std::uint64_t> keys_;  // 0 = free (atoms are >= 1)
  std::vector<int> values_;
};

// The half-edges of one atom towards one neighbour: first..last - 1.
struct EdgeGroup {
  int neighbour, first, last;
  double maxp;    // largest source probability among them
  double minlen;  // shortest length among them
};

// The source of a half-edge as the path search reads it: everything in one
// record, so that the half-edges of a group are a few adjacent cache lines.
struct EdgeSource {
  double p = 1.0;         // probability of its source (1 for a short distance)
  double length = 0.0;    // as in the half-edge
  double strength = 1.0;  // of its source in the reduced search (1 for a short distance)
  double ppm[4] = {0.0, 0.0, 0.0, 0.0};  // positions 1..4 of its source's peak (entries only)
  int source = 0;         // as in the half-edge
  int first = 0;          // first entry of its source's peak (0 for a short distance)
  int group = -1;         // group of its source's peak (-1 for a short distance)
  int slot = 0;           // which of the source peaks of its atom's half-edges it is (0, 1, ...)
  int list = 0;           // peak list of its source (entries only)
  std::int8_t dim = 2;    // 1 when its atom is the source's dimension-1 atom, else 2
  std::int8_t dim2 = 1;   // 2 when its atom is the source's dimension-2 atom, else 1
};

struct Network {
  std::vector<HalfEdge> edges;
  std::vector<EdgeSource> src;     // per half-edge: its source as the search reads it
  std::vector<int> atom_begin;     // half-edges of atom x: atom_edges[atom_begin[x] .. atom_begin[x + 1])
  std::vector<int> atom_edges;     //   in edge order
  std::vector<double> atom_p;      // per position k: source probability of half-edge atom_edges[k]
  std::vector<int> atom_neighbour; //   its neighbour
  std::vector<int> group_begin;    // groups of atom x: groups[group_begin[x] .. group_begin[x + 1])
  std::vector<EdgeGroup> groups;   //   by ascending neighbour
  int most_slots = 0;              // the largest number of source peaks of one atom's half-edges
  PairIndex index;                 // (atom, neighbour) -> group
  std::vector<std::vector<std::pair<int, double>>> near;  // atom -> near neighbours
  PathStore paths;
  std::vector<PathStore::Place> places;  // per entry: where its paths are
  std::vector<double> rest;              // per entry: product of 1 - value of the runs left out (or empty)
  noe_team::Team team;                   // the processes sharing the paths and the network factors
  PathStore::Span paths_of(int e) const { return paths.span(places[static_cast<std::size_t>(e)]); }
};

// The half-edges and the paths of the good entries of the selected peaks,
// searched by the members of the team (which it starts); the number of
// paths and the limits of a reduced network are printed at level 4.
void build_network(const Setup& s, AssignWork& w, Network& net);

}  // namespace quarn::noe_assign
