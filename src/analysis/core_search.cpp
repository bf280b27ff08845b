#include "analysis/core_search.h"

#include <algorithm>

#include "analysis/bundle_rmsd.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Number of gaps between the ranges of core residues 1 .. nr.
int gaps(const Array<bool>& core) {
  int segments = 0;
  for (int r = 1; r <= q::nr; ++r)
    if (core(r) && !core(r + 1)) ++segments;
  return std::max(0, segments - 1);
}

// Gaps when residue r leaves the core.
int gaps_without(Array<bool>& core, int r) {
  core(r) = false;
  const int g = gaps(core);
  core(r) = true;
  return g;
}

int selected_atoms(const Array<bool>& w, int first, int last) {
  int n = 0;
  for (int a = first; a <= last; ++a)
    if (w(a)) ++n;
  return n;
}

// Mean RMSD of the bundle on selection w without the atoms of residue r.
double rmsd_without(const Array<bool>& w, int r) {
  Array<bool> reduced = w;
  for (int a = q::ifira(r); a < q::ifira(r + 1); ++a) reduced(a) = false;
  return mean_rmsd(reduced);
}

}  // namespace

void ovrlay(const Array<bool>& fixed, double gap_factor, double relative_decrease,
            double absolute_decrease, int gap_width, Array<bool>& core, double rmsd_limit) {
  const int nr = q::nr, na = q::na;
  if (q::nsstr == 0) {
    errmsg("No structures selected.");
    return;
  }
  if (na < 1 || selected_atoms(q::asel, 1, na) == 0) {
    errmsg("No atoms selected.");
    return;
  }
  // Atoms without coordinates in a selected structure (linker residues,
  // atoms a file left out) take no part: no RMSD holds them, and a residue
  // of such atoms alone is no part of the core.
  const std::vector<bool> placed = q::placed_in_selected_structures();
  Array<bool> w = q::asel;
  for (int a = 1; a <= na; ++a)
    if (w(a) && !placed[static_cast<std::size_t>(a)]) w(a) = false;
  int c = 0;
  for (int r = 1; r <= nr; ++r) {
    core(r) = selected_atoms(w, q::ifira(r), q::ifira(r + 1) - 1) > 0;
    if (core(r)) ++c;
  }
  core(nr + 1) = false;
  auto remove = [&](int r) {
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a) w(a) = false;
    core(r) = false;
    --c;
  };
  auto movable = [&](int r) { return core(r) && !fixed(r); };

  while (true) {
    const int c0 = c;
    const int g = gaps(core);
    const double rms = armsd(w, 0);
    if (rms < rmsd_limit || rms <= 0.0) break;

    for (int r = 1; r <= nr; ++r)
      if (movable(r) && (r == 1 || !core(r - 1)) && (r == nr || !core(r + 1))) remove(r);
    if (c != c0) continue;

    // The residues with the largest mean displacement (armsd above), one
    // whose removal keeps the number of gaps and one that splits a range.
    int end = 0, split = 0;
    double end_disp = 0.0, split_disp = 0.0;
    for (int r = 1; r <= nr; ++r) {
      if (!movable(r)) continue;
      double sum = 0.0;
      int n = 0;
      for (int a = q::ifira(r); a < q::ifira(r + 1); ++a)
        if (w(a)) sum += q::adisp(a), ++n;
      const double disp = sum / n;
      const int g1 = gaps_without(core, r);
      if (g1 < g) fatmsg("Error in structure overlay.");
      if (g1 == g) {
        if (disp >= end_disp) end_disp = disp, end = r;
      } else if (disp >= split_disp) {
        split_disp = disp, split = r;
      }
    }
    // A removal that leaves too few atoms for an RMSD (armsd gives -1) is
    // no decrease: counted as one of rms + 1, it cut a core down to a
    // single residue, printed with an RMSD of -1.00 A.
    double end_decrease = 0.0, split_decrease = 0.0;
    if (end > 0) {
      const double without = rmsd_without(w, end);
      if (without < 0.0) end = 0; else end_decrease = rms - without;
    }
    if (split > 0) {
      const double without = rmsd_without(w, split);
      if (without < 0.0) split = 0; else split_decrease = (rms - without) * gap_factor;
    }
    int u = split_decrease > end_decrease ? split : end;
    double y = split_decrease > end_decrease ? split_decrease : end_decrease;
    if (u == 0) break;

    const int nu = selected_atoms(w, q::ifira(u), q::ifira(u + 1) - 1);
    const int nw = selected_atoms(w, 1, na);
    const double frac = static_cast<double>(static_cast<float>(nu) / static_cast<float>(nw));
    const double thr = (static_cast<double>(3.0f / static_cast<float>(c)) + relative_decrease) * frac;
    auto accepted = [&] { return y / rms >= thr || y >= absolute_decrease * frac; };
    if (!accepted()) {
      for (int r = 1; r <= nr; ++r) {
        if (!movable(r)) continue;
        const double without = rmsd_without(w, r);
        if (without < 0.0) continue;
        double d = rms - without;
        if (gaps_without(core, r) != g) d *= gap_factor;
        if (d > y) y = d, u = r;
      }
      if (!accepted()) break;
    }
    remove(u);
  }

  // Narrow gaps between remaining residues come back.
  for (int r = 2; r <= nr - 1; ++r) {
    if (core(r) || !core(r - 1)) continue;
    int next = r + 1;
    while (next <= nr && !core(next)) ++next;
    if (next > nr || next - r >= gap_width) continue;
    for (int t = r; t < next; ++t) {
      for (int a = q::ifira(t); a < q::ifira(t + 1); ++a) w(a) = q::asel(a) && placed[static_cast<std::size_t>(a)];
      core(t) = true;
    }
  }
  q::asel = w;
}

}  // namespace quarn
