// Writer of torsion-angle restraint files (write aco) and the
// normalisation of an angle interval.
#pragma once

#include <ostream>
#include <string>

namespace quarn {

// Brings the interval lower..upper (radians, each within 0..2pi, lower
// above upper for an interval through 0) into the form in which it is
// shown: an interval through 0 gets a negative lower or an upper beyond
// 2pi, whichever is shorter to write; an interval lying mostly above pi is
// moved down by 2pi (300..320 degrees becomes -60..-40).
void aconor(double& lower, double& upper);

// Replaces the limit fields lo and hi (degrees, written by the caller with
// one decimal) by fields of nine with four decimals when one decimal makes
// them the same angle (an interval of almost no width or almost the whole
// circle), which the readers refuse. lower, upper: the limits in degrees.
void widen_limits(double lower, double upper, std::string& lo, std::string& hi);

// Writes the angle restraints to out. xplor: X-PLOR dihedral restraints.
// structures < 0: the system's own format, which the reader takes back;
// structures >= 0: restraints derived from the angle statistics (iallow)
// of angles seen in at least that many structures, with allowed intervals
// of at most maxwidth degrees, compared with the input restraints. count:
// the number of restraints written (with xplor, naco). Errors set the
// error flag and leave count unset.
void putaco(std::ostream& out, bool xplor, int structures, double maxwidth, int& count);

}  // namespace quarn
