/*
 * Builds the text labels of residues, atoms and angles and puts atom pairs in a standard order.
 * The residue label is a fixed eight-column text that the atom and angle labels append to a name
 * padded to 5, while adesc and ddesc squeeze the blanks of the same labels. Nothing is stored
 * here: the labels are read from the global tables, so these must be filled first.
 */
#include "molecule/descriptors.h"

#include <utility>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_settings.h"
#include "support/text_utils.h"

namespace quarn {

namespace qd = quarndata;

std::string rdescr(int r) {
  std::string d = pad(qd::rnam(r).str(), 8);
  const std::string& num = qd::rnum(r).str();
  const std::size_t n = num.size();
  if (n >= 8) {
    // A number of eight or more characters displaces the name entirely and keeps its last eight.
    d = num.substr(n - 8);
  } else if (n > 0) {
    // The number is right-aligned over the padded name: with "ALA" and "12", two characters go to
    // offset 6, giving "ALA   12".
    d.replace(8 - n, n, num);
  }
  return d;
}

std::string rdesc(int r) { return rdescr(r); }

std::string adescr(int a) { return pad(qd::anam(a).str(), 5) + " " + rdescr(qd::iar(a)); }

std::string ddescr(int d) { return pad(qd::dnam(d).str(), 5) + " " + rdescr(qd::idr(d)); }

std::string addesc(int i, int k) { return k == 1 ? adescr(i) : ddescr(i); }

std::string adesc(int a) {
  std::string s = adescr(a);
  squeze(s, 1);
  return s;
}

std::string ddesc(int d) {
  std::string s = ddescr(d);
  squeze(s, 1);
  return s;
}

void pseutr(int a, std::string& name, std::size_t len) {
  name = pad(qd::anam(a).str(), len);
  std::size_t l = lenstr(name);
  const int mode = qd::ipseud;
  if (mode == 4 && l >= 1) {
    const int p = qd::iap(a);
    if (p > 0) name[l - 1] = p > a ? 'x' : 'y';
  }
  if (qd::iael(a) != 0 || mode < 2) return;
  if (name.size() >= 2 && name[0] == 'Q' && name[1] == 'Q') {
    // Dropping one Q shortens the name, so l shrinks too and the mark lands right behind it: "QQG"
    // becomes "HG", then "HG*" in mode 3.
    name = pad("H" + sub(name, 3, 5), len);
    if (l > 0) --l;
  } else if (!name.empty() && name[0] == 'Q') {
    name[0] = 'H';
  }
  if (l + 1 <= len) {
    if (mode == 3) name[l] = '*';
    if (mode == 4) name[l] = '%';
  }
}

void sorta(int& i, int& j) {
  const int ui = qd::iaunit(i);
  const int uj = qd::iaunit(j);
  // The unit decides before the atom number, so i can be larger than j afterwards.
  if (ui > uj || (ui == uj && i > j)) std::swap(i, j);
}

}  // namespace quarn
