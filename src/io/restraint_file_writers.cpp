// The aco, cco, rdc, csa and pcs branches of the write command.
#include "io/restraint_file_writers.h"

#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_restraints.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "io/csa_file.h"
#include "io/angle_restraint_writer.h"
#include "io/coupling_writers.h"

namespace quarn {

namespace qd = quarndata;

std::string write_angle_restraints(std::ostream& out, const std::string& file) {
  int n = 0;
  // The parameters structures and maxwidth are looked up only with redac; otherwise putaco gets -1
  // and 270.0 in their place.
  const bool redac = option("redac");
  putaco(out, option("xplor"), redac ? iparam("structures") : -1, redac ? rparam("maxwidth") : 270.0, n);
  // After an error the report is empty, and the angles are not counted.
  if (haverr()) return {};
  std::vector<char> restrained(static_cast<std::size_t>(std::max(qd::nd, 0)) + 1, 0);
  int angles = 0;
  // Goes through all stored restraints and counts an angle at its first one only: restraints on
  // angles 3, 3 and 8 give two angles. The marks are indexed by angle number, so iacod must not
  // exceed nd.
  for (int k = 1; k <= qd::naco; ++k) {
    char& f = restrained[static_cast<std::size_t>(qd::iacod(k))];
    if (f == 0) ++angles;
    f = 1;
  }
  return "Angle restraint file " + strq(file) + " written, " + plural(n, "restraint") + " for " +
         plural(angles, "angle") + ".";
}

std::string write_coupling_restraints(std::ostream& out, const std::string& file) {
  int n = 0;
  // The reported count is the one putcco hands back through n, not the stored total ncco.
  putcco(out, option("karpluscurves"), n);
  return "Coupling constant file " + strq(file) + " written, " + plural(n, "coupling") + ".";
}

std::string write_rdc_restraints(std::ostream& out, const std::string& file) {
  int n = 0;
  // The xplor option is passed on to putrdc; the report has the same wording with or without it.
  putrdc(out, option("xplor"), n);
  return "Residual dipolar coupling restraint file " + strq(file) + " written, " + plural(n, "restraint") + ".";
}

std::string write_csa_restraints(std::ostream& out, const std::string& file) {
  int n = 0;
  // No option is looked up for this kind; n comes back from putcsa.
  csa_module::putcsa(out, n);
  return "Chemical shift anisotropy restraint file " + strq(file) + " written, " + plural(n, "restraint") + ".";
}

std::string write_pcs_restraints(std::ostream& out, const std::string& file) {
  int n = 0;
  // As for CSA, putpcs gets just the stream and the counter that the report uses.
  putpcs(out, n);
  return "Pseudocontact shift restraint file " + strq(file) + " written, " + plural(n, "restraint") + ".";
}

}  // namespace quarn
