// The commands read (also append) and reinitialize.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// The kind of file that a file-name extension names for read and write:
// the kind of that name, and bmrb for "str" (the usual extension of
// NMR-STAR files).
std::string extension_kind(std::string_view extension);

// The kind (extension_kind) named by the extension of a file name: the
// text after the last dot of its last path component; none when the name
// has no dot there.
std::optional<std::string> file_extension_kind(std::string_view file);

// Handler of the commands read and append (append adds the flag "append").
void readf(Array<Str<1000>>& params, int& nparam);

// Handler of the command reinitialize: rebuilds the molecule from the
// sequence already read.
void reinit(Array<Str<1000>>& params, int& nparam);

// Molecule set-up from the sequence and the library, and dropping of the
// sequence. The sequence reader installs them when it is linked, before
// any command runs.
struct MoleculeHooks {
  void (*build)() = nullptr;   // atoms, angles and overlaps from the sequence
  void (*iniseq)() = nullptr;  // completes the molecule after build
  void (*delseq)() = nullptr;  // drops the sequence
};
inline MoleculeHooks molecule_hooks;

}  // namespace quarn
