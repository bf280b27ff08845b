// Closure of the rings of amino-acid residues that the torsion-angle tree
// leaves open (proline-type rings: the ring-closing bond is a link, see
// calc/links.h), as a term of the target function.
//
// For every ring-closing bond a-b whose two atoms belong to one residue
// with a backbone N, CA and C, the term holds the bond length and the bond
// angles at a and b that the open bond leaves free, each as a distance
// with a lower and an upper bound around the value of the library's
// standard coordinates of the residue:
//   a-b                    within ring_bond_span of its length;
//   x-a-b for each real neighbour x of a (and a-b-y for each of b), as the
//                          distance x-b: from ring_angle_below degrees
//                          below the angle to ring_angle_above above it,
//                          within ring_hydrogen_span for a hydrogen in
//                          the rigid unit of its ring atom (it cannot turn
//                          with the ring's pucker: in proline the
//                          hydrogens of CD, which stay with N);
//   hydrogens of a that a torsion angle of their own turns about the bond
//                          to a (in proline those of CG, turned by CHI2):
//                          instead of their angles, the place that a and
//                          its three neighbours give b in the standard
//                          coordinates (a fixed combination of their
//                          positions) within ring_align_span of b. As
//                          angles, two such hydrogens would hold a turned
//                          group in a false minimum with b between them.
// With the other ring angles fixed by the tree, the closed rings form one
// family in CHI1 and the ring torsion CD-N-CA-CB (PHI less about 62
// degrees), symmetric under the mirror: the exo ring at the torsion t has
// the ring angles of the endo ring at -t. Along it CB-CG-CD widens quickly
// once |t| passes about 15 degrees, so its upper edge bounds both puckers:
// 1 degree admits the endo ring with PHI of about -82 to -57 and the exo
// ring with PHI of about -67 to -42 (4 degrees, the lower edge, would
// admit an exo ring up to PHI -34, which real prolines never take). The
// term is
//   T = ring_weight_factor * weight_vdw * sum over the bounds of viol^2
// (viol in A beyond the bound), so that it follows the repulsion through
// the protocols (softened with it in the hot phase of an annealing); in a
// minimisation of the whole molecule (minimize without level=, as at the
// end of a protocol), where no light body can start to race, the weight is
// ring_minimize_factor times higher, so that restraints that pull at a ring
// cannot strain it out of its windows. The minimisations by sequence range
// that fold a random start keep the weight of the dynamics: there the
// stiff term traps the fold (2kpu: two of ten kept conformers with target
// functions of 50-85). The sugar rings of nucleotides are
// closed by distance restraints instead (macro naring).
//
// The list is made with the molecule (iniseq, after links); the term
// hooks into the target function as target_hooks::ring.
#pragma once

#include <vector>

#include "support/offset_array.h"

namespace quarn {

inline constexpr double ring_bond_span = 0.01;      // A
inline constexpr double ring_angle_below = 4.0;     // degrees
inline constexpr double ring_angle_above = 1.0;     // degrees
inline constexpr double ring_hydrogen_span = 30.0;  // degrees
inline constexpr double ring_align_span = 0.12;     // A
inline constexpr double ring_weight_factor = 20.0;
inline constexpr double ring_minimize_factor = 50.0;
// Relative weight of the places: they turn groups of hydrogens alone,
// light bodies that a stiff term would make the fastest motion of the
// dynamics.
inline constexpr double ring_place_weight = 0.05;

// One bound of the term: atoms i, j of the molecule and the distance window.
struct RingBound {
  int i = 0;
  int j = 0;
  double lower = 0.0;
  double upper = 0.0;
};

// The place of atom b as atom a and its neighbours n[0..2] give it:
// x_a + sum of c[k] (x_n[k] - x_a), to lie within ring_align_span of x_b.
struct RingPlace {
  int a = 0;
  int b = 0;
  int n[3] = {0, 0, 0};
  double c[3] = {0.0, 0.0, 0.0};
};

// Builds the bounds of the current molecule (replacing those of an earlier
// one); none without ring-closing bonds.
void ring_closure_lists();

// The bounds of the current molecule (empty when it has none or the list
// belongs to an earlier molecule).
const std::vector<RingBound>& ring_closure_bounds();

// The places of the current molecule (as ring_closure_bounds).
const std::vector<RingPlace>& ring_closure_places();

// Sets the weight of a minimisation (true: ring_minimize_factor times that
// of the dynamics) and returns the setting before.
bool ring_closure_minimizing(bool on);

// Unweighted sum of the squared violations (A^2) of the bounds and places
// at the current coordinates, leaving out those with an atom that has no
// coordinates; keeps what the gradient needs.
double ring_closure_sum();

// Adds to values(r) (1..nr) the share of each residue in the weighted term
// at the current coordinates, as the target function counts it: each
// violated bound or place half to the residue of each of its two atoms.
void ring_closure_residues(Array<double>& values);

}  // namespace quarn
