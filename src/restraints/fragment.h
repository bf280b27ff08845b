// Fragment restraints: runs of dihedral angles pulled towards the
// reference values of fragments. Fragments form groups; a group
// contributes the soft minimum (Σ_f v_f^-p)^(-1/p) over its fragments,
// with v_f the fragment's scale times the mean squared difference of its
// angles (radians) and p = fra_pow; the term is weight_fra times the sum
// over the groups. The fragment command reads, writes, selects and
// reports; the fragment angle file (read and write action fra) holds them.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "restraints/contact_pdb.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::fragment_module {

inline int nafra = 0;             // entries of all fragments
inline Array2<int> ifra;          // (2, nfra) first and last entry of each fragment
inline Array<double> afra;        // (nafra) reference value (rad)
inline Array<double> vafra;       // (nafra) current minus reference value of the last evaluation
inline Array<int> ifrares;        // (nafra) residue type of the entry
inline Array<int> ifraang;        // (nafra) angle position in the residue type's list
inline Array<Str<10>> ifrarnum;   // (nafra) residue-number text as read
inline Array<int> ifrarid;        // (nafra) residue of the molecule (0 none)
inline Array<int> ifradih;        // (nafra) dihedral angle of the molecule, -1 unmapped
inline Array<double> frasca;      // (nfra) scale of each fragment
inline Array<int> anggroup;       // (nfra) group key
inline Array<Str<20>> franame;    // (nfra) fragment name
inline Array<int> ifraindx;       // (nfra) fragments ordered by group key
inline Array2<int> ifragroup;     // (2, nfragroup) first and last position in ifraindx
inline Array<int> nfranum;        // (nfragroup) fragments with a used angle in the last evaluation
inline double fra_pow1 = 7.0;     // fra_pow + 1 of the last evaluation

// The coordinates of the atoms of dihedral angle k are defined. Atoms
// outside the molecule (the missing neighbours of the terminal angles,
// whose values come from the angle itself) are not looked at.
bool dihedral_atoms_defined(int k);
// A reference angle (radians) folded into 0..2pi, as the term compares it.
double fold(double x);
// Empties the fragment set.
void initfragment();
// Weighted term (0 without fragments or at weight 0, values then kept).
double fragment_fcn_poly();
// Refreshes the values of the last evaluation whatever the weight and
// returns the unweighted sum over the groups.
double fragment_values();
// Soft minimum (sum over the group's fragments of vfra^-fra_pow)^(-1/fra_pow)
// of group g from the values of the last evaluation (0 with an exact fit).
double group_soft_minimum(int g);
// Adds the derivative of the term from the last evaluation to g(1..ndfree).
void fragment_grad_poly(Array<double>& g);
// Fragments of group g with a used angle, and the first angle of the
// group's first fragment; -1 for a group that does not exist.
int getgroupfragmentnumber(int g);
int getgroupfirstangle(int g);
// i as "(I9)" and x as "(F20.10)", without the leading blanks: the
// contact writers' conversions.
using contact_pdb::ftoa_;
using contact_pdb::itoa;

// The fragment angle file.
void readang_fromiunit(std::istream& in, double scale, bool append, std::string_view name);
// Maps fragment f onto the molecule (false after an error).
bool matchangfrag(int f, int start, int group);
void sortfrag();
int getresid(std::string_view text);
void readang_fromiunitandmatchstr(std::istream& in, std::string_view mapping, int group, double scale,
                                  bool append, std::string_view name);
void readang_frompathandmatchstr(const std::string& path, std::string_view mapping, int group,
                                 double scale, bool append, std::string_view name);
void writeang_toiunit(std::ostream& out, int& count);
void writeang_topath(const std::string& path);

// The command fragment and its parts.
void fragment_cmd(Array<Str<1000>>& args, int& nargs);
void removebadfragments2(double cutoff);
void show(int mode);

}  // namespace quarn::fragment_module
