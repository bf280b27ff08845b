// Finding residues, atoms and dihedral angles of the current molecule by
// the texts that files use for them.
//
// Every lookup takes a mode: 0 reports a failure as an error (error flag
// set), 1 as a warning, 2 (or more) says nothing. A failed lookup returns 0.
//
// iatom accepts the usual written forms of hydrogen and pseudo-atom names:
// the molecule's own names (HB2, QB, QQD), the stereo suffixes x (first
// atom of the prefix) and y (last), H-names of pseudo atoms with or without
// a trailing "#", "%" or "*", and "#" or "%" as one-character wildcards.
// iaxp reads one atom selection of an X-PLOR restraint line, such as
// ( segid "A" and resid 15 and name HB# ).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quarn {

// Residue whose residue-number text equals text (a leading "A" may stand
// for a chain the molecule stores without chain part, when no residue has
// the text itself); name is checked
// against the residue name ("*": no check). Warnings are not repeated for
// the same text and name as the previous call.
std::int32_t iresid(std::string_view text, std::string_view name, int mode);
// True when a name as stored (its first 5 characters) is one word: a
// blank or control character inside it would split it in every file that
// the name is written to, and the file would not read back.
bool one_word_name(std::string_view name);
// Atom of residue r (a valid residue number) named name.
std::int32_t iatom(std::string_view name, int r, int mode);
// Dihedral angle of residue r (a valid residue number) named name.
std::int32_t iangle(std::string_view name, int r, int mode);
// Atom named by an X-PLOR atom selection (up to 200 characters are read).
std::int32_t iaxp(std::string_view text, int mode);

// The first library entry of kind "RESID" named name (5 characters count);
// 0 when there is none.
int residue_type(std::string_view name);
// While an index lives, the residue lookups of iresid and iaxp find a
// residue-number text through a table made from the residues when it was
// made, instead of a scan of all residues (a reader's lines then cost the
// same on a molecule of any size). For a stretch of work that does not
// change the residue numbers: the reads that cannot change the molecule
// make one (io/read_transaction). A hit whose residue no longer carries the
// text remakes the table. Indices nest; an index made with enabled false
// turns the table off for its lifetime (a read that may build a molecule
// inside another read), and the outer index is remade after it.
class ResidueIndex {
 public:
  explicit ResidueIndex(bool enabled = true);
  ~ResidueIndex();
  ResidueIndex(const ResidueIndex&) = delete;
  ResidueIndex& operator=(const ResidueIndex&) = delete;
  bool enabled() const { return enabled_; }
  // First residue whose number text (without trailing blanks) is t, 0
  // when none (of an enabled index).
  int first(std::string_view t);

 private:
  void make();
  bool enabled_;
  bool stale_ = true;
  std::unordered_map<std::string, int> first_;
  ResidueIndex* outer_;
};

}  // namespace quarn
