// The command hbpot (see hbpot_command.h).
#include "restraints/hbpot_command.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "restraints/contact_frame.h"
#include "restraints/contact_pdb.h"
#include "restraints/hbond_module.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn::hbond_module {

namespace qd = quarndata;

namespace {

// Carries out the hbpot actions and turns the state of the H-bond term into listings and PDB
// pairs. hbond_cmd picks a handler from its table: make replaces the donor and acceptor lists,
// while write and the H-bond listing bring the shared list up to date before they read it. The
// three PDB writers differ in where the pairs go; they take them from connection_pairs, which
// evaluates nothing and reads the list or map as last left.
std::string resnum_of(int a) { return std::string(qd::rnum(qd::iar(a)).str()); }
std::string resnam_of(int a) { return std::string(qd::rnam(qd::iar(a)).str()); }
std::string atnam_of(int a) { return std::string(qd::anam(a).str()); }

// Residue-number text, residue name and atom name of atom a, blank
// separated, for the standard-output listing.
std::string atom_label(int a) { return " " + resnum_of(a) + " " + resnam_of(a) + " " + atnam_of(a); }

void make(Array<Str<1000>>& args, int& nargs) {
  Array<bool> flags;
  // Leaving here keeps the previous donor and acceptor lists, as nothing has been changed yet.
  if (!contact_make_atoms(args, nargs, flags)) return;
  makedonoracceptorlistfromselection(flags);
  putlin(2, "H-bond potential set for " + plural(qd::nhbdnr, "donor") + " and " +
                plural(qd::nhbacc, "acceptor") + ".");
}

void show(Array<Str<1000>>& args, int& nargs) {
  params(args, nargs, "mode=hbond|acceptor|donor=hbond");
  if (haverr()) return;
  const std::string mode(trimr(fit(getpar("mode"), 20)));
  if (haverr()) return;
  if (mode == "acceptor") {
    printdonoracceptor(1);
  } else if (mode == "donor") {
    printdonoracceptor(2);
  } else {
    // This is the length before the rebuild in printhbonds, so it can differ from the "hbond
    // number" at the end; right after make it is 0.
    putlin(2, "hbondListLength " + intp(hbondlistlength));
    putlin(2, "weight_hbond " + realf(qd::whbond, 0, 3));
    // printhbonds runs just the three building stages; the evaluation here also brings the term's
    // energy state into being when no list exists yet.
    if (hbondlistlength == 0) hbond_fcn();
    printhbonds();
  }
}

void write(Array<Str<1000>>& args, int& nargs) {
  std::string path;
  // The path is settled first, so a rejected one costs no evaluation and leaves the H-bond list
  // untouched.
  if (!contact_write_path(args, nargs, "hbond.pdb", path)) return;
  // Called for its effect on the list, not for the energy: the writer below reads whatever records
  // are there.
  hbond_fcn();
  writeconnectionmaptopdb_topath(path, true);
}

}  // namespace

void printdonoracceptor(int mode) {
  // Mode 3 passes both tests and lists the acceptors ahead of the donors.
  if (mode == 1 || mode == 3) {
    for (int i = 1; i <= qd::nhbacc; ++i) {
      const int base = acceptoratoms(1, i), atom = acceptoratoms(2, i);
      // Residue number and name come from the base atom, the atom name from the acceptor itself;
      // the donor lines below add the base atom's name as well.
      putlin(2, strn(resnum_of(base), -10) + " " + strn(resnam_of(base), -5) + " " + strn(atnam_of(atom), -5));
    }
  }
  if (mode == 2 || mode == 3) {
    for (int k = 1; k <= qd::nhbdnr; ++k) {
      const int base = donoratoms(1, k), atom = donoratoms(2, k);
      putlin(2, strn(resnum_of(base), -10) + " " + strn(resnam_of(base), -5) + " " + strn(atnam_of(base), -5) +
                    " " + strn(atnam_of(atom), -5));
    }
  }
}

void printhbonds() {
  // Unconditional, unlike an evaluation, which may keep the old list. It must precede the loop
  // because it sets hbondlistlength and the burial values printed with each record.
  makehbonds();
  std::string text;
  for (int e = 1; e <= hbondlistlength; ++e) {
    const hbondentry& h = hbondlist(e);
    // accindex and dnrindex are positions in the group lists, which is how the burial arrays are
    // indexed; the atom numbers in the same record would not fit here.
    const double sacc = acceptorsasa(h.accindex), sdnr = donorsasa(h.dnrindex);
    // The angle between the bond directions and the per-bond energy are
    // not kept by the term; both columns show 0.
    std::string line = " CONTACT" + atom_label(h.iacceptor) + " -" + atom_label(h.idonor);
    line += " dist" + fmt_f(h.dist, 8, 3) + " theta" + fmt_f(0.0, 8, 3) + " fcn" + fmt_f(0.0, 8, 3);
    // The last column is the product of the two burial values: 0.5 and 0.4 give 0.200.
    line += " sasa acc" + fmt_f(sacc, 8, 3) + " sasa dnr" + fmt_f(sdnr, 8, 3) + " sasa" + fmt_f(sacc * sdnr, 8, 3);
    text += line + '\n';
  }
  putraw(text);
  putlin(2, "hbond number " + intp(hbondlistlength));
  const double sum = 0.0, lo = 0.0, hi = 0.0, avg = 0.0;
  putlin(2, "sum hbond " + realf(sum, 12, 5));
  putlin(2, "min hbond " + realf(lo, 12, 5));
  putlin(2, "max hbond " + realf(hi, 12, 5));
  putlin(2, "avg hbond " + realf(avg, 12, 5));
}

// The pairs of the contact list (listonly) or of the contact map.
static std::vector<contact_pdb::AtomPair> connection_pairs(bool listonly) {
  std::vector<contact_pdb::AtomPair> pairs;
  if (listonly) {
    for (int e = 1; e <= hbondlistlength; ++e) {
      const hbondentry& h = hbondlist(e);
      // For strengths set by sasa_hbond_fcn, 0.1 is reached at about 2.96 A, so longer H-bonds up
      // to the 4.0 A limit are in the list but not in the output.
      if (h.strength < widen(0.1f)) continue;
      contact_pdb::AtomPair p{h.iacceptor, h.idonor, {}};
      p.fields.name1 = contact_pdb::atom_name(h.iacceptor);
      p.fields.name2 = contact_pdb::atom_name(h.idonor);
      p.fields.resnum1 = contact_pdb::atom_resnum(h.iacceptor);
      p.fields.resnum2 = contact_pdb::atom_resnum(h.idonor);
      // Cut to the three characters of a PDB residue name: tag 1 gives HB1, and so does tag 12.
      p.fields.resname = ("HB" + contact_pdb::itoa(h.itag)).substr(0, 3);
      // Scaled to percent and given to both atoms: strength 0.5 is written as 50.
      p.fields.value1 = p.fields.value2 = 100.0 * h.strength;
      pairs.push_back(p);
    }
  } else {
    for (int i = 1; i <= qd::nhbacc; ++i) {
      const int acc = acceptoratoms(2, i);
      if (acc == 0) continue;
      for (int c = 1; c <= acceptorcontactnumber(i); ++c) {
        // The map holds donor positions, not atom numbers. The pair drawn from it ends at the
        // donor's base atom, whereas a pair from the H-bond list ends at the donor itself.
        const int d = acceptorcontactmap(c, i);
        const int b = donoratoms(1, d);
        if (b == 0) continue;
        contact_pdb::AtomPair p{acc, b, {}};
        p.fields.name1 = "AX1";
        p.fields.name2 = "AX2";
        p.fields.resnum1 = contact_pdb::atom_resnum(acc);
        p.fields.resnum2 = contact_pdb::atom_resnum(b);
        // These are the burial values of the last run that filled them: lengths after makesasa,
        // switched counts between 0 and 1 after sasa_hbond_fcn.
        p.fields.value1 = acceptorsasa(i);
        p.fields.value2 = donorsasa(d);
        pairs.push_back(p);
      }
    }
  }
  return pairs;
}

bool writeconnectionmaptopdb_topath(const std::string& path, bool listonly) {
  return contact_pdb::write_pairs_reported(path, connection_pairs(listonly), listonly, "H-bond", "H-bonds");
}

void writeconnectionmaptopdb_tounit(std::ostream& out, bool listonly) {
  contact_pdb::write_pair_lines(out, connection_pairs(listonly));
}

int writeconnectionmaptopdb_tostr(std::vector<std::string>& atoms, std::vector<std::string>& conects,
                                  bool listonly) {
  return contact_pdb::pair_texts(connection_pairs(listonly), atoms, conects);
}

void hbond_cmd(Array<Str<1000>>& args, int& nargs) {
  using Args = Array<Str<1000>>;
  using Run = void (*)(Args& a, int& n);
  // The sasa action drops the returned energy; its use is the refreshed map, burial values and
  // list that the evaluation leaves behind.
  static constexpr CommandAction<Run> actions[] = {
      {"make", make},
      {"write", write},
      {"show", show},
      {"sasa", [](Args&, int&) { hbond_fcn(); }},
  };
  static_assert(own_routines(actions));
  std::string action;
  // A null result means that no handler was chosen, and the command then ends without doing
  // anything more.
  if (const Run* run = parse_action(actions, "=make **", args, nargs, "hbond ", action)) (*run)(args, nargs);
}

}  // namespace quarn::hbond_module
