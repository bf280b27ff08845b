// The aco, cco, rdc, csa and pcs branches of the read command: options, what a
// read without append removes, the reader, and the summary line.
#include "io/restraint_file_readers.h"

#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/csa_file.h"
#include "io/angle_restraint_reader.h"
#include "io/coupling_reader.h"
#include "io/rdc_pcs_reader.h"

namespace quarn {

namespace qd = quarndata;

void read_angle_restraints(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file,
                           int mode) {
  params(args, nargs, "type=@i=1 append");
  if (haverr()) return;
  // The old restraints are dropped only after the options have parsed, so an option error leaves
  // them in place. The reset must also come before k is taken, because k marks where the new
  // restraints begin.
  if (!option("append")) qd::naco = 0;
  const int k = qd::naco;
  getaco(in, mode, iparam("type"));
  if (haverr()) return;
  // One mark per torsion angle, indexed directly by the angle number; element 0 keeps the
  // numbering from 1. The loop relies on iacod lying within 0..nd.
  std::vector<char> restrained(static_cast<std::size_t>(std::max(qd::nd, 0)) + 1, 0);
  int angles = 0;
  // Counts each angle once among the restraints of this file: new restraints on angles 5, 5 and 9
  // make three restraints for two angles. With append, an angle that was restrained before still
  // counts when this file restrains it.
  for (int i = k + 1; i <= qd::naco; ++i) {
    char& f = restrained[static_cast<std::size_t>(qd::iacod(i))];
    if (f == 0) ++angles;
    f = 1;
  }
  putlin(2, "Angle restraint file " + strq(file) + " read, " + plural(qd::naco - k, "restraint") + " for " +
                plural(angles, "angle") + ".");
}

void read_couplings(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode) {
  params(args, nargs, "append");
  if (haverr()) return;
  if (!option("append")) qd::ncco = 0;
  // With append this is the number of couplings already held, otherwise 0, so the difference below
  // covers this file alone.
  const int k = qd::ncco;
  getcco(in, mode);
  if (haverr()) return;
  putlin(2, "Coupling constants file " + strq(file) + " read, " + plural(qd::ncco - k, "coupling") + ".");
}

void read_rdc(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode) {
  params(args, nargs, "notensor append");
  if (haverr()) return;
  // Tensors and restraints are cleared together, so that a fresh read keeps neither without the
  // other.
  if (!option("append")) {
    qd::nrten = 0;
    qd::nrdc = 0;
  }
  // Both starting counts are taken after the reset and before getrdc changes them; the summary
  // reports the differences.
  const int t = qd::nrten;
  const int k = qd::nrdc;
  getrdc(in, option("notensor"), mode);
  if (haverr()) return;
  putlin(2, "RDC restraint file " + strq(file) + " read, " + plural(qd::nrten - t, "tensor") + ", " +
                plural(qd::nrdc - k, "restraint") + ".");
}

void read_pcs(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode) {
  params(args, nargs, "append");
  if (haverr()) return;
  if (!option("append")) {
    qd::npten = 0;
    qd::npcs = 0;
  }
  // With append, going from 2 tensors and 40 restraints to 3 and 65 is reported as 1 tensor and 25
  // restraints.
  const int t = qd::npten;
  const int k = qd::npcs;
  getpcs(in, mode);
  if (haverr()) return;
  putlin(2, "Pseudocontact shift restraint file " + strq(file) + " read, " + plural(qd::npten - t, "tensor") +
                ", " + plural(qd::npcs - k, "restraint") + ".");
}

void read_csa(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& file, int mode) {
  params(args, nargs, "append");
  if (haverr()) return;
  // The option is looked up once, and the same value steers both the reset here and getcsa, which
  // is told whether it adds to existing data.
  const bool append = option("append");
  if (!append) {
    qd::ntensor = 0;
    qd::ncsa = 0;
  }
  const int k = qd::ncsa;
  csa_module::getcsa(in, mode, append);
  if (haverr()) return;
  putlin(2, "CSA restraint file " + strq(file) + " read, " + plural(qd::ncsa - k, "restraint") + ".");
}

}  // namespace quarn
