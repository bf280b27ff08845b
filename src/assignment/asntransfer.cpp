#include "assignment/asntransfer.h"

#include <algorithm>
#include <vector>

#include "assignment/asnexpected.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn::assigndata_class {

namespace q = quarndata;

namespace {

// Whether measured peak m of s still has its source entry: in the store,
// of the spectrum's list, with its peak number and position.
bool source_intact(const spec_class::spec& s, std::int32_t m) {
  const std::int32_t o = s.peakrow(m);
  if (o < 1 || o > q::npeaks) return false;
  if (q::ipkl(o) != s.id || q::npk(o) != s.npk(m)) return false;
  for (long d = 1; d <= s.ndim; ++d)
    if (q::ppm(d, o) != s.ppm(d, m)) return false;
  return true;
}

// coppik and the picking-quality values, which coppik leaves alone.
void copy_entry(int from, int to) {
  coppik(from, to);
  q::qabs(to) = q::qabs(from);
  q::qrad(to) = q::qrad(from);
  q::qcon(to) = q::qcon(from);
}

// Whether source entries a and b (read at top + a, top + b) are entries of
// one peak: b is a or follows it within the peak's run of entries, with the
// same list and peak number.
bool same_peak(int top, int a, int b) {
  if (b < a) return false;
  const int first_b = b + std::min(q::inpk(top + b), 0);
  const int first_a = a + std::min(q::inpk(top + a), 0);
  return first_a == first_b && q::ipkl(top + a) == q::ipkl(top + b) &&
         q::npk(top + a) == q::npk(top + b);
}

}  // namespace

std::int32_t set_ipa(assigndata& data) {
  const std::int32_t np = q::npeaks;
  // Source entries and the number of new entries they need at most.
  std::vector<bool> source(static_cast<std::size_t>(np) + 1, false);
  long nass = 0;
  for (long k = 1; k <= data.nspec; ++k) {
    const auto& s = data.spec(k);
    for (std::int32_t m = 1; m <= s.npeaks; ++m) {
      // Measured peaks made from the entries of one peak were joined into
      // one run by an earlier transfer and may share their source entry.
      const bool shared = m > 1 && s.peakrow(m) == s.peakrow(m - 1);
      if (!source_intact(s, m) || (source[static_cast<std::size_t>(s.peakrow(m))] && !shared)) {
        errmsg("Peak lists have changed since the assignment problem was built: "
               "run initdata again.");
        return np;
      }
      source[static_cast<std::size_t>(s.peakrow(m))] = true;
      nass += peaklist_class::get_size2(s.asslist(m));
    }
  }
  // Room for every new entry below the old ones, which move to the top.
  const int n_all = static_cast<int>(2 * (nass + np));
  alopik(n_all, 0);
  const int top = n_all - np;  // old entry k is read at top + k
  for (int k = np; k >= 1; --k) copy_entry(k, top + k);
  int n = 0;
  for (long k = 1; k <= data.nspec; ++k) {
    auto& s = data.spec(k);
    std::int32_t first_exp = 0;
    std::int32_t last_exp = 0;
    allexppeaks_class::get_specpos(data.exps, static_cast<std::int32_t>(k), first_exp, last_exp);
    // The measured peaks made from the entries of one peak (a peak that
    // was assigned several times before) follow each other; they give one
    // run of entries, so that the peak keeps its number once and the peak
    // list can still be written and read back.
    std::int32_t m = 1;
    while (m <= s.npeaks) {
      std::int32_t last = m;
      while (last < s.npeaks && same_peak(top, s.peakrow(last), s.peakrow(last + 1))) ++last;
      std::int32_t t = 0;
      for (std::int32_t j = m; j <= last; ++j) t += peaklist_class::get_size2(s.asslist(j));
      const int f = n + 1;
      if (t == 0) {
        // Nothing assigned: one entry, a copy of the first source entry.
        ++n;
        inipik(n);
        copy_entry(top + s.peakrow(m), n);
        for (long d = 1; d <= 8; ++d) q::ipa(d, n) = 0;
        q::inpk(n) = 1;
      }
      for (std::int32_t j = m; j <= last && t > 0; ++j) {
        const int o = s.peakrow(j);
        auto& list = s.asslist(j);
        peaklist_class::tour(list);
        const std::int32_t nj = peaklist_class::get_size2(list);
        for (std::int32_t i = 1; i <= nj; ++i) {
          ++n;
          inipik(n);
          copy_entry(top + o, n);
          for (long d = 1; d <= 8; ++d) q::ipa(d, n) = 0;
          std::int32_t e = 0;
          peaklist_class::see_next(list, e);
          const auto& p = data.exps.exppeaks(e);
          for (long d = 1; d <= p.nrdim; ++d)
            if (p.cohs(d) >= 1) q::ipa(d, n) = data.atoms.cohs(p.cohs(d)).atom;
          q::ipmap(n) = e - first_exp + 1;
          q::inpk(n) = n == f ? t : f - n;
        }
      }
      // Each measured peak names an entry of its run (the last one when
      // the run is shorter than the group), so that the transfer can be
      // repeated.
      for (std::int32_t j = m; j <= last; ++j) s.peakrow(j) = std::min(f + (j - m), n);
      m = last + 1;
    }
  }
  // Entries of peak lists outside the problem, in their order. (Entries of
  // the problem's lists that no measured peak was made from, such as the
  // further entries of a previous transfer, are left out.)
  std::vector<std::int32_t> lists;
  for (long k = 1; k <= data.nspec; ++k) lists.push_back(data.spec(k).id);
  for (int o = 1; o <= np; ++o) {
    const int list = q::ipkl(top + o);
    if (source[static_cast<std::size_t>(o)] ||
        std::find(lists.begin(), lists.end(), list) != lists.end())
      continue;
    ++n;
    inipik(n);
    copy_entry(top + o, n);
  }
  alopik(n, 0);
  q::npeaks = n;
  return n;
}

}  // namespace quarn::assigndata_class
