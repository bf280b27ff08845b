// Copy and exchange of structures in the structure store.
#pragma once

#include <vector>

namespace quarn {

// Copies slot i into slot j (0 = current structure), growing the store when
// j lies beyond it. Nothing happens when i == j or slot i does not exist.
// Loading into slot 0 resets the overall pose (origin, identity orientation)
// and rebuilds the tree frames; tf and i0styp follow slot 0.
void copstr(int i, int j);

// Exchanges the current structure (coordinates with the reference column,
// pose and angles, target(0)) with a private save area. The first call, and
// the first after na or nd changed, only fills the save area.
void stswap();

// Keeps what stswap does not exchange of the current structure: its target
// value (tf), its type (i0styp, istyp(0)) and its stereospecific
// permutation (ias of slot 0), which every copstr into slot 0 overwrites.
// A loop that loads the stored structures one by one between two stswap
// calls holds one of these, so that the current structure is whole again
// when it ends.
class CurrentStructureKept {
 public:
  CurrentStructureKept();
  ~CurrentStructureKept() { restore(); }
  // Gives the kept values back (again at the end of the scope).
  void restore();
  CurrentStructureKept(const CurrentStructureKept&) = delete;
  CurrentStructureKept& operator=(const CurrentStructureKept&) = delete;

 private:
  double tf_;
  int type_;
  int stored_type_;
  std::vector<int> ias_;
};

namespace detail {
// Drops the save area of stswap (for tests).
void stswap_clear();
// When set, called in place of the tree set-up gencor (for tests).
inline void (*gencor_override)(int) = nullptr;
}  // namespace detail

}  // namespace quarn
