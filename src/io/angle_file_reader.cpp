// Angle-file reader (read ang).
//
// Format followed (angle file, as the write command writes it): an optional
// header line per structure that begins with "#" and may carry the
// target-function value as "f = value"; then data lines "residue-number
// residue-name angle value [angle value ...]" with values in degrees, or
// lines of "angle value" pairs only, which continue in the residue of the
// line before. "#" starts a comment on data lines.
//
// Deviation: a line of pairs only that comes before any line naming a
// residue cannot be placed and is reported as a line that cannot be read.
#include "io/angle_file_reader.h"

#include <algorithm>
#include <string>

#include "calc/coordinates.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/coordinate_reader.h"
#include "io/restraint_lines.h"
#include "molecule/lookup.h"
#include "support/constants.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/text_utils.h"

namespace quarn {

namespace {

namespace q = quarndata;

// The header line of the next structure, held between the calls.
std::string held;

using restraint_lines::read_error;

}  // namespace

void getang(std::istream& in, double& tf, int& next, int mode, int* undefined, bool* had_data) {
  tf = 0.0;
  if (undefined != nullptr) *undefined = 0;
  if (had_data != nullptr) *had_data = false;
  const bool first_call = next == 0;
  int count = first_call ? 0 : next;
  bool use_held = !first_call;
  bool opening = true;  // the line that opens the structure
  next = -1;
  int residue = 0;
  int nvalues = 0;
  bool fixed_changed = false;
  std::string line;
  Array<Str<20>> words(1, 10);

  while (true) {
    if (use_held) {
      line = held;
      use_held = false;
    } else {
      if (!text_line(in, line)) {
        if (in.bad()) return read_error(count + 1, "");
        break;
      }
      ++count;
      if (line.size() > 100) line.resize(100);
      for (char& c : line) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
      }
    }
    const bool was_opening = opening;
    opening = false;
    if (!line.empty() && line[0] == '#') {
      if (was_opening) {
        tf = gettf(line);
        continue;
      }
      next = count;
      held = line;
      break;
    }
    std::string data = line;
    const std::size_t hash = data.find('#');
    if (hash != std::string::npos) data.resize(hash);
    int n = 0;
    ssplit(data, words, n, 10);
    if (n == 0) continue;
    if (had_data != nullptr) *had_data = true;
    if (n % 2 != 0) return read_error(count, line);
    int first = 1;
    int last = std::min(n, 8);
    const char c = chr(words(2), 1);
    if (std::string_view("0123456789+-.").find(c) == std::string_view::npos) {
      residue = iresid(words(1), words(2), mode);
      if (haverr()) return;
      if (residue == 0) {
        residue = -1;  // lines of pairs that follow are skipped with it
        continue;
      }
      first = 3;
      last = n;
    } else if (residue == 0) {
      return read_error(count, line);
    } else if (residue < 0) {
      continue;
    }
    for (int w = first; w + 1 <= last; w += 2) {
      const int j = iangle(words(w), residue, mode);
      if (haverr()) return;
      if (j == 0) continue;
      const auto v = list_read_r(words(w + 1));
      if (!v) return read_error(count, line);
      q::dval(j) = *v / kDegree;
      if (j <= q::ndfree) {
        ++nvalues;
      } else {
        fixed_changed = true;
      }
    }
  }

  if (undefined != nullptr) {
    *undefined = std::max(q::ndfree - nvalues, 0);
  } else if (nvalues < q::ndfree) {
    wrnmsg(plural(q::ndfree - nvalues, "free angle") + " not defined.");
  }
  if (fixed_changed) gencor(1);
  gener();
}

}  // namespace quarn
