// The assignment problem of the deposited 2kpu shifts: cohs for the
// backbone and beta atoms with the expected peaks of an HSQC, an HNCA, an
// HNCACB and an HBHA(CO)NH (spectra 1 to 4); every coh has its deposited
// shift as reference frequency, and stereo pairs are twins.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asndata.h"
#include "asn_problem.h"
#include "common/nef_shifts.h"
#include "common/test_data.h"

namespace quarn::testing_asn {

// NEF stereo names become the program's; the proton pairs are twins.
inline const std::map<std::string, std::string> kNames = {
    {"H", "H"},     {"N", "N"},     {"C", "C"},     {"CA", "CA"},   {"CB", "CB"}, {"HA", "HA"},
    {"HAx", "HA2"}, {"HAy", "HA3"}, {"HBx", "HB2"}, {"HBy", "HB3"}, {"HB", "HB"}};

inline const std::set<std::string> kBackbone = {"N", "H", "C", "CA", "HA", "HA2", "HA3", "QA"};

struct Problem {
  assigndata_class::assigndata d;
  std::vector<testing_asn::Peak> peaks;
};

inline void make_2kpu(Problem& p) {
  const auto nef = testing_nef::nef_shifts(test_data::data_file("real/2kpu/2kpu.nef"));
  ASSERT_GT(nef.shift.size(), 300u) << "no 2kpu shifts";
  // Cohs in residue order; residues numbered 1.. in sequence order.
  std::map<std::pair<int, std::string>, int> coh;
  std::vector<double> freqs;
  std::vector<std::pair<int, std::string>> info;  // residue, name
  std::map<int, int> resno;
  for (const auto& [seq, res] : nef.residue) resno[seq] = static_cast<int>(resno.size()) + 1;
  for (const auto& [key, value] : nef.shift) {
    const auto n = kNames.find(key.second);
    if (n == kNames.end()) continue;
    freqs.push_back(value);
    info.emplace_back(resno[key.first], n->second);
    coh[{key.first, n->second}] = static_cast<int>(freqs.size());
  }
  auto id = [&](int seq, const std::string& name) {
    const auto it = coh.find({seq, name});
    return it == coh.end() ? 0 : it->second;
  };
  // Spectra 1-4 in this order; every expected peak needs all its cohs.
  auto add = [&](int spec, double pexist, std::vector<int> cohs) {
    if (std::find(cohs.begin(), cohs.end(), 0) == cohs.end())
      p.peaks.push_back({spec, 0, cohs, pexist});
  };
  for (int spec = 1; spec <= 4; ++spec) {
    for (const auto& [seq, res] : nef.residue) {
      const int h = id(seq, "H");
      const int n = id(seq, "N");
      switch (spec) {
        case 1:
          add(1, 0.9, {h, n});
          break;
        case 2:
          add(2, 0.8, {h, n, id(seq, "CA")});
          add(2, 0.6, {h, n, id(seq - 1, "CA")});
          break;
        case 3:
          add(3, 0.5, {h, n, id(seq, "CB")});
          add(3, 0.4, {h, n, id(seq - 1, "CB")});
          break;
        default:
          for (const char* name : {"HA", "HA2", "HA3", "HB", "HB2", "HB3"})
            add(4, 0.7, {id(seq - 1, name), n, h});
      }
    }
  }
  testing_asn::build(p.d, freqs, p.peaks);
  testing_asn::measured(p.d, {0, 0, 0, 0});
  for (int s = 1; s <= 4; ++s) p.d.spec(s).degfrac = 0.1 * s;
  const int nres = static_cast<int>(resno.size());
  p.d.seq.nres = nres;
  p.d.seq.seqint2.allocate(1, nres);
  p.d.seq.seqint3.allocate(1, nres);
  for (int i = 1; i <= p.d.atoms.ncoh; ++i) {
    auto& c = p.d.atoms.cohs(i);
    c.res = info[static_cast<std::size_t>(i - 1)].first;
    c.name = info[static_cast<std::size_t>(i - 1)].second;
    c.depth = atom_class::depth(c.name.str());
    value_class::init_value(c.reffreq, c.measfreq, 0.02);
  }
  for (const auto& [key, i] : coh) {
    const std::string& name = key.second;
    if (name.size() == 3 && name[2] == '2') {
      const int j = id(key.first, name.substr(0, 2) + "3");
      if (j == 0) continue;
      auto& a = p.d.atoms.cohs(i);
      auto& b = p.d.atoms.cohs(j);
      a.twinid = j;
      a.twin = &b;
      b.twinid = i;
      b.twin = &a;
    }
  }
}

}  // namespace quarn::testing_asn
