// A molecule built from the standard library and a small bundle of stored
// structures, for the tests of the writers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "common/standard_library.h"
#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "data/structure_store.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "io/library_reader.h"
#include "io/sequence_reader.h"
#include "molecule/build.h"

namespace quarn::writertest {

namespace q = quarndata;

// Reads the standard library and builds the molecule of the sequence file
// text seq.
inline void make_molecule(const std::string& seq) {
  ASSERT_TRUE(testing_library::read_standard_library());
  std::istringstream in(seq);
  getseq(in, 0);
  ASSERT_FALSE(haverr());
  iniseq();
  ASSERT_FALSE(haverr());
}

// Rotation about z by angle t (radians) followed by a translation.
inline void move(double& x, double& y, double& z, double t, double dx, double dy, double dz) {
  const double c = std::cos(t), s = std::sin(t);
  const double nx = c * x - s * y + dx;
  const double ny = s * x + c * y + dy;
  x = nx;
  y = ny;
  z += dz;
}

// Stores n structures: each is the current structure turned by k*0.7 rad
// about z and shifted, with a deterministic wobble of size wobble*k on
// every coordinate; all are selected.
inline void make_bundle(int n, double wobble) {
  alostr(n, 0);
  const int na = q::na;
  for (int k = 1; k <= n; ++k) {
    for (int i = 1; i <= na; ++i) {
      double x = q::coo(1, i), y = q::coo(2, i), z = q::coo(3, i);
      if (std::fabs(x) < 1e8) {
        x += wobble * (k - 1) * std::sin(1.3 * i);
        y += wobble * (k - 1) * std::cos(0.7 * i);
        z += wobble * (k - 1) * std::sin(2.1 * i + 0.5);
        move(x, y, z, 0.7 * (k - 1), 3.0 * (k - 1), -2.0 * (k - 1), 1.5 * (k - 1));
      }
      q::coo(1, na * k + i) = x;
      q::coo(2, na * k + i) = y;
      q::coo(3, na * k + i) = z;
    }
    for (int d = 1; d <= q::nd; ++d) q::dval(q::nd * k + d) = q::dval(d);
    q::target(k) = 0.5 * k;
    q::istyp(k) = 2;
  }
  q::isstr.allocate(1, n);
  q::ssel.allocate(1, n);
  for (int k = 1; k <= n; ++k) {
    q::isstr(k) = k;
    q::ssel(k) = true;
  }
  q::nsstr = n;
}

}  // namespace quarn::writertest
