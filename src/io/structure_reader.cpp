// Reading coordinate and angle files into the structure store (read ang,
// cor, pdb, cif): one chosen structure into the current structure, or the
// whole bundle of the file into the store.
//
// Deviation: with "structure", every structure read on the way to the
// chosen one starts from the type that the options give (flexible, rigid
// or automatic), as in a bundle read, instead of inheriting the type that
// the reader decided for the structure before it.
#include "io/structure_reader.h"

#include <vector>

#include "analysis/structure_copy.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/structure_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/angle_file_reader.h"
#include "io/coordinate_reader.h"
#include "io/sequence_reader.h"
#include "molecule/build.h"

namespace quarn {

namespace {

namespace q = quarndata;

// What the molecule in memory carries that a sequence taken from the file
// drops with it: restraints, peaks and chemical shifts, as "1682 distance
// restraints, 66 angle restraints"; empty when it carries none.
std::string data_dropped() {
  long distances = 0, shifts = 0;
  for (int k = 1; k <= q::ndco; ++k)
    if (q::indco(k) > 0) ++distances;
  // A peak list's copy of an earlier list's shifts is not counted again.
  for (int l = static_cast<int>(q::shift.lbound(2)); l <= q::shift.ubound(2); ++l) {
    bool copy = false;
    for (int m = static_cast<int>(q::shift.lbound(2)); m < l && !copy; ++m) copy = same_shift_values(m, l);
    if (copy) continue;
    for (int a = 1; a <= q::na && a <= q::shift.ubound(1); ++a)
      if (q::has_shift(a, l)) ++shifts;
  }
  const std::pair<long, const char*> kinds[] = {
      {distances, "distance restraint"}, {q::naco, "angle restraint"}, {q::ncco, "coupling restraint"},
      {q::nrdc, "RDC restraint"},           {q::npcs, "PCS restraint"},   {q::ncsa, "CSA restraint"},
      {q::npeaks, "peak"},                  {shifts, "chemical shift"}};
  std::string text;
  for (const auto& [n, noun] : kinds) {
    if (n <= 0) continue;
    if (!text.empty()) text += ", ";
    text += plural(static_cast<int>(n), noun);
  }
  return text;
}

}  // namespace

void read_structures(Array<Str<1000>>& args, int& nargs, std::istream& in, StructureFile form,
                     const std::string& file, int mode) {
  const bool angles = form == StructureFile::angles;
  params(args, nargs,
         angles ? "structure=0<@i=1 append new"
                : "structure=0<@i=1 chains=*=* hetatm rigid flexible bfactor append new");
  if (haverr()) return;

  std::string name;
  int format = 0;
  int type = 1;
  Str<80> chains("*");
  bool hetatm = false;
  if (angles) {
    name = "Angle file";
  } else {
    if (form == StructureFile::own) {
      name = "DG coordinate file";
      format = 1;
    } else if (form == StructureFile::pdb) {
      name = "PDB coordinate file";
      format = option("bfactor") ? 2 : 3;
      hetatm = option("hetatm");
    } else {
      name = "mmCIF coordinate file";
      format = 4;
      hetatm = option("hetatm");
    }
    type = option("rigid") ? 2 : option("flexible") ? 1 : 0;
    getpar("chains", chains);
  }
  const bool append = option("append");
  const bool chosen = havpar("structure");
  const int wanted = chosen ? iparam("structure") : 0;

  // A new sequence from the file itself.
  if (q::nr == 0 || option("new")) {
    // The new molecule starts without the data of the old one: say what
    // goes, so that a bundle read with "new" after its restraints is not
    // taken for one that violates none.
    const std::string dropped = q::nr > 0 ? data_dropped() : std::string();
    LinkerCount linkers;
    extseq(in, format, chains, hetatm, mode, &linkers);
    if (haverr()) return;
    iniseq();
    if (haverr()) return;
    std::string bridged;
    if (linkers.breaks > 0)
      bridged = ", " + plural(linkers.breaks, "chain break") + " bridged by " + plural(linkers.residues, "linker residue");
    putlin(2, "Sequence read from file " + strq(file) + ", " + plural(q::nr, "residue") + bridged + ".");
    if (!dropped.empty())
      wrnmsg("The new molecule replaces the one in memory; its data are dropped with it: " + dropped + ".");
    in.clear();
    in.seekg(0);
  }
  q::i0styp = type;

  // With append the new structures go after the last stored one; an empty
  // slot before it (a structure cleared from the bundle) stays empty, so
  // that no stored structure is overwritten.
  int kept = 0;
  if (append) {
    for (int s = 1; s <= nstored(); ++s) {
      if (q::target(s) >= 0.0) kept = s;
    }
  }
  if (kept == 0 && q::istyp.allocated()) q::istyp(0) = 1;

  int next = 0;
  int nmiss = -1;
  int nfree = -1;
  // The free angles that the structures of an angle file leave undefined,
  // said once a structure with a data line is read (or the file is): a file
  // of another kind (a peak list, whose "#" lines each open a structure of
  // no data line) is refused at its first data line, and a warning for each
  // structure before it would only mislead.
  std::vector<int> undefined;
  const auto say_undefined = [&] {
    for (const int n : undefined)
      if (n > 0) wrnmsg(plural(n, "free angle") + " not defined.");
    undefined.clear();
  };
  // Every structure of a bundle is stored and the first one loaded at the
  // end, which sets up the reference geometry again.
  auto read_one = [&] {
    if (angles) {
      bool data = false;
      undefined.push_back(0);
      getang(in, q::tf, next, mode, &undefined.back(), &data);
      if (data && !haverr()) say_undefined();
    } else {
      q::i0styp = type;
      getcor(in, format, chains, hetatm, q::tf, next, mode, nmiss, nfree, !chosen);
    }
  };

  if (chosen) {
    for (int j = 1; j <= wanted; ++j) {
      if (next < 0) {
        errmsg(name + " does not contain enough structures.");
        return;
      }
      read_one();
      if (haverr()) return;
    }
    say_undefined();
    putlin(2, std::string(q::i0styp == 1 ? "Flexible structure " : "Rigid structure ") + strq(file) +
                  " read, f = " + realp(q::tf, 5) + ".");
    return;
  }

  // The whole bundle: the selection keeps only the kept structures.
  for (int p = 1; p <= q::nsstr; ++p) {
    if (q::isstr(p) > kept) {
      q::nsstr = p - 1;
      break;
    }
  }
  for (int s = kept + 1; s <= nstored(); ++s) {
    q::target(s) = -1.0;
    q::istyp(s) = 1;
  }
  int flexible = 0;
  int rigid = 0;
  for (int k = kept + 1;; ++k) {
    read_one();
    if (haverr()) return;
    copstr(0, k);
    ++q::nsstr;
    q::isstr(q::nsstr) = k;
    if (q::i0styp == 1) {
      ++flexible;
      putlin(4, "Flexible structure " + intp(k) + " read, f = " + realp(q::tf, 5) + ".");
    } else {
      ++rigid;
      putlin(4, "Rigid structure " + intp(k) + " read, f = " + realp(q::tf, 5) + ".");
    }
    if (next < 0) break;
  }
  copstr(1, 0);
  say_undefined();
  std::string counts;
  if (flexible == 0) {
    counts = plural(rigid, "rigid conformer");
  } else if (rigid > 0) {
    counts = intp(flexible) + " flexible, " + plural(rigid, "rigid conformer");
  } else {
    counts = plural(flexible, "flexible conformer");
  }
  putlin(2, name + " " + strq(file) + " read, " + counts + ".");
}

}  // namespace quarn
