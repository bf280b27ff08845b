// Copy and exchange of structures in the structure store.
#pragma once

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

namespace detail {
// Drops the save area of stswap (for tests).
void stswap_clear();
// When set, called in place of the tree set-up gencor (for tests).
inline void (*gencor_override)(int) = nullptr;
}  // namespace detail

}  // namespace quarn
