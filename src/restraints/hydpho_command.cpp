// The command hydphopot (see hydpho_command.h).
#include "restraints/hydpho_command.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "restraints/contact_frame.h"
#include "restraints/contact_pdb.h"
#include "restraints/hydpho_module.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn::hydphob_module {

namespace qd = quarndata;

namespace {

// Carries out the hydphopot actions on the hydrophobic groups, each represented by one atom in
// hydphoatoms. The contact listing rebuilds the contacts itself and shows each one under both of
// its groups. The PDB writers share connection_pairs, which reads the contact list or map without
// rebuilding it, so a caller has to evaluate the term first, as the write action does with
// hydpho_fcn.
std::string atom_label(int a) {
  return " " + std::string(qd::rnum(qd::iar(a)).str()) + " " + std::string(qd::rnam(qd::iar(a)).str()) + " " +
         std::string(qd::anam(a).str());
}

void make(Array<Str<1000>>& args, int& nargs) {
  Array<bool> flags;
  // On this exit the groups of an earlier make stay in force.
  if (!contact_make_atoms(args, nargs, flags)) return;
  makehydrophoblistfromselection(flags);
  putlin(2, "hydrophobic potential set for " + plural(qd::nhydpho, "residue") + ".");
}

}  // namespace

void printhydphocontact() {
  // Must come first: it sets the list length and the group positions that the loops below rely on.
  makehydphos();
  struct Partner {
    int atom;
    double dist;
  };
  // Groups count from 1, so one extra element is made and element 0 stays empty. Each pos1 and
  // pos2 must lie within 1..nhydpho, as the indexing below is unchecked.
  std::vector<std::vector<Partner>> partners(static_cast<std::size_t>(qd::nhydpho) + 1);
  for (int e = 1; e <= hydpholistlength; ++e) {
    const hydphoentry& h = hydpholist(e);
    // Each record is entered twice: a contact between groups 2 and 5 puts the atom of 5 under 2
    // and the atom of 2 under 5, so it appears two times in the listing.
    partners[static_cast<std::size_t>(h.pos1)].push_back({h.atom2, h.dist});
    partners[static_cast<std::size_t>(h.pos2)].push_back({h.atom1, h.dist});
  }
  // Pushes out text still held in the stdio buffer, so that it cannot turn up after the listing.
  std::fflush(stdout);
  for (int c = 1; c <= qd::nhydpho; ++c) {
    const auto& list = partners[static_cast<std::size_t>(c)];
    // Groups without contacts are left out; the test also protects list.front() below, which needs
    // at least one element.
    if (list.empty()) continue;
    double shortest = list.front().dist;
    // Just the minimum is sought and the partners keep their record order: distances 6.2, 5.1 and
    // 7.0 give a heading of 5.100 and are then printed in that same order.
    for (const Partner& p : list) shortest = std::min(shortest, p.dist);
    std::string text = " CONTACT" + atom_label(hydphoatoms(c)) + " (min" + fmt_f(shortest, 8, 3) + ")\n";
    for (const Partner& p : list) text += "   -> " + atom_label(p.atom) + " dist" + fmt_f(p.dist, 8, 3) + "\n";
    putraw(text);
  }
  std::fflush(stdout);
}

void mychkgrad() { contact_chkgrad(); }

// The pairs of the contact list (listonly) or of the contact map.
static std::vector<contact_pdb::AtomPair> connection_pairs(bool listonly) {
  std::vector<contact_pdb::AtomPair> pairs;
  // Fills what both kinds of pair have in common; names and values are left to the branches below.
  auto pair_of = [](int a, int b) {
    contact_pdb::AtomPair p{a, b, {}};
    p.fields.resnum1 = contact_pdb::atom_resnum(a);
    p.fields.resnum2 = contact_pdb::atom_resnum(b);
    return p;
  };
  if (listonly) {
    for (int e = 1; e <= hydpholistlength; ++e) {
      const hydphoentry& h = hydpholist(e);
      contact_pdb::AtomPair p = pair_of(h.atom1, h.atom2);
      p.fields.name1 = contact_pdb::atom_name(h.atom1);
      p.fields.name2 = contact_pdb::atom_name(h.atom2);
      // The value fields carry the contact distance in A, the same for both atoms, not a strength
      // in percent as for the H-bonds.
      p.fields.value1 = p.fields.value2 = h.dist;
      pairs.push_back(p);
    }
  } else {
    for (int i = 1; i <= qd::nhydpho; ++i) {
      if (hydphoatoms(i) == 0) continue;
      for (int c = 1; c <= hydphocontactnumber(i); ++c) {
        // The map stores group positions, so a second lookup in hydphoatoms is needed to reach the
        // atom. A 0 there means no atom, and the pair is dropped.
        const int b = hydphoatoms(hydphocontactmap(c, i));
        if (b == 0) continue;
        contact_pdb::AtomPair p = pair_of(hydphoatoms(i), b);
        p.fields.name1 = "AX1";
        p.fields.name2 = "AX2";
        // Pairs from the map keep the default value fields, as no distance is looked up for them.
        pairs.push_back(p);
      }
    }
  }
  return pairs;
}

bool writeconnectionmaptopdb_topath(const std::string& path, bool listonly) {
  return contact_pdb::write_pairs_reported(path, connection_pairs(listonly), listonly, "hydrophobic contact",
                                           "Hydrophobic contacts");
}

void writeconnectionmaptopdb_tounit(std::ostream& out, bool listonly) {
  contact_pdb::write_pair_lines(out, connection_pairs(listonly));
}

// The result is the number of pairs, with the texts returned through the two vectors.
int writeconnectionmaptopdb_tostr(std::vector<std::string>& atoms, std::vector<std::string>& conects,
                                  bool listonly) {
  return contact_pdb::pair_texts(connection_pairs(listonly), atoms, conects);
}

void hydpho_cmd(Array<Str<1000>>& args, int& nargs) {
  using Args = Array<Str<1000>>;
  using Run = void (*)(Args& a, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"make", make},
      {"write",
       [](Args& a, int& n) {
         std::string path;
         if (!contact_write_path(a, n, "hydpho.pdb", path)) return;
         // Without groups there is nothing to evaluate; the writer is still called and works from
         // the contact list as it stands.
         if (qd::nhydpho > 0) hydpho_fcn();
         writeconnectionmaptopdb_topath(path, true);
       }},
      {"show",
       [](Args& a, int& n) {
         params(a, n, "mode=hbond|acceptor|donor=hbond");
         if (haverr()) return;
         const std::string mode(trimr(fit(getpar("mode"), 20)));
         if (haverr()) return;
         // Only the contact listing is defined; acceptor and donor print nothing.
         if (mode != "hbond") return;
         // Evaluates the term when no contacts are listed yet. The listing then rebuilds them in
         // any case, so distances shown belong to the current coordinates.
         if (hydpholistlength == 0 && qd::nhydpho > 0) hydpho_fcn();
         printhydphocontact();
       }},
      {"check", [](Args&, int&) { mychkgrad(); }},
  };
  static_assert(own_routines(actions));
  // Unset options are looked up under the same names as those of hbpot.
  std::string action;
  // The handler runs after parse_action has returned, on the same args and nargs; a null pointer
  // skips it.
  if (const Run* run = parse_action(actions, "=make **", args, nargs, "hbond ", action)) (*run)(args, nargs);
}

}  // namespace quarn::hydphob_module
