// Files of the exact-NOE analysis (overview and plot files): the whole
// text is composed first and written by process 0 beside its target, which
// it replaces when complete; every process reports the same outcome.
#pragma once

#include <string>

namespace quarn::enoe_output {

// Writes text to file (the name passes the restricted-mode check first).
// False, with the error reported, when the file cannot be written.
bool write_text_file(const std::string& file, const std::string& text);

// The residue number text and the atom name of atom a, trailing blanks
// removed, joined by sep.
std::string atom_label(int a, const std::string& sep = " ");

}  // namespace quarn::enoe_output
