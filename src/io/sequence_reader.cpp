#include "io/sequence_reader.h"

#include <optional>
#include <string>
#include <vector>

#include "core/quarndata.h"
#include "core/quarndata_molecule.h"
#include "interpreter/messages.h"
#include "interpreter/results.h"
#include "io/read_command.h"
#include "molecule/build.h"
#include "molecule/resnum.h"
#include "support/allocation.h"
#include "support/conversion.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace {

using namespace quarndata;

// Reads the next line as the readers hold it: cut to 200 characters,
// control characters as blanks, "#" and what follows as blanks.
bool next_line(std::istream& in, std::string& line, int& count) {
  if (!std::getline(in, line)) return false;
  ++count;
  if (line.size() > 200) line.resize(200);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  const auto hash = line.find('#');
  if (hash != std::string::npos) line.replace(hash, std::string::npos, line.size() - hash, ' ');
  return true;
}

// A line that breaks the rules: error with the line shown below it, and
// the sequence is dropped.
void line_error(int count, std::string_view line) {
  errmsg("Cannot read line " + intp(count) + ":@/" + strp(line));
  delseq();
}

// Library entry of kind "RESID" with the name; 0 when there is none.
int residue_type(std::string_view name) {
  for (int k = 1; k <= naa; ++k) {
    if (pad(aanam(k), 5) == pad(name, 5) && txteq(aatyp(k), "RESID")) return k;
  }
  return 0;
}

// True when the word is the name of a library entry of any kind, or such a
// name with a "c" in front.
bool library_name(std::string_view word) {
  for (int k = 1; k <= naa; ++k) {
    const std::string_view n = trimr(aanam(k));
    if (trimr(word) == n) return true;
    if (word.size() > 1 && word[0] == 'c' && trimr(word.substr(1)) == n) return true;
  }
  return false;
}

// Room for residue nr (with 500 more).
void grow_sequence() {
  salo(rnam, nr, 500);
  salo(rnum, nr, 500);
  lalo(cis, nr, 500);
}

// Cuts the sequence arrays to exactly nr residues.
void cut_sequence() {
  salo(rnam, nr, 0);
  salo(rnum, nr, 0);
  lalo(cis, nr, 0);
}

// Builds the molecule from the sequence just read; drops the sequence when
// the build fails.
bool build_sequence() {
  build();
  if (haverr()) {
    delseq();
    return false;
  }
  return true;
}

// Default number of a residue after one numbered prev: the same chain
// part and insertion, the number one higher.
std::string next_number(std::string_view prev) {
  Str<5> chain, insert;
  int number = 0;
  rsplit(prev, chain, number, insert, 0);
  return std::string(trimr(chain)) + intstr(number + 1) + std::string(trimr(insert));
}

}  // namespace

void delseq() {
  nr = 0;
  na = 0;
  nd = 0;
  if (rnum.allocated()) rnum.deallocate();
  if (rnam.allocated()) rnam.deallocate();
  if (cis.allocated()) cis.deallocate();
}

void getseq(std::istream& in, int mode) {
  nr = 0;
  nlink = 0;
  bool linked = false;
  std::string line;
  int count = 0;
  Array<Str<20>> words(1, 100);
  while (next_line(in, line, count)) {
    int n = 0;
    ssplit(line, words, n, 100);
    if (n == 0) continue;

    if (std::string_view(words(1)) == "link") {
      if (n != 5) return line_error(count, line);
      if (!linked) {
        cut_sequence();
        if (!build_sequence()) return;
        linked = true;
      }
      int atoms[2] = {0, 0};
      for (int pair = 0; pair < 2; ++pair) {
        const Str<5> atom(words(2 + 2 * pair));
        const Str<10> number(sub(words(3 + 2 * pair), 1, 5));
        int r = 0;
        for (int i = 1; i <= nr && r == 0; ++i) {
          if (pad(rnum(i), 10) == pad(number, 10)) r = i;
        }
        if (r == 0) return line_error(count, line);
        for (int a = ifira(r); a < ifira(r + 1) && atoms[pair] == 0; ++a) {
          if (pad(anam(a), 5) == pad(atom, 5)) atoms[pair] = a;
        }
        if (atoms[pair] == 0) return line_error(count, line);
      }
      ++nlink;
      ialo2(ialink, 2, nlink, 0, 0);
      ialink(1, nlink) = atoms[0];
      ialink(2, nlink) = atoms[1];
      continue;
    }

    for (int w = 1; w <= n; ++w) {
      const std::string_view word = trimr(words(w));
      if (word == "link") return line_error(count, line);
      const bool number = std::string_view("0123456789+-:").find(word[0]) != std::string_view::npos ||
                          (w == 2 && !library_name(word));
      if (number) {
        if (nr == 0 || linked) return line_error(count, line);
        const std::string_view text = word[0] == ':' ? word.substr(1) : word;
        rnum(nr) = text;
        for (int i = 1; i < nr; ++i) {
          if (pad(rnum(i), 10) == pad(rnum(nr), 10)) {
            errmsg("Duplicate residue number " + strp(rnum(nr)) + ".");
            return line_error(count, line);
          }
        }
        continue;
      }
      if (linked) return line_error(count, line);
      ++nr;
      grow_sequence();
      const bool iscis = word.size() >= 2 && word[0] == 'c' && word[1] >= 'A' && word[1] <= 'Z';
      std::string name(sub(word, iscis ? 2 : 1, iscis ? 6 : 5));
      for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      rnam(nr) = name;
      cis(nr) = iscis;
      if (residue_type(name) != 0) {
        rnum(nr) = nr == 1 ? std::string("1") : next_number(rnum(nr - 1));
      } else if (mode == 0) {
        errmsg("Illegal residue name " + strq(name) + ".");
        return line_error(count, line);
      } else {
        if (mode == 1) wrnmsg("Illegal residue name " + strq(name) + ".");
        --nr;
      }
    }
  }
  cut_sequence();
  if (!linked && !build_sequence()) return;
  nlink0 = nlink;
}

}  // namespace quarn

namespace quarn {

void install_molecule_hooks() {
  molecule_hooks.build = &build;
  molecule_hooks.iniseq = &iniseq;
  molecule_hooks.delseq = &delseq;
}

namespace {
// The read command finds the molecule set-up once this unit is linked.
const bool hooks_installed = (install_molecule_hooks(), true);
}  // namespace

}  // namespace quarn
