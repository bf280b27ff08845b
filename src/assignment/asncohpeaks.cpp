/*
 * Walks the expected-peak list of a coh and appends selected peak numbers to lists owned by the
 * caller, skipping numbers already there. One path filters by activity, spectrum and residue; the
 * other turns the peaks of two cohs into rows, exchanges the two cohs in one table and reports
 * rows missing from the other. Both walks move the coh's own peakit cursor through get_nextpeak,
 * so a caller's unfinished walk over the same coh loses its place.
 */
#include "assignment/asncohpeaks.h"

#include <array>
#include <set>
#include <vector>

#include "assignment/asncohs.h"

namespace quarn::assigndata_class {

namespace pl = peaklist_class;

namespace {

// A null pointer means no filter, while an unallocated array is a filter that matches nothing.
bool listed(const Array<std::int32_t>* spectra, std::int32_t s) {
  if (spectra == nullptr) return true;
  if (!spectra->allocated()) return false;
  for (const std::int32_t x : *spectra)
    if (x == s) return true;
  return false;
}

void append(pl::peaklist& list, std::int32_t e) {
  if (!pl::in_list(list, e)) pl::add_peak(list, e);
}

// Spectrum and the cohs of dimensions 1..8 (0 beyond ndim).
using Row = std::array<std::int32_t, 9>;

struct Table {
  std::vector<Row> rows;
  std::vector<std::int32_t> peaks;  // expected peak of each row
};

// Inactive peaks are kept here, unlike in get_peaksofcoh. Unused dimensions stay 0, so rows of
// peaks with different nrdim can still be compared.
Table table_of(assigndata& data, std::int32_t coh, const Array<std::int32_t>* spectra) {
  Table t;
  auto& c = data.atoms.cohs(coh);
  std::int32_t e = 0;
  atom_class::get_nextpeak(c, e, true);
  for (; e != 0; atom_class::get_nextpeak(c, e)) {
    const auto& p = data.exps.exppeaks(e);
    if (!listed(spectra, p.specid)) continue;
    Row r{};
    r[0] = p.specid;
    for (long d = 1; d <= p.nrdim && d <= 8; ++d) r[static_cast<std::size_t>(d)] = p.cohs(d);
    t.rows.push_back(r);
    t.peaks.push_back(e);
  }
  return t;
}

}  // namespace

void get_peaksofcoh(assigndata& data, atom_class::coh& c, peaklist_class::peaklist& list,
                    const Array<std::int32_t>* spectra, std::optional<bool> sameres) {
  std::int32_t e = 0;
  atom_class::get_nextpeak(c, e, true);
  for (; e != 0; atom_class::get_nextpeak(c, e)) {
    const auto& p = data.exps.exppeaks(e);
    if (!p.active || !listed(spectra, p.specid)) continue;
    if (sameres.value_or(false) && p.firstres != c.res) continue;
    append(list, e);
  }
}

void find_differingpeaks(assigndata& data, std::int32_t a, std::int32_t b,
                         peaklist_class::peaklist& lista, peaklist_class::peaklist& listb,
                         const Array<std::int32_t>* spectra) {
  Table ta = table_of(data, a, spectra);
  const Table tb = table_of(data, b, spectra);
  const std::int32_t ha = data.atoms.cohs(a).aux1;
  const std::int32_t hb = data.atoms.cohs(b).aux1;
  // The else-if chain changes each entry at most once, so an exchanged coh is not changed back.
  // With a=5, b=9, ha=4, hb=8, the row (2, 5, 4, 30) becomes (2, 9, 8, 30); k starts at 1 to leave
  // the spectrum alone.
  for (auto& r : ta.rows) {
    for (std::size_t k = 1; k < r.size(); ++k) {
      std::int32_t& x = r[k];
      if (x == a) {
        x = b;
      } else if (x == ha) {
        x = hb;
      } else if (x == b) {
        x = a;
      } else if (x == hb) {
        x = ha;
      }
    }
  }
  // Sets of rows make each comparison logarithmic; the lists are appended
  // to in row order.
  const std::set<Row> rowsa(ta.rows.begin(), ta.rows.end());
  const std::set<Row> rowsb(tb.rows.begin(), tb.rows.end());
  for (std::size_t i = 0; i < ta.rows.size(); ++i)
    if (rowsb.count(ta.rows[i]) == 0) append(lista, ta.peaks[i]);
  for (std::size_t j = 0; j < tb.rows.size(); ++j)
    if (rowsa.count(tb.rows[j]) == 0) append(listb, tb.peaks[j]);
}

}  // namespace quarn::assigndata_class
