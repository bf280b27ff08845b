// Fixture of the target-function tests: a handful of atoms at chosen
// coordinates (a rigid structure, so that no coordinate generation moves
// them), distance restraints in the store and short-range van der Waals
// pairs. Every setting and count the tests change is restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/vdw_atoms.h"
#include "calc/vdw_lists.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "data/pointers.h"

namespace quarn::tftest {

namespace qd = quarndata;

using Point = std::array<double, 3>;

class TargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wupl_ = qd::wupl, wlol_ = qd::wlol, wvdw_ = qd::wvdw;
    modetf_ = qd::modetf, nvpowr_ = qd::nvpowr;
    tfasym_ = qd::tfasym, tfoffs_ = qd::tfoffs, viocap_ = qd::viocap;
    level_ = qd::level, iswap_ = qd::iswap, iexpnd_ = qd::iexpnd, i0styp_ = qd::i0styp;
    indcap_ = qd::indcap, indpop_ = qd::indpop;
    qd::level = 100;
    // A molecule built by an earlier test leaves its short-range van der
    // Waals pairs and its count of target-function calls; the molecules
    // made here have no such pairs, and the tests count calls from 0.
    qd::nsvw = qd::nsvw0 = 0;
    qd::nfcn = 0;
    // Nor has any of them torsion angles: a tree left by an earlier test
    // (its angles already released) would be read by the list refresh.
    qd::nd = qd::ndfree = 0;
    // Nor van der Waals atoms: the long-range search of the list refresh
    // would read the atoms of that molecule, beyond these molecules' atoms.
    qd::navdw = 0;
  }
  void TearDown() override {
    qd::wupl = wupl_, qd::wlol = wlol_, qd::wvdw = wvdw_;
    qd::modetf = modetf_, qd::nvpowr = nvpowr_;
    qd::tfasym = tfasym_, qd::tfoffs = tfoffs_, qd::viocap = viocap_;
    qd::level = level_, qd::iswap = iswap_, qd::iexpnd = iexpnd_, qd::i0styp = i0styp_;
    qd::indcap = indcap_, qd::indpop = indpop_;
    qd::ndco = 0;
    alodco(0, 0);
    qd::nsvw = qd::nsvw0 = 0;
    qd::isvwa.deallocate();
    qd::svw.deallocate();
    qd::lrvdw = 0;
    qd::nupl = qd::nlol = qd::nvdws = qd::nvdw = 0;
    qd::mupl = qd::mupl1 = qd::mlol = qd::mlol1 = 0;
    qd::jupl1 = qd::jupl = qd::jlol1 = qd::jlol = qd::jvdw = 0;
    qd::jaswap = 0;
    qd::nfcn = qd::nswa = 0;
    qd::nr = qd::na = qd::nd = qd::ndfree = 0;
    for (Array<int>* a : {&qd::iar, &qd::irlev, &qd::iael, &qd::iaunit, &qd::iap, &qd::nqa1,
                          &qd::ias, &qd::ia1, &qd::ia2, &qd::inbd, &qd::idco, &qd::iac})
      a->deallocate();
    for (Array<double>* a : {&qd::bound, &qd::bound2, &qd::weight}) a->deallocate();
    qd::iqa.deallocate();
    qd::coo.deallocate();
  }

  // Atoms 1..n at the points, atom i in residue res[i-1] (residue levels
  // equal to the residue numbers).
  void molecule(const std::vector<Point>& x, const std::vector<int>& res) {
    const int n = static_cast<int>(x.size());
    int nr = 0;
    for (int r : res) nr = std::max(nr, r);
    qd::na = n;
    qd::nr = nr;
    qd::iar.allocate(1, n);
    qd::iael.allocate(1, n);
    qd::iap.allocate(1, n);
    qd::nqa1.allocate(1, n);
    qd::iqa.allocate(1, 4, 1, n);
    qd::iaunit.allocate(0, n);
    qd::ias.allocate(1, n);
    qd::coo.allocate(1, 3, 0, n);
    qd::irlev.allocate(1, nr);
    for (int r = 1; r <= nr; ++r) qd::irlev(r) = r;
    for (int a = 1; a <= n; ++a) {
      qd::iar(a) = res[static_cast<std::size_t>(a - 1)];
      qd::iael(a) = 6;
      qd::ias(a) = a;
      for (int k = 1; k <= 3; ++k) qd::coo(k, a) = x[static_cast<std::size_t>(a - 1)][k - 1];
    }
    qd::i0styp = 2;  // rigid: coordinates stay as given
  }

  // Makes atom p a pseudo atom standing for the atoms members.
  void pseudo(int p, const std::vector<int>& members) {
    qd::iael(p) = 0;
    qd::nqa1(p) = static_cast<int>(members.size());
    for (std::size_t k = 0; k < members.size(); ++k) qd::iqa(static_cast<long>(k) + 1, p) = members[k];
  }

  // Stores one restraint over the atom pairs: bound > 0 an upper limit,
  // < 0 a lower limit. Returns the row of its first pair.
  int restraint(const std::vector<std::pair<int, int>>& pairs, double bound, double w = 1.0) {
    const int first = qd::ndco + 1;
    const int n = qd::ndco + static_cast<int>(pairs.size());
    alodco(n, 100);
    for (int i = first; i <= n; ++i) {
      inidco(i);
      const auto& p = pairs[static_cast<std::size_t>(i - first)];
      qd::idcoa(1, i) = p.first;
      qd::idcoa(2, i) = p.second;
      qd::dco(i) = i == first ? bound : 0.0;
      qd::weidco(i) = w;
    }
    qd::ndco = n;
    dcopoi();
    return first;
  }

  // Short-range van der Waals pairs (a, b, limit); the first n_within lie
  // within one residue.
  void short_range(const std::vector<std::tuple<int, int, double>>& pairs, int n_within) {
    const int n = static_cast<int>(pairs.size());
    qd::isvwa.allocate(1, 2, 1, n);
    qd::svw.allocate(1, n);
    for (int i = 1; i <= n; ++i) {
      const auto& [a, b, lim] = pairs[static_cast<std::size_t>(i - 1)];
      qd::isvwa(1, i) = a;
      qd::isvwa(2, i) = b;
      qd::svw(i) = lim;
    }
    qd::nsvw = n;
    qd::nsvw0 = n_within;
  }

  // Six atoms in four residues; upper limits 1-4 (3.5 A, weight 2), 2-3
  // (2.0 A, kept) and the ambiguous 1-5 | 3-6 (3.0 A); lower limits 2-6
  // (5.0 A) and 1-2 (1.0 A, kept); short-range pairs 3-4 (2.6 A), 4-6
  // (2.0 A, kept) and 2-3 (2.0 A).
  void known_structure() {
    molecule({{0, 0, 0}, {1.5, 0, 0}, {3.0, 1.0, 0}, {4.0, 3.0, 1.0}, {6.0, 3.0, 2.0},
              {2.0, 4.0, 0.5}},
             {1, 1, 2, 3, 4, 4});
    restraint({{1, 4}}, 3.5, 2.0);
    restraint({{2, 3}}, 2.0);
    restraint({{1, 5}, {3, 6}}, 3.0);
    restraint({{2, 6}}, -5.0);
    restraint({{1, 2}}, -1.0);
    short_range({{3, 4, 2.6}, {4, 6, 2.0}, {2, 3, 2.0}}, 0);
  }

 private:
  double wupl_ = 0, wlol_ = 0, wvdw_ = 0, tfasym_ = 0, tfoffs_ = 0, viocap_ = 0;
  int modetf_ = 0, nvpowr_ = 0, level_ = 0, iswap_ = 0, iexpnd_ = 0, i0styp_ = 0;
  bool indcap_ = false, indpop_ = false;
};

}  // namespace quarn::tftest
