// Spectrum types of NEF spectrum frames taken from their dimensions.
//
// Exporters describe a spectrum by free text (experiment_type
// '13C NOESY-HSQC'), by the isotope of each axis (axis_code 1H, 13C, 15N)
// and by the magnetisation transfers between the dimensions (loop
// nef_spectrum_dimension_transfer: "onebond", "through-space", ...). When
// the text is not the name of a library spectrum type, the type is taken
// from the axes and transfers:
//   - two 1H axes with a through-space transfer between them: NOESY
//     (dimension 1 is H1, dimension 2 H2);
//   - two 1H axes and one 13C or 15N axis, a one-bond transfer between the
//     heavy atom and one proton (H2) and a through-space transfer from the
//     other proton (H1) to H2 or the heavy atom: C13NOESY or N15NOESY, and
//     C13AROMNOESY when the 13C positions of the peaks lie in the aromatic
//     range.
// Anything else is not decided.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// One row of a frame's dimension-transfer loop (NEF dimension ids from 1).
struct NefTransfer {
  int dim1 = 0;
  int dim2 = 0;
  std::string type;  // "onebond", "through-space", "relayed", ...
};

// What each NEF dimension of a NOESY frame holds: the proton before the
// through-space step (H1 of the library types), the proton after it (H2,
// the one on the heavy atom), the heavy atom.
enum class NefRole { none, proton1, proton2, heavy_atom };

// A spectrum type taken from a frame's dimensions.
struct NefDerivedType {
  std::string name;              // library type: NOESY, N15NOESY or C13NOESY
  std::array<NefRole, 8> role{};  // role of NEF dimension d in role[d - 1]
  int heavy = 0;                 // NEF dimension of the 13C or 15N axis (0: none)
  bool carbon = false;           // the heavy atom is 13C
};

// Aromatic 13C shifts (ppm): the ring carbons of Phe, Tyr, Trp and His and
// the base carbons of nucleotides lie between these, aliphatic carbons
// below.
inline constexpr double kAromaticCarbonLow = 100.0;
inline constexpr double kAromaticCarbonHigh = 170.0;

// The type of a frame of axes.size() dimensions from its axis codes (one
// per NEF dimension, in dimension order; "" or "." when not given) and its
// transfers; nothing when it cannot be decided.
std::optional<NefDerivedType> derive_nef_type(std::span<const std::string> axes,
                                              std::span<const NefTransfer> transfers);

// True when more than half of the 13C positions lie in the aromatic range.
bool aromatic_carbon(std::span<const double> ppm);

// Name of the derived type once the 13C positions of its peaks are known:
// C13AROMNOESY for a 13C frame of aromatic positions, else type.name.
std::string nef_type_name(const NefDerivedType& type, std::span<const double> carbon_ppm);

// The dimensions of library spectrum type t (index) that hold the roles of
// the derived type: perm[d - 1] the type dimension of NEF dimension d,
// iel[j - 1] the element code of type dimension j. The type's first path
// must observe H1 before its through-space step, H2 after it and the heavy
// atom (13C or 15N as derived) bonded to H2; false when it does not.
bool nef_type_dimensions(int t, const NefDerivedType& type, std::span<int> perm, std::span<int> iel);

}  // namespace quarn
