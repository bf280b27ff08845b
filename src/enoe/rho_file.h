// Rho files: per atom the auto-relaxation rate rho, the initial diagonal
// intensity I0 and the class of the diagonal-peak fit, so that a later run
// can normalise cross peaks without fitting the diagonal peaks again.
//
// Written form, one atom per line: residue number, residue name and atom
// name as A5 fields, then rho (F10.4), three blanks, I0 (F25.4) and the
// class (I5). A name of five or more characters is written in full and
// followed by one blank (the plain A5 layout would cut residue numbers to
// five characters and glue long names to the next field), so that reading
// gives back what was written. Read form: free format, "#" starts a
// comment, six words per line: residue number, residue name, atom name,
// rho, I0, class.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace quarn {

// Reads a rho file into quarndata::arho, aizero and iaclass (every atom
// reset to -1, -1, 0 first). mode: 0 an unknown residue or atom is an
// error that ends the reading, 1 it is warned about and its line skipped,
// 2 its line is skipped silently. A line that is not six words with
// numbers in the last three is an error. count: atoms with rho > 0.
void getrho(std::istream& in, int mode, int& count);

// Writes every atom except carbon, nitrogen, oxygen and sulphur; count:
// lines written. The completion message is printed, or, with report,
// left there for the caller to print once the file is closed.
void putrho(std::ostream& out, int& count, std::string* report = nullptr);

}  // namespace quarn
