// Program functions of the command language: the frame of the function
// hook sysfun (declared in language_bridge.h) and the atom and angle texts
// that many functions take as their first argument.
//
// Dispatch of a call: a text first argument of an atom or angle function is
// resolved to the atom or angle number (the argument becomes that integer);
// then the call is looked up by its number of arguments and their types.
// An integer argument that no function of one integer takes is tried as a
// real, a real as the complex (x, 0). A name, argument count, type or index
// that does not fit declines the call (type code 0), silently.
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Atom named by a text "name residue" or "name.residue" (HA 27, HA.27):
// the first "." becomes a blank; the name part is the text before the first
// blank, the residue part the rest without leading blanks, cut or padded to
// 10 characters and compared with the residue-number texts. Names and
// residue numbers are compared exactly (case matters, trailing blanks do
// not). Returns 0 when nothing fits, the text has no blank or begins with
// one. The text is changed in place.
int iatm(std::string& text);
// The same for a dihedral angle.
int iangl(std::string& text);

// True for the names of functions whose first argument may be an atom text
// or an angle text.
bool takes_atom_text(std::string_view name);
bool takes_angle_text(std::string_view name);

}  // namespace quarn
