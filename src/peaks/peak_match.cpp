// Match score of two peak lists: Gaussian overlaps of every peak of the
// first list with the peaks of the second, widths from the first list's
// tolerances.
#include "peaks/peak_match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "interpreter/results.h"
#include "data/spectradata.h"
#include "support/single_precision.h"

namespace quarn::peakmatch {

namespace q = quarndata;
namespace sd = spectradata;

namespace {

// exp(-z*z) is exactly 0 in double precision beyond this z*z.
constexpr double kUnderflow = 745.0;
// Cell width of the neighbour search in units of the Gaussian width
// (28^2 = 784 > 745).
constexpr double kCellWidths = 28.0;

// Number of '+'-separated names in a half.
int count_names(std::string_view half) {
  return 1 + static_cast<int>(std::count(half.begin(), half.end(), '+'));
}

}  // namespace

void splitstring(std::string_view text, char separator, int n, Array<Str<1000>>& parts) {
  const std::string_view t = trimr(text);
  std::size_t start = 0;
  for (int k = 1; k <= n; ++k) {
    const std::size_t p = t.find(separator, start);
    parts(k) = std::string(t.substr(start, p == std::string_view::npos ? t.npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
}

namespace {

// Splits each half of `dims` into its numdim '+'-separated dimension names
// (trimmed), column j holding the names of half j.
void split_dimension_names(int numdim, Array2<Str<1000>>& dimnames) {
  for (int j = 1; j <= 2; ++j) {
    Array<Str<1000>> part(1, numdim);
    splitstring(dims(j).str(), '+', numdim, part);
    for (int d = 1; d <= numdim; ++d) dimnames(d, j) = std::string(trim(part(d).str()));
  }
}

}  // namespace

void dealloc() {
  if (ppmlocation.allocated()) ppmlocation.deallocate();
  if (peaknums.allocated()) peaknums.deallocate();
  if (tolp.allocated()) tolp.deallocate();
}

void checkdimensions(const Array2<Str<1000>>& dimnames, int ndim, const Array<int>& lists,
                     const Array<Str<1000>>& listnames, Array2<int>& location, bool& error,
                     bool checknuclei, bool expected) {
  error = false;
  for (int j = 1; j <= 2; ++j) {
    int t = 0;
    if (expected) {
      for (int s = 1; s <= sd::nspec && t == 0; ++s)
        if (sd::spec(s).name == listnames(j).str()) t = s;
      if (t == 0) {
        // The name trimmed: as its whole field it ran 1000 characters.
        errmsg("peaklist " + std::string(trim(listnames(j).str())) + " not found in library.");
        dealloc();
        error = true;
        return;
      }
    } else {
      t = q::ipspec(lists(j));
      if (t < 1 || t > sd::nspec) {
        errmsg("Peak list " + strq(q::pklnam(lists(j)).str()) + " has no spectrum type.");
        dealloc();
        error = true;
        return;
      }
    }
    const sd::spectrum_type& type = sd::spec(t);
    for (int d = 1; d <= ndim; ++d) {
      int found = 0;
      for (int k = 1; k <= type.ndim && found == 0; ++k)
        if (type.dimnam(k) == dimnames(d, j).str()) found = k;
      if (found == 0) {
        errmsg("Selected dimension " + std::string(pad(dimnames(d, j).str(), 2).substr(0, 2)) +
               " not found in peaklist" + intn(j, 2) + ".");
        dealloc();
        error = true;
        return;
      }
      location(d, j) = found;
    }
  }
  if (!checknuclei) return;
  for (int d = 1; d <= ndim; ++d)
    if (q::ipel(location(d, 2), lists(2)) != q::ipel(location(d, 1), lists(1)))
      wrnmsg("Unequivalent dimensions selected in peaklists!");
}

bool resolve_lists() {
  if (q::npkl < 2) {
    errmsg("Exactly two peak lists must be selected.");
    return false;
  }
  const bool blank1 = trim(names(1).str()).empty(), blank2 = trim(names(2).str()).empty();
  if (blank1 || blank2) {
    if (q::npkl > 2) {
      errmsg("Two peak lists must be chosen for match.");
      return false;
    }
    // Exactly two lists: a blank name stands for its own side.
    if (!blank1 || !blank2) {
      errmsg("Two peak lists must be chosen for match.");
      return false;
    }
    numpkl(1) = 1;
    numpkl(2) = 2;
    return true;
  }
  // A list read from a peak file is named after it; one read from NEF
  // bears its frame's name, without the extension.
  auto held = [](const std::string& name) {
    for (int l = 1; l <= q::npkl; ++l)
      if (q::pklnam(l) == name) return true;
    return false;
  };
  for (int j = 1; j <= 2; ++j)
    if (names(j).str().find(".peaks") == std::string::npos && !held(names(j).str()))
      names(j) = names(j).str() + ".peaks";
  int found[2] = {0, 0};
  if (names(1) == names(2).str()) {
    for (int l = 1; l <= q::npkl; ++l) {
      if (!(q::pklnam(l) == names(1).str())) continue;
      if (found[0] == 0)
        found[0] = l;
      else if (found[1] == 0)
        found[1] = l;
    }
  } else {
    for (int l = 1; l <= q::npkl; ++l) {
      if (q::pklnam(l) == names(1).str())
        found[0] = l;
      else if (q::pklnam(l) == names(2).str())
        found[1] = l;
    }
  }
  if (names(1) == names(2).str() && found[0] != 0 && found[1] == 0) {
    // The same name twice asks for two lists of that name.
    errmsg("Only one peak list " + strq(names(1).str()) + " present; the same name twice needs two lists of it.");
    return false;
  }
  for (int j = 0; j < 2; ++j) {
    if (found[j] == 0) {
      errmsg("Peak list " + strq(names(j + 1).str()) + " not found.");
      return false;
    }
  }
  numpkl(1) = found[0];
  numpkl(2) = found[1];
  return true;
}

bool split_list_names(std::string_view peaks) {
  names(1) = "";
  names(2) = "";
  if (std::count(peaks.begin(), peaks.end(), ',') > 1) {
    errmsg("Peaks " + strq(std::string(trim(peaks))) + " must name two lists.");
    return false;
  }
  splitstring(peaks, ',', 2, names);
  for (int j = 1; j <= 2; ++j) names(j) = std::string(trim(names(j).str()));
  return true;
}

namespace {

// Cuts diml into the halves dims and sets numdim; false (with the error)
// unless there are two halves of as many names.
bool split_halves() {
  Array<Str<1000>> halves(1, 2);
  splitstring(diml.str(), ',', 2, halves);
  dims(1) = halves(1);
  dims(2) = halves(2);
  numdim = count_names(dims(2).str());
  if (count_names(dims(1).str()) != numdim || std::count(diml.str().begin(), diml.str().end(), ',') != 1) {
    errmsg("Dimensions " + strq(diml.str()) + " must name the same number of dimensions of both lists.");
    return false;
  }
  return true;
}

}  // namespace

bool prepare_lists(bool checknuclei) {
  dealloc();
  if (!split_halves()) return false;
  Array2<Str<1000>> dimnames(numdim, 2);
  split_dimension_names(numdim, dimnames);
  ppmlocation.allocate(numdim, 2);
  bool error = false;
  checkdimensions(dimnames, numdim, numpkl, names, ppmlocation, error, checknuclei, false);
  if (error) return false;

  n1 = n2 = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (q::ipkl(e) == numpkl(1)) ++n1;
    if (q::ipkl(e) == numpkl(2)) ++n2;
  }
  peaknums.allocate(2, std::max(n1, n2));
  int k1 = 0, k2 = 0;
  maxpossmatch = 0;
  for (int e = 1; e <= q::npeaks; ++e) {
    if (q::ipkl(e) == numpkl(1)) {
      peaknums(1, ++k1) = e;
      if (q::inpk(e) >= 1) ++maxpossmatch;
    }
    if (q::ipkl(e) == numpkl(2)) peaknums(2, ++k2) = e;
  }

  // Tolerances: the list's own when it gives any among its first numdim
  // dimensions, otherwise by nucleus.
  tolp.allocate(numdim, 2);
  for (int j = 1; j <= 2; ++j) {
    const int l = numpkl(j);
    bool own = false;
    for (int d = 1; d <= std::min(numdim, 8); ++d) own = own || q::tolpkl(d, l) > 0.0;
    for (int d = 1; d <= numdim; ++d) {
      const int k = ppmlocation(d, j);
      if (own) {
        tolp(d, j) = q::tolpkl(k, l);
      } else {
        const int c = q::ipel(k, l);
        tolp(d, j) = c == 1 ? widen(0.03f) : (c == 6 || c == 7) ? widen(0.4f) : 0.0;
      }
    }
  }
  // The widths come from the first list; a zero width has no Gaussian.
  for (int d = 1; d <= numdim; ++d) {
    if (!(tolp(d, 1) > 0.0) || !std::isfinite(tolp(d, 1))) {
      errmsg("Tolerance of dimension " + strp(trimr(dimnames(d, 1).str())) + " of peak list " +
             strq(q::pklnam(numpkl(1)).str()) + " is 0.");
      dealloc();
      return false;
    }
  }
  if (!(sigma > 0.0) || !std::isfinite(sigma)) {
    errmsg("Width factor sigma must be positive.");
    dealloc();
    return false;
  }
  // A width so small that its inverse overflows would turn the distance of
  // two coinciding peaks into 0 * inf, not a number, and lose their overlap.
  for (int d = 1; d <= numdim; ++d) {
    if (!std::isfinite(1.0 / (sigma * tolp(d, 1)))) {
      errmsg("Width factor sigma is too small for the tolerances of peak list " +
             strq(q::pklnam(numpkl(1)).str()) + ".");
      dealloc();
      return false;
    }
  }
  return true;
}

double calcrealmatch(const Array<double>& offsets) {
  if (!values_maxmatch.allocated() || values_maxmatch.size() != n1) values_maxmatch.allocate(1, n1);
  if (!peaknums_maxmatch.allocated() || peaknums_maxmatch.size() != n1)
    peaknums_maxmatch.allocate(1, n1);
  // An entry that takes no part has no partner, whatever an earlier match
  // of a list of the same length left in its place.
  values_maxmatch.fill(0.0);
  peaknums_maxmatch.fill(0);
  numpeaks = 0;
  double s = 0.0;
  const double kreal = std::max(sigma, 1.0) * static_cast<double>(maxpeaks);
  const long k = kreal < 1.0 ? 1 : static_cast<long>(std::min(kreal, 2.0e9));
  const long count = std::min<long>(k, n2);
  const double threshold = widen(0.1f);

  // Second-list positions and inverse widths, gathered once.
  std::vector<double> inv(numdim);
  for (int d = 1; d <= numdim; ++d) inv[d - 1] = 1.0 / (sigma * tolp(d, 1));
  std::vector<double> pos2(static_cast<std::size_t>(n2) * numdim);
  std::vector<char> first2(n2);
  for (int l = 1; l <= n2; ++l) {
    const int u = peaknums(2, l);
    first2[l - 1] = q::inpk(u) >= 1;
    for (int d = 1; d <= numdim; ++d)
      pos2[(l - 1) * numdim + (d - 1)] = q::ppm(ppmlocation(d, 2), u) + offsets(d);
  }
  // Cells of the second list's peaks, 28 widths wide: a peak outside the
  // neighbouring cells of a position has z^2 > 784 in some dimension, an
  // exactly vanishing term, so the search over those cells (in list order)
  // gives the same values, partners and sums as the scan of all peaks.
  const bool cells = numdim <= 3 && n2 > 64;
  std::unordered_map<std::uint64_t, std::vector<int>> grid;
  // Cells are clamped far inside the range of the integer (narrow widths put
  // the positions at huge cell numbers); clamping keeps the order of the
  // cells, so peaks in cells apart were apart before too.
  auto cell_of = [&](const double* x, int d) {
    const double c = std::floor(x[d] * inv[d] / kCellWidths);
    return static_cast<std::int64_t>(std::clamp(c, -1.0e15, 1.0e15));
  };
  auto key_of = [&](const std::int64_t* c) {
    std::uint64_t k = 0;
    for (int d = 0; d < numdim; ++d) k |= (static_cast<std::uint64_t>(c[d]) & 0x1FFFFF) << (21 * d);
    return k;
  };
  if (cells) {
    std::int64_t c[3];
    for (int l = 0; l < n2; ++l) {
      if (!first2[l]) continue;
      for (int d = 0; d < numdim; ++d) c[d] = cell_of(&pos2[static_cast<std::size_t>(l) * numdim], d);
      grid[key_of(c)].push_back(l);
    }
  }
  std::vector<int> candidates;
  if (!cells) {
    for (int l = 0; l < n2; ++l)
      if (first2[l]) candidates.push_back(l);
  }
  std::vector<double> g;
  std::vector<double> pos1(numdim);
  for (int i = 1; i <= n1; ++i) {
    const int e = peaknums(1, i);
    if (q::inpk(e) < 1) continue;
    for (int d = 1; d <= numdim; ++d) pos1[d - 1] = q::ppm(ppmlocation(d, 1), e);
    if (cells) {
      candidates.clear();
      std::int64_t base[3], c[3];
      for (int d = 0; d < numdim; ++d) base[d] = cell_of(pos1.data(), d);
      int around = 1;
      for (int d = 0; d < numdim; ++d) around *= 3;
      for (int m = 0; m < around; ++m) {
        int r = m;
        for (int d = 0; d < numdim; ++d) {
          c[d] = base[d] + (r % 3) - 1;
          r /= 3;
        }
        const auto it = grid.find(key_of(c));
        if (it != grid.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
      }
      std::sort(candidates.begin(), candidates.end());
      candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
    double best = 0.0;
    int partner = 0;
    double sum = 0.0;
    g.clear();
    for (const int l : candidates) {
      const double* p = &pos2[static_cast<std::size_t>(l) * numdim];
      double z2 = 0.0;
      for (int d = 0; d < numdim && z2 <= kUnderflow; ++d) {
        const double z = (pos1[d] - p[d]) * inv[d];
        z2 += z * z;
      }
      // Product of exp(-z^2) over the dimensions; exactly 0 when it underflows.
      double v = 0.0;
      if (z2 <= kUnderflow) {
        v = 1.0;
        for (int d = 0; d < numdim; ++d) {
          const double z = (pos1[d] - p[d]) * inv[d];
          v *= std::exp(-z * z);
        }
      }
      g.push_back(v);
      if (v > best) {
        best = v;
        partner = peaknums(2, l + 1);
      }
      sum += v;
    }
    values_maxmatch(i) = best;
    peaknums_maxmatch(i) = partner;
    // The count largest overlaps (the others are 0), summed in ascending
    // order; all of them in list order when count reaches N2.
    double t = 0.0;
    const long ng = static_cast<long>(g.size());
    if (count >= n2) {
      t = sum;
    } else if (count > 0 && ng > 0) {
      const long top = std::min(count, ng);
      std::nth_element(g.begin(), g.begin() + (ng - top), g.end());
      std::sort(g.begin() + (ng - top), g.end());
      for (long r = ng - top; r < ng; ++r) t += g[r];
    }
    s += t;
    if (t > threshold) ++numpeaks;
  }
  return -s;
}

void calcexpmatch(int& expmatch, int& artexpmatch, int& expref, int& explist) {
  expref = explist = expmatch = artexpmatch = 0;
  for (int r = 1; r <= sd::nexp; ++r) {
    if (sd::expik(r).list == 1) ++expref;
    if (sd::expik(r).list == 2) ++explist;
  }
  if (expref == 0 || explist == 0) return;
  for (int a = 1; a <= expref; ++a) {
    int m = 0;
    for (int b = expref + 1; b <= expref + explist; ++b) {
      bool same = true;
      for (int d = 1; d <= numdim && same; ++d)
        same = sd::expik(a).atoms(ppmlocation(d, 1)) == sd::expik(b).atoms(ppmlocation(d, 2));
      if (same) ++m;
    }
    if (m >= 1) {
      ++expmatch;
      artexpmatch += m;
    }
  }
}

void pmatch(Array<Str<1000>>& params, int& nparams) {
  quarn::params(params, nparams,
                "dimensions=* peaks=*= sigma=@r=1.0 maxpeaks=@i=10000 expected");
  if (haverr()) return;
  sigma = rparam("sigma");
  maxpeaks = iparam("maxpeaks");
  diml = getpar("dimensions");
  if (!split_list_names(getpar("peaks"))) return;

  if (option("expected")) {
    // The names are spectrum types; the lists are expected-peak lists 1 and 2.
    if (!split_halves()) return;
    Array2<Str<1000>> dimnames(numdim, 2);
    split_dimension_names(numdim, dimnames);
    ppmlocation.allocate(numdim, 2);
    bool error = false;
    checkdimensions(dimnames, numdim, numpkl, names, ppmlocation, error, false, true);
    if (!error) {
      int expmatch = 0, artexpmatch = 0, expref = 0, explist = 0;
      calcexpmatch(expmatch, artexpmatch, expref, explist);
      iresul("expref", expref);
      iresul("explist", explist);
      iresul("expmatch", expmatch);
      iresul("artexpmatch", artexpmatch);
      putlin(2, "Expected match is " + intp(expmatch) + ".");
    }
    dealloc();
    return;
  }

  if (resolve_lists() && prepare_lists(false)) {
    iresul("max possible match", maxpossmatch);
    Array<double> zero(1, std::max(numdim, 1));
    zero.fill(0.0);
    const double realmatch = std::abs(calcrealmatch(zero));
    rresul("realmatch", realmatch);
    iresul("numpini", numpeaks);
    putlin(2, "Peak match is " + realp(realmatch, 1) + ".");
  }
  dealloc();
}

}  // namespace quarn::peakmatch
