#include "spectra/spectrum_store.h"

#include <gtest/gtest.h>

namespace quarn::spectrum_util {
namespace {

TEST(SpectrumStore, AddIndexAndDelete) {
  del_spectra();
  const int n = add_spectrum(2, {5, 3, 7, 9});
  EXPECT_EQ(n, 1);
  Spectrum& s = spectrum(n);
  EXPECT_EQ(s.size[2], 1);  // dimensions beyond ndim have one point
  EXPECT_EQ(s.points(), 15);
  s.at(5, 3) = 2.5f;
  s.at(1, 2) = -1.0f;
  EXPECT_FLOAT_EQ(s.data(15), 2.5f);  // last point, dimension 1 fastest
  EXPECT_FLOAT_EQ(s.data(6), -1.0f);
  EXPECT_EQ(add_spectrum(1, {4, 0, 0, 0}), 2);
  EXPECT_FLOAT_EQ(spectrum(1).at(5, 3), 2.5f);  // earlier spectra stay in place
  del_spectra();
  EXPECT_EQ(nspectra(), 0);
}

}  // namespace
}  // namespace quarn::spectrum_util
