/*
 * Inserts linker residues into the sequence where a new chain starts, and tells whether a library
 * entry or a residue is such a linker. insert_linkers collects the new names, numbers and cis
 * flags in local vectors, with linker_names choosing the residue names at each break, and writes
 * them to the shared arrays of quarndata at the end. An illegal number on the way therefore leaves
 * the sequence as it was. The library must be loaded before, because the kinds of residue are told
 * apart by the atoms of their entries.
 */
#include "molecule/linkers.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string_view>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "molecule/lookup.h"
#include "molecule/resnum.h"
#include "support/allocation.h"
#include "support/fixed_text.h"

namespace quarn {

namespace q = quarndata;

namespace {

// True when the residue type is a nucleotide (its residue proper holds the
// sugar atom C1').
bool nucleotide_type(const Str<5>& name) {
  const int t = residue_type(name.str());
  if (t == 0) return false;
  // Only the residue proper is searched, so that an overlap atom C1' of a neighbour does not make
  // the entry a nucleotide.
  for (int k = q::ifirat(t); k <= q::lasat(t); ++k) {
    if (txteq(q::atnaml(k, t), "C1'")) return true;
  }
  return false;
}

bool linker_name(const Str<5>& name) {
  const int t = residue_type(name.str());
  return t != 0 && linker_type(t);
}

// Linker residue names for a break after residue "before" and ahead of
// residue "after"; empty when the library lacks one of them.
std::vector<std::string> linker_names(const Str<5>& before, const Str<5>& after, int count) {
  const bool na1 = nucleotide_type(before);
  const bool na2 = nucleotide_type(after);
  // If the two sides differ in kind, the last linker makes the change: for count 3 from a
  // nucleotide to another type the names are LN, LN, LNA.
  std::vector<std::string> names(static_cast<std::size_t>(std::max(count, 0)), na1 ? "LN" : "LL");
  if (!names.empty() && na1 != na2) names.back() = na1 ? "LNA" : "LAN";
  for (const auto& n : names) {
    if (residue_type(n) == 0) return {};
  }
  return names;
}

}  // namespace

// An entry is a linker when all atoms of its residue proper have element codes of 200 or more. t
// must be a valid entry number, as it is used as an index without a check.
bool linker_type(int t) {
  for (int k = q::ifirat(t); k <= q::lasat(t); ++k) {
    if (q::iatel(q::iattyp(k, t)) < 200) return false;
  }
  return true;
}

bool linker_residue(int r) {
  // The order of the tests matters: irlib is read only once it is known to be allocated and r to
  // be within its bounds.
  return q::irlib.allocated() && r >= q::irlib.lbound() && r <= q::irlib.ubound() && q::irlib(r) >= 1 &&
         linker_type(q::irlib(r));
}

bool insert_linkers(const std::vector<bool>& starts, const std::vector<std::string>& chains, int count,
                    LinkerCount& added) {
  // starts and chains hold one element per residue, counted from 0. If either does not fit the
  // sequence, nothing is inserted and the call still succeeds.
  if (static_cast<int>(starts.size()) != q::nr || static_cast<int>(chains.size()) != q::nr) return true;
  std::vector<Str<5>> names;
  std::vector<Str<10>> numbers;
  std::vector<bool> cis;
  LinkerCount n;
  // Residue numbers in use (the sequence's and the linkers' so far).
  std::set<std::string, std::less<>> used;
  for (int k = 1; k <= q::nr; ++k) used.emplace(trimr(q::rnum(k).str()));
  for (int i = 1; i <= q::nr; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    // A break that already has a linker on either side gets no more.
    if (i > 1 && starts[u] && !linker_name(q::rnam(i - 1)) && !linker_name(q::rnam(i))) {
      const std::vector<std::string> kinds = linker_names(q::rnam(i - 1), q::rnam(i), count);
      if (kinds.empty()) {
        wrnmsg("Chains joined without linker residues between residues " + strp(q::rnum(i - 1)) + " and " +
               strp(q::rnum(i)) + ".");
      } else {
        // The highest residue number of the chain before the break.
        const std::string& chain = chains[u - 1];
        int top = 0;
        for (int k = 1; k <= q::nr; ++k) {
          if (chains[static_cast<std::size_t>(k - 1)] != chain) continue;
          Str<5> part, insertion;
          int number = 0;
          rsplit(q::rnum(k).str(), part, number, insertion, 0);
          top = std::max(top, number);
        }
        ++n.breaks;
        for (const std::string& kind : kinds) {
          std::string text;
          // With 57 as the highest number of chain A, the linkers become A58, A59 and so on.
          // Numbers in used are skipped, including those given to linkers at an earlier break of
          // the same chain.
          do text = chain + std::to_string(++top);
          while (used.count(trimr(text)) > 0);
          // The number arrays hold 10 characters, so a longer text would be cut.
          if (text.size() > 10 || !resnum_ok(text)) {
            errmsg("Illegal residue number " + strp(text) + ".");
            return false;
          }
          names.emplace_back(kind);
          numbers.emplace_back(text);
          used.emplace(trimr(text));
          cis.push_back(false);
          ++n.residues;
        }
      }
    }
    names.push_back(q::rnam(i));
    numbers.push_back(q::rnum(i));
    // The cis flag moves along with its residue, whose position shifts by the linkers inserted
    // before it.
    cis.push_back(q::cis(i));
  }
  added.breaks += n.breaks;
  added.residues += n.residues;
  const int total = static_cast<int>(names.size());
  // Without insertions the arrays already hold the result and need no resizing.
  if (total == q::nr) return true;
  salo(q::rnam, total, 0);
  salo(q::rnum, total, 0);
  lalo(q::cis, total, 0);
  for (int i = 1; i <= total; ++i) {
    const auto u = static_cast<std::size_t>(i - 1);
    q::rnam(i) = names[u];
    q::rnum(i) = numbers[u];
    q::cis(i) = cis[u];
  }
  q::nr = total;
  return true;
}

}  // namespace quarn
