// Connections between residues.
#include "assignment/asnconnect.h"

#include <algorithm>
#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asneval.h"
#include "assignment/asnneighbours.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/peaklist_class.h"

namespace quarn::eval_class {

using assigndata_class::assigndata;
namespace pl = peaklist_class;

namespace {

// Connection marks: 1 ">", 2 "<", 3 "-", 4 ".", 5 "*".
constexpr std::string_view kConnMarks = "><-.*";

// k runs from 1 to 5 and is shifted to a 0-based index: k = 1 reads '>' and k = 5 reads '*'.
char conn_mark(int k) { return kConnMarks[static_cast<std::size_t>(k - 1)]; }

// A cluster smaller than this isolates its cohs.
constexpr std::int32_t kIsolated = 5;
// Clusters up to this size are small.
constexpr std::int32_t kSmall = 20;

}  // namespace

// The name is compared at its full width of five characters, so each literal carries a trailing
// blank and a longer name that merely begins with HH12 does not match.
bool excluded_name(const Str<5>& name) {
  const std::string n = name.padded();
  return n == "HH12 " || n == "HH11 " || n == "HH21 " || n == "HH22 ";
}

// An excluded coh is skipped before anything is written, so its connect keeps the value it had.
// The list found is made anew for each coh, because its size alone gives the numerator.
void calc_connectcoh(assigndata& data, bool all) {
  for (std::int32_t i = 1; i <= data.atoms.ncoh; ++i) {
    auto& c = data.atoms.cohs(i);
    if (excluded_name(c.name)) continue;
    pl::peaklist found;
    pl::init_peaklist(found);
    if (all)
      assigndata_class::find_connneigh3(data, i, found);
    else
      assigndata_class::find_connneigh(data, i, found);
    // With 3 neighbours found out of 4 candidates the share is 0.75. A coh without candidates
    // divides by 1 instead of 0. The division is done in single precision and only its result is
    // widened.
    const float share = static_cast<float>(pl::get_size2(found)) /
                        static_cast<float>(std::max(pl::get_size2(c.neigh), 1));
    c.connect = static_cast<double>(share);
    pl::del_peaklist(found);
  }
}

// Builds two strings in parallel, one character per residue, and prints them below the sequence.
// Both arrays must cover residues 1 to nres, since label is also read at r - 1 and r + 1.
void display_connection(const assigndata& data, const Array<std::int32_t>& label,
                        const Array<std::int32_t>& smallest) {
  using output_class::print_outputmes;
  const std::int32_t n = std::max(data.seq.nres, 0);
  std::string conn;
  std::string isolated;
  for (std::int32_t r = 1; r <= n; ++r) {
    const std::int32_t l = label(r);
    char c;
    // Labels 7 7 7 0 3 give ">-<*.": the run of 7 opens, continues and closes, 0 means no label,
    // and 3 stands alone. The first and last residue have branches of their own so that no index
    // leaves the array.
    if (l == 0)
      c = conn_mark(5);
    else if (r == 1)
      c = n > 1 && l == label(2) ? conn_mark(1) : conn_mark(4);
    else if (r == n)
      c = l == label(r - 1) ? conn_mark(2) : conn_mark(4);
    else if (l == label(r - 1))
      c = l == label(r + 1) ? conn_mark(3) : conn_mark(2);
    else
      c = l == label(r + 1) ? conn_mark(1) : conn_mark(4);
    conn += c;
    isolated += smallest(r) < kIsolated ? '+' : ' ';
  }
  print_outputmes("", 1);
  print_outputmes("CONNECTION BETWEEN RESIDUES", 1);
  print_outputmes("Clusters of atoms are built. Two atoms are in the same cluster, if ", 1);
  print_outputmes("they are connected by at least one (path of) peak(s) wich is not degenerated.", 1);
  print_outputmes("connected cluster: >--<", 1);
  print_outputmes("Isolated atoms in residue, cluster < 5 atoms (+)", 1);
  print_outputmes("", 3);
  print_resblocks(data.seq, {conn, isolated});
}

// Works in three passes: merge labels along the connections, count the cohs per label, then reduce
// the counts to one label and one smallest size per residue for display_connection. The cluster
// sizes must be stored before the closing counts, which read c.cluster.
void cluster_connection(assigndata& data) {
  using namespace output_class;
  auto& atoms = data.atoms;
  const std::int32_t ncoh = std::max(atoms.ncoh, 0);
  // Slot 0 is there so that coh ids index directly. A coh with peaks starts as its own cluster
  // under its own id, the others start with 0.
  std::vector<std::int32_t> label(static_cast<std::size_t>(ncoh + 1), 0);
  for (std::int32_t i = 1; i <= ncoh; ++i)
    if (atoms.cohs(i).haspeaks) label[static_cast<std::size_t>(i)] = i;
  for (std::int32_t i = 1; i <= ncoh; ++i) {
    const auto& c = atoms.cohs(i);
    if (!c.haspeaks || c.state != 1 || !c.neighu.allocated()) continue;
    // neigh and neighu are read side by side, so the shorter of the two limits k.
    const std::int32_t m = std::min<std::int32_t>(pl::get_size2(c.neigh),
                                                  static_cast<std::int32_t>(c.neighu.size()));
    for (std::int32_t k = 1; k <= m; ++k) {
      if (!(c.neighu(k) > 0.0)) continue;
      const std::int32_t other = pl::see_id(c.neigh, k);
      const std::int32_t a = label[static_cast<std::size_t>(i)];
      const std::int32_t b = label[static_cast<std::size_t>(other)];
      if (a == b) continue;
      // The smaller label replaces the larger throughout the array, so earlier merges follow
      // along: if 8 and 9 already share label 8 and coh 3 connects to 8, all three end with label
      // 3.
      const std::int32_t hi = std::max(a, b);
      const std::int32_t lo = std::min(a, b);
      for (auto& l : label)
        if (l == hi) l = lo;
    }
  }
  std::vector<std::int32_t> members(label.size(), 0);
  for (std::int32_t i = 1; i <= ncoh; ++i) ++members[static_cast<std::size_t>(label[static_cast<std::size_t>(i)])];
  auto size_of = [&](std::int32_t i) {
    return members[static_cast<std::size_t>(label[static_cast<std::size_t>(i)])];
  };
  for (std::int32_t i = 1; i <= ncoh; ++i) {
    auto& c = atoms.cohs(i);
    c.cluster = c.state == 1 ? size_of(i) : 0;
  }

  const std::int32_t nres = std::max(data.seq.nres, 0);
  Array<std::int32_t> smallest(1, std::max(nres, 1));
  Array<std::int32_t> bblabel(1, std::max(nres, 1));
  Array<std::int32_t> bbsize(1, std::max(nres, 1));
  // No cluster exceeds ncoh, so the minimum can start there, and a residue without an assigned coh
  // keeps that value. bbsize starts at -1, below any size, so that the first coh of depth 0 is
  // taken.
  smallest.fill(ncoh);
  bblabel.fill(0);
  bbsize.fill(-1);
  for (std::int32_t i = 1; i <= ncoh; ++i) {
    const auto& c = atoms.cohs(i);
    if (c.res < 1 || c.res > nres) continue;
    if (c.state == 1) smallest(c.res) = std::min(smallest(c.res), size_of(i));
    // The residue shows the label of the largest cluster among its cohs of depth 0. The strict
    // comparison keeps the coh with the lower id when sizes are equal.
    if (c.depth == 0 && size_of(i) > bbsize(c.res)) {
      bbsize(c.res) = size_of(i);
      bblabel(c.res) = label[static_cast<std::size_t>(i)];
    }
  }
  display_connection(data, bblabel, smallest);

  auto count = [&](auto&& test) {
    std::int32_t k = 0;
    for (const auto& c : atoms.cohs)
      if (c.state == 1 && test(c)) ++k;
    return k;
  };
  auto line = [](std::string_view text, std::int32_t k) {
    clean_out();
    add_str2out1(text);
    add_int2out1(k);
    print_outputint(1);
  };
  line("Isolated atoms in clusters of size < 5:",
       count([](const atom_class::coh& c) { return c.cluster >= 1 && c.cluster < kIsolated; }));
  line("Atoms in small clusters of size 5-20:", count([](const atom_class::coh& c) {
         return c.cluster >= kIsolated && c.cluster <= kSmall;
       }));
  // Judged against the reference here and now, as eval would judge them: the
  // marks eval leaves belong to the assignment of its own call, or to none.
  if (data.haveref && !data.useshifts) {
    line("wrong in small cluster of <= 20:", count([](const atom_class::coh& c) {
           return c.cluster <= kSmall && c.reffreq.valset && !atom_class::match_freqass(c);
         }));
    line("without reference in small cluster of <= 20:", count([](const atom_class::coh& c) {
           return c.cluster <= kSmall && !c.reffreq.valset;
         }));
  }
}

}  // namespace quarn::eval_class
