// Brute-force recount of the links of an assignment: lists, counts and
// positions of the measured peaks, link-group counts and coh frequencies.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "assignment/asndata_records.h"
#include "assignment/asntools/peaklist_class.h"

namespace quarn::testing_asn {

// Recounts every record from the expected peaks' links.
inline void expect_links_consistent(const assigndata_class::assigndata& d) {
  // Sized one larger so that ids index directly; element 0 stays unused, since group 0 means no
  // group.
  std::vector<int> count(static_cast<std::size_t>(d.maxgroup + 1), 0);
  std::vector<int> nfreq(static_cast<std::size_t>(d.atoms.ncoh + 1), 0);
  std::vector<double> sum(static_cast<std::size_t>(d.atoms.ncoh + 1), 0.0);
  for (const auto& e : d.exps.exppeaks) {
    if (e.asspeak == 0) {
      EXPECT_EQ(e.asslink, 0) << "expected peak " << e.id;
      EXPECT_NE(e.state, 1) << "expected peak " << e.id;
      continue;
    }
    EXPECT_EQ(e.state, 1) << "expected peak " << e.id;
    const auto& s = d.spec(e.specid);
    // asslink is the position in the measured peak's list, so code that moves an id within the
    // list must update it too.
    EXPECT_EQ(peaklist_class::see_id(s.asslist(e.asspeak), e.asslink), e.id);
    for (int k = 1; k <= e.nrdim; ++k) {
      // Counted per expected peak: two of them on one measured peak add 2 to its group.
      if (s.resclass(e.asspeak, k) != 0) ++count[static_cast<std::size_t>(s.resclass(e.asspeak, k))];
      ++nfreq[static_cast<std::size_t>(e.cohs(k))];
      sum[static_cast<std::size_t>(e.cohs(k))] += s.ppm(k, e.asspeak);
    }
  }
  // The reverse direction: each id in a list must belong to an expected peak that points back to
  // this measured peak.
  for (const auto& s : d.spec)
    for (int p = 1; p <= s.npeaks; ++p) {
      ASSERT_EQ(s.nass(p), peaklist_class::get_size2(s.asslist(p))) << "peak " << p;
      for (int k = 1; k <= s.nass(p); ++k)
        EXPECT_EQ(d.exps.exppeaks(peaklist_class::see_id(s.asslist(p), k)).asspeak, p);
    }
  for (int g = 1; g <= d.maxgroup; ++g) {
    EXPECT_EQ(d.groupcount(g), count[static_cast<std::size_t>(g)]) << "group " << g;
    // An emptied group must give up its owner.
    if (d.groupcount(g) == 0) {
      EXPECT_EQ(d.groupowner(g), 0) << "group " << g;
    }
  }
  for (const auto& c : d.atoms.cohs) {
    const auto i = static_cast<std::size_t>(c.id);
    EXPECT_EQ(c.nfreq, nfreq[i]) << "coh " << c.id;
    EXPECT_EQ(c.state, nfreq[i] > 0 ? 1 : 2) << "coh " << c.id;
    // The frequency is the mean of the linked positions: 8.10 and 8.14 give 8.12. Without links it
    // must be exactly no_freq.
    if (nfreq[i] > 0)
      EXPECT_NEAR(c.measfreq, sum[i] / nfreq[i], 1e-9) << "coh " << c.id;
    else
      EXPECT_EQ(c.measfreq, no_freq) << "coh " << c.id;
  }
}

}  // namespace quarn::testing_asn
