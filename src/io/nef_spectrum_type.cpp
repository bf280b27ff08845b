// Spectrum types of NEF spectrum frames from their axis codes and
// transfers (see nef_spectrum_type.h).
#include "io/nef_spectrum_type.h"

#include <cstddef>

#include "data/spectrum_type.h"
#include "data/spectradata.h"

namespace quarn {

namespace sd = spectradata;

namespace {

// unknown covers every other code, including "" and "." for an axis that was not given, and one
// such axis is enough to leave the frame undecided.
enum class Nucleus { unknown, proton, carbon, nitrogen };

// The match is exact and case-sensitive, so "13c" or "C" gives unknown.
Nucleus nucleus(std::string_view code) {
  if (code == "1H") return Nucleus::proton;
  if (code == "13C") return Nucleus::carbon;
  if (code == "15N") return Nucleus::nitrogen;
  return Nucleus::unknown;
}

// True when the transfers join dimensions a and b by a transfer of the type.
bool joined(std::span<const NefTransfer> transfers, int a, int b, std::string_view type) {
  for (const NefTransfer& t : transfers) {
    // The order of the two ids does not matter: a row 3 to 2 joins dimensions 2 and 3 as well.
    if (t.type == type && ((t.dim1 == a && t.dim2 == b) || (t.dim1 == b && t.dim2 == a))) return true;
  }
  return false;
}

constexpr std::string_view kOneBond = "onebond";
constexpr std::string_view kThroughSpace = "through-space";

}  // namespace

std::optional<NefDerivedType> derive_nef_type(std::span<const std::string> axes,
                                              std::span<const NefTransfer> transfers) {
  const int n = static_cast<int>(axes.size());
  if (n < 2 || n > 3) return std::nullopt;
  std::vector<int> protons;
  int heavy = 0;
  Nucleus heavy_nucleus = Nucleus::unknown;
  // Dimension ids count from 1, which lets heavy == 0 mean that no heavy atom was found yet. A
  // second heavy axis ends the derivation here, a third proton only at the count below.
  for (int d = 1; d <= n; ++d) {
    const Nucleus x = nucleus(axes[static_cast<std::size_t>(d - 1)]);
    if (x == Nucleus::proton) {
      protons.push_back(d);
    } else if (x != Nucleus::unknown && heavy == 0) {
      heavy = d;
      heavy_nucleus = x;
    } else {
      return std::nullopt;
    }
  }
  // Each axis is by now a proton or the single heavy atom, so two protons on three axes also
  // guarantee that heavy is set.
  if (protons.size() != 2) return std::nullopt;
  NefDerivedType t;
  if (n == 2) {
    if (!joined(transfers, protons[0], protons[1], kThroughSpace)) return std::nullopt;
    t.name = "NOESY";
    t.role[static_cast<std::size_t>(protons[0] - 1)] = NefRole::proton1;
    t.role[static_cast<std::size_t>(protons[1] - 1)] = NefRole::proton2;
    return t;
  }
  // The proton on the heavy atom: exactly one of the two.
  const bool first = joined(transfers, protons[0], heavy, kOneBond);
  const bool second = joined(transfers, protons[1], heavy, kOneBond);
  // Equal flags mean that neither proton or both are bonded to the heavy atom, and H2 cannot be
  // told from H1.
  if (first == second) return std::nullopt;
  const int bonded = first ? protons[0] : protons[1];
  const int remote = first ? protons[1] : protons[0];
  // Example: axes 1H, 13C, 1H with onebond 3-2 and through-space 1-3 give bonded 3, remote 1 and
  // heavy 2, hence the roles proton1, heavy_atom, proton2.
  if (!joined(transfers, remote, bonded, kThroughSpace) && !joined(transfers, remote, heavy, kThroughSpace))
    return std::nullopt;
  t.carbon = heavy_nucleus == Nucleus::carbon;
  t.name = t.carbon ? "C13NOESY" : "N15NOESY";
  t.heavy = heavy;
  t.role[static_cast<std::size_t>(remote - 1)] = NefRole::proton1;
  t.role[static_cast<std::size_t>(bonded - 1)] = NefRole::proton2;
  t.role[static_cast<std::size_t>(heavy - 1)] = NefRole::heavy_atom;
  return t;
}

bool aromatic_carbon(std::span<const double> ppm) {
  std::size_t in = 0;
  for (const double v : ppm) in += v >= kAromaticCarbonLow && v <= kAromaticCarbonHigh ? 1 : 0;
  // The majority is strict: 2 of 4 positions are not enough, 3 of 5 are, and an empty list gives
  // false.
  return 2 * in > ppm.size();
}

std::string nef_type_name(const NefDerivedType& type, std::span<const double> carbon_ppm) {
  if (type.carbon && aromatic_carbon(carbon_ppm)) return "C13AROMNOESY";
  return type.name;
}

bool nef_type_dimensions(int t, const NefDerivedType& type, std::span<int> perm, std::span<int> iel) {
  // The index is checked first because spec(t) is looked up with it.
  if (t < 1 || t > sd::nspec) return false;
  const sd::spectrum_type& s = sd::spec(t);
  int n = 0;
  for (const NefRole r : type.role) n += r != NefRole::none ? 1 : 0;
  if (s.ndim != n || s.npath < 1 || !s.paths.allocated() || perm.size() < static_cast<std::size_t>(n) ||
      iel.size() < static_cast<std::size_t>(n))
    return false;
  const sd::transfer_path& p = s.paths(1);
  if (p.noefrom < 1 || p.noeto < 1 || !p.dimpos.allocated()) return false;
  // Type dimension observed at path position k (0: none).
  auto observed = [&](int k) {
    // Searches dimpos backwards, from path position to type dimension.
    for (int j = 1; j <= s.ndim && j <= p.dimpos.ubound(); ++j) {
      if (p.dimpos(j) == k) return j;
    }
    return 0;
  };
  const int j1 = observed(p.noefrom);
  const int j2 = observed(p.noeto);
  if (j1 == 0 || j2 == 0) return false;
  int jx = 0;
  if (n == 3) {
    // The remaining dimension, on an atom bonded to that of H2.
    jx = 6 - j1 - j2;
    if (jx < 1 || jx > 3 || jx == j1 || jx == j2) return false;
    const int kx = p.dimpos(jx);
    const int k2 = p.noeto;
    auto follows = [&](int a, int b) {
      if (a < 1 || a > p.npos) return false;
      for (const int c : p.succ(a)) {
        if (c == b) return true;
      }
      return false;
    };
    // The path may step from H2 to the heavy atom or the other way, so either order counts as
    // bonded.
    if (!follows(k2, kx) && !follows(kx, k2)) return false;
  }
  const int want_x = type.carbon ? 6 : 7;
  for (int j = 1; j <= n; ++j) {
    const int el = spectrum_dimension_element(t, j);
    // In two dimensions jx is 0 and matches no j, so both elements must be 1 (hydrogen). A
    // mismatch at a later j leaves iel partly filled, so its contents count only when the result
    // is true.
    if (el != (j == jx ? want_x : 1)) return false;
    iel[static_cast<std::size_t>(j - 1)] = el;
  }
  for (int d = 1; d <= n; ++d) {
    const NefRole r = type.role[static_cast<std::size_t>(d - 1)];
    // perm is written only after all checks have passed. With j1 = 1, j2 = 2 and jx = 3, the roles
    // proton1, heavy_atom, proton2 give perm 1, 3, 2.
    perm[static_cast<std::size_t>(d - 1)] = r == NefRole::proton1 ? j1 : r == NefRole::proton2 ? j2 : jx;
  }
  return true;
}

}  // namespace quarn
