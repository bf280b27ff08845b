// X-PLOR restraint tables: "assign" statements with atom selections in
// parentheses followed by numbers. The number of selections tells the kind:
//   2  distance   ASSIGN (sel) (sel) d d-minus d-plus, further atom pairs
//                 of the same restraint by OR (sel) (sel)
//   4  dihedral   ASSIGN (sel)x4 force-constant centre range exponent
//   6  RDC        ASSIGN (tensor sel)x4 (sel) (sel) coupling error
//   7  CSA        ASSIGN (tensor sel)x4 (sel) (sel) (sel) csa error x
// Statements may span lines; "!" starts a comment; text in braces is a
// comment too, over several lines when need be, and may stand between
// selections; every other statement (SET, END, CLASS ...) is skipped. Case
// does not matter.
//
// Deliberate deviations:
// - The entries read are collected first and enter the stores only when
//   the whole file was read without error, so a failed read leaves every
//   store as it was.
// - OR statements after an ASSIGN that was ignored (unknown atom, limits
//   out of range) are ignored with it instead of joining the restraint
//   before.
// - An OR statement of a CSA restraint waits for its three values like an
//   ASSIGN.
// - Braces are taken out of each line before anything else, and a comment
//   in braces goes on over the lines until its closing brace ("!" inside
//   it is text): an "or" or "assign" on a line of such a comment would
//   otherwise start a statement (a removed atom pair joined the restraint
//   before it), and "{ ... }" in front of an ASSIGN would hide it.
#include "io/xplor_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "calc/coordinates.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "io/csa_file.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "calc/descriptors.h"
#include "molecule/lookup.h"
#include "data/selectdata.h"
#include "restraints/covalent_bounds.h"
#include "restraints/limit_check.h"
#include "restraints/rdc_scale.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"
#include "support/text_utils.h"

namespace quarn {

namespace q = quarndata;

namespace {

constexpr double kNoLower = widen(0.001f);

struct Distance {
  int a1 = 0, a2 = 0;
  double bound = 0.0;  // upper limit, -lower limit, or 0 for a further pair
  int first = 0;       // index (from 0) of the restraint's first entry
  int line = 0;        // line on which the statement ended
  double lower = -1.0;  // lower limit still to be added (first entries)
};

struct Angle {
  int angle = 0;
  double lo = 0.0, hi = 0.0, width = 0.0;
};

struct Coupling {
  int a1 = 0, a2 = 0;
  double value = 0.0, tol = 0.0, scale = 0.0;
};

struct Csa {
  int a[3] = {0, 0, 0};
  double value = 0.0, tol = 0.0;
};

// Outcome of scanning the statement buffer.
enum class Scan { more, complete, drop, error };

class XplorReader {
 public:
  explicit XplorReader(int mode) : mode_(mode) {}

  // Reads the file; false after a read error (error flag set).
  bool read(std::istream& in);

  std::vector<Distance> dist;
  std::vector<Angle> angles;
  std::vector<Coupling> couplings;
  std::vector<Csa> csas;
  bool rdc_seen = false;
  bool csa_seen = false;

 private:
  bool error();
  Scan scan();
  bool statement();
  bool distance(const std::vector<int>& atoms, const double* v);
  bool dihedral(const std::vector<int>& atoms, const double* v);
  bool rigid_pair(int a, int b, bool& ignore);
  std::string uncomment(const std::string& raw);

  int mode_;
  int count_ = 0;
  std::string shown_;    // the current line as read, for messages
  std::string buffer_;   // statement being collected
  int begun_ = 0;         // the line on which it began, and its text
  std::string begun_shown_;
  bool collecting_ = false;
  bool is_or_ = false;
  std::size_t kwlen_ = 0;
  std::vector<std::string> sels_;
  std::vector<std::string> values_;
  int assign_state_ = 0;  // last distance ASSIGN: 0 none, 1 stored, -1 ignored
  int current_ = -1;      // first entry of the current distance restraint
  std::size_t last_assign_ = 0;  // selections of the last ASSIGN statement
  bool generated_ = false;
  std::size_t pos_ = 0;      // scan of the buffer: next character,
  std::size_t start_ = 0;    // start of the open selection,
  std::size_t last_end_ = 0;  // end of the last complete one,
  int depth_ = 0;            // parenthesis depth,
  bool junk_ = false;        // text other than blanks since the last one
  int braces_ = 0;         // depth of the comment in braces the line is in
  int comment_begun_ = 0;  // the line on which that comment began, and its text
  std::string comment_shown_;
};

// The line without its comments, each character of one a blank.
std::string XplorReader::uncomment(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (const char c : raw) {
    if (braces_ > 0) {
      if (c == '{') ++braces_;
      if (c == '}') --braces_;
      out += ' ';
      continue;
    }
    if (c == '!') break;
    if (c == '{') {
      braces_ = 1;
      comment_begun_ = count_;
      comment_shown_ = shown_;
      out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

bool XplorReader::error() {
  errmsg("Cannot read line " + intp(count_) + ":@/" + strp(shown_));
  return false;
}

// Finds the selections and value words of the buffer. The buffer only
// grows while a statement is collected, so the scan goes on from where the
// last one stopped: a selection over many lines costs no rescan per line.
Scan XplorReader::scan() {
  values_.clear();
  const std::string& b = buffer_;
  for (; pos_ < b.size(); ++pos_) {
    const char c = b[pos_];
    if (depth_ == 0) {
      if (c == '(') {
        if (junk_) return Scan::error;
        depth_ = 1;
        start_ = pos_ + 1;
      } else if (c == ')') {
        return Scan::error;
      } else if (c != ' ') {
        junk_ = true;
      }
      continue;
    }
    if (c == '(') ++depth_;
    if (c != ')') continue;
    if (--depth_ > 0) continue;
    std::string sel(trim(std::string_view(b).substr(start_, pos_ - start_)));
    if (sel.empty() || sels_.size() >= 7) return Scan::error;
    while (!sel.empty() && sel.front() == '(') {
      if (sel.back() != ')') return Scan::error;
      sel = std::string(trim(std::string_view(sel).substr(1, sel.size() - 2)));
    }
    sels_.push_back(sel);
    last_end_ = pos_ + 1;
    junk_ = false;
  }
  const std::size_t last_end = last_end_;
  if (depth_ > 0) return Scan::more;
  // Up to five value words after the last selection, each kept whole: a
  // number cut to a fixed word length would read as another number
  // (1.00000000000000000000e1 as 1.0).
  for (const std::string_view word : whole_words(std::string_view(b).substr(std::min(last_end, b.size())), 5))
    values_.emplace_back(word);
  const std::size_t nv = values_.size();
  switch (sels_.size()) {
    case 2: return is_or_ || nv >= 3 ? Scan::complete : Scan::more;
    case 3: return nv > 0 ? Scan::error : Scan::more;
    case 4: return nv >= 4 ? Scan::complete : Scan::more;
    case 5: return Scan::drop;
    case 6: return nv >= 2 ? Scan::complete : Scan::more;
    case 7: return nv >= 3 ? Scan::complete : Scan::more;
    default: return Scan::more;
  }
}

// Rigid connection of a coupling's or CSA restraint's atoms; false for a
// read error, ignore set when the statement is to be skipped.
bool XplorReader::rigid_pair(int a, int b, bool& ignore) {
  if (!vardis(a, b)) return true;
  if (mode_ >= 2) {
    ignore = true;
    return true;
  }
  const std::string text = "Atoms " + strp(adesc(a)) + " and " + strp(adesc(b)) + " are not rigidly connected.";
  if (mode_ == 0) {
    errmsg(text);
    return error();
  }
  wrnmsg(text);
  ignore = true;
  return true;
}

bool XplorReader::distance(const std::vector<int>& atoms, const double* v) {
  if (is_or_) {
    // An atom pair after a dihedral, coupling or CSA statement belongs to
    // no distance restraint; joined to the one before those it would
    // change a restraint the file does not name.
    if (last_assign_ != 2) return error();
    if (assign_state_ != 1 || atoms[0] == 0 || atoms[1] == 0) return true;
    Distance d;
    d.first = current_;
    d.bound = 0.0;
    d.a1 = atoms[0];
    d.a2 = atoms[1];
    sorta(d.a1, d.a2);
    d.line = count_;
    dist.push_back(d);
    return true;
  }
  const double upper = v[0] + v[2];
  const double lower = v[0] - v[1];
  if (atoms[0] == 0 || atoms[1] == 0 || !(upper < 900.0 || lower > kNoLower)) {
    assign_state_ = -1;
    return true;
  }
  // An upper limit of 0 or less is no distance: stored, it would read as a
  // further pair of the restraint before (0) or as a lower limit (< 0).
  if (upper <= 0.0) return error();
  assign_state_ = 1;
  Distance d;
  if (upper < 900.0) {
    d.bound = upper;
    if (lower > kNoLower) d.lower = lower;
  } else {
    d.bound = -lower;
  }
  d.a1 = atoms[0];
  d.a2 = atoms[1];
  sorta(d.a1, d.a2);
  d.line = count_;
  current_ = static_cast<int>(dist.size());
  d.first = current_;
  dist.push_back(d);
  return true;
}

bool XplorReader::dihedral(const std::vector<int>& a, const double* v) {
  // Atoms 1 and 3, and 2 and 4, must be rigidly connected; the message
  // names the pair, which the line alone does not show.
  for (const auto& [x, y] : {std::pair{a[0], a[2]}, std::pair{a[1], a[3]}}) {
    if (!vardis(x, y)) continue;
    errmsg("Atoms " + strp(adesc(x)) + " and " + strp(adesc(y)) + " are not rigidly connected.");
    return error();
  }
  int angle = 0;
  for (int d = 1; d <= q::ndfree && angle == 0; ++d) {
    const int p = q::ida(2, d), r = q::ida(3, d);
    if ((p == a[1] && r == a[2]) || (p == a[2] && r == a[1])) angle = d;
  }
  if (angle == 0) {
    if (mode_ == 0) return error();
    if (mode_ == 1) wrnmsg("Unknown angle on line " + intp(count_) + ".");
    return true;
  }
  // A range of 180 degrees or more allows every angle; its limits, taken
  // modulo 360, would instead make a narrow window (or none) of it.
  if (v[2] >= 180.0) return true;
  if (!generated_) {
    gener();
    generated_ = true;
  }
  Vec3 x[4];
  for (int k = 0; k < 4; ++k) x[k] = {q::coo(1, a[k]), q::coo(2, a[k]), q::coo(3, a[k])};
  const double phi = tor(x[0], x[1], x[2], x[3]);
  const double centre = v[1] + (q::dval(angle) - phi) * kDegree;
  const auto wrap = [](double degrees) {
    double t = std::fmod(degrees / kDegree, kTwoPi);
    if (t < 0.0) t += kTwoPi;
    return t;
  };
  Angle g;
  g.angle = angle;
  g.lo = wrap(centre - v[2]);
  g.hi = wrap(centre + v[2]);
  if (g.lo == g.hi) {
    errmsg("Upper and lower limit are equal for " + strq(ddescr(angle)) + ".");
    return error();
  }
  g.width = g.hi > g.lo ? 2.0 / (kTwoPi - g.hi + g.lo) : 2.0 / (g.lo - g.hi);
  angles.push_back(g);
  return true;
}

// Handles a complete statement; false after a read error.
bool XplorReader::statement() {
  const std::size_t n = sels_.size();
  if (!is_or_) last_assign_ = n;
  // Selections used and values needed per kind.
  std::vector<std::size_t> used;
  std::size_t needed = 0;
  if (n == 2) {
    used = {0, 1};
    needed = is_or_ ? 0 : 3;
  } else if (n == 4) {
    used = {0, 1, 2, 3};
    needed = 4;
  } else if (n == 6) {
    used = {4, 5};
    needed = 2;
  } else {
    used = {4, 6, 5};
    needed = 3;
  }
  std::vector<int> atoms;
  for (std::size_t s : used) {
    const int a = iaxp(sels_[s], mode_);
    if (haverr()) return error();
    atoms.push_back(a);
  }
  double v[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  for (std::size_t k = 0; k < needed; ++k) {
    const auto x = list_read_r(values_[k]);
    if (!x) {
      errmsg("Illegal value " + strq(values_[k]) + ".");
      return error();
    }
    v[k] = *x;
  }
  if (n == 2) return distance(atoms, v);
  for (int a : atoms) {
    if (a == 0) return true;
  }
  if (n == 4) return dihedral(atoms, v);
  bool ignore = false;
  if (n == 6) {
    rdc_seen = true;
    if (!rigid_pair(atoms[0], atoms[1], ignore)) return false;
    if (ignore) return true;
    Coupling c;
    c.a1 = atoms[0];
    c.a2 = atoms[1];
    sorta(c.a1, c.a2);
    c.value = v[0];
    c.tol = v[1];
    c.scale = scardc(c.a1, c.a2, 0.0);
    if (haverr()) return error();
    couplings.push_back(c);
    return true;
  }
  csa_seen = true;
  if (!rigid_pair(atoms[0], atoms[1], ignore)) return false;
  if (!ignore && !rigid_pair(atoms[0], atoms[2], ignore)) return false;
  if (ignore) return true;
  Csa c;
  for (int k = 0; k < 3; ++k) c.a[k] = atoms[static_cast<std::size_t>(k)];
  c.value = v[0];
  c.tol = v[1];
  csas.push_back(c);
  return true;
}

bool XplorReader::read(std::istream& in) {
  std::string raw;
  while (text_line(in, raw)) {
    ++count_;
    for (char& c : raw) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    }
    shown_ = std::string(trimr(raw));
    std::string line(trim(uncomment(raw)));
    if (line.empty()) continue;
    for (char& c : line) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (!collecting_) {
      std::size_t k = 0;
      while (k < line.size() && line[k] >= 'A' && line[k] <= 'Z') ++k;
      const std::string kw = line.substr(0, k);
      const bool assign = kw.size() >= 2 && std::string_view("ASSIGN").substr(0, kw.size()) == kw;
      if (kw != "OR" && !assign) continue;
      is_or_ = kw == "OR";
      if (is_or_ && assign_state_ == 0) return error();
      buffer_ = line;
      kwlen_ = k;
      sels_.clear();
      pos_ = last_end_ = k;
      start_ = 0;
      depth_ = 0;
      junk_ = false;
      collecting_ = true;
      begun_ = count_;
      begun_shown_ = shown_;
    } else {
      buffer_ += " " + line;
    }
    switch (scan()) {
      case Scan::error: return error();
      case Scan::more: continue;
      case Scan::drop:
        if (!is_or_) last_assign_ = sels_.size();
        collecting_ = false;
        continue;
      case Scan::complete: break;
    }
    collecting_ = false;
    if (!statement()) return false;
  }
  // A statement still open (a selection not closed, values missing) would
  // take the rest of the file with it unnoticed.
  if (collecting_) {
    errmsg("Statement not complete at the end of the file.");
    count_ = begun_;
    shown_ = begun_shown_;
    return error();
  }
  // So would a comment in braces not closed.
  if (braces_ > 0) {
    errmsg("Comment not closed at the end of the file.");
    count_ = comment_begun_;
    shown_ = comment_shown_;
    return error();
  }
  return true;
}

}  // namespace

void getxpl(std::istream& in, bool append, int mode, int& ndist, int& nangle, int& nrdc, int& ncsa) {
  ndist = nangle = nrdc = ncsa = 0;
  XplorReader r(mode);
  if (!r.read(in)) return;

  // Lower limits: a copy of each restraint that has one, as a lower-limit
  // restraint with the same atom pairs.
  std::vector<Distance>& d = r.dist;
  const std::size_t read = d.size();
  for (std::size_t i = 0; i < read; ++i) {
    if (d[i].first != static_cast<int>(i) || d[i].lower <= kNoLower) continue;
    const int first = static_cast<int>(d.size());
    for (std::size_t j = i; j < read && d[j].first == static_cast<int>(i); ++j) {
      Distance c = d[j];
      c.first = first;
      c.bound = j == i ? -d[i].lower : 0.0;
      c.lower = -1.0;
      d.push_back(c);
    }
  }

  if (!d.empty()) {
    const int base = append ? q::ndco : 0;
    const int n = base + static_cast<int>(d.size());
    alodco(n, 0);
    for (std::size_t i = 0; i < d.size(); ++i) {
      const int k = base + static_cast<int>(i) + 1;
      inidco(k);
      q::idcoa(1, k) = d[i].a1;
      q::idcoa(2, k) = d[i].a2;
      q::dco(k) = d[i].bound;
      q::weidco(k) = 1.0;
      q::idcpk(k) = d[i].line;
      const int first = base + d[i].first + 1;
      if (first == k) {
        q::indco(k) = 1;
      } else {
        ++q::indco(first);
        q::indco(k) = first - k;
      }
    }
    q::ndco = n;
    ndist = static_cast<int>(d.size());
  }
  if (!r.angles.empty()) {
    const int base = append ? q::naco : 0;
    const int n = base + static_cast<int>(r.angles.size());
    aloaco(n, 0);
    for (std::size_t i = 0; i < r.angles.size(); ++i) {
      const int k = base + static_cast<int>(i) + 1;
      const Angle& g = r.angles[i];
      q::iacoid(k) = k;
      q::iacod(k) = g.angle;
      q::aco(1, k) = g.lo;
      q::aco(2, k) = g.hi;
      q::acowid(k) = g.width;
      q::iactyp(k) = 1;
      q::inaco(k) = 1;
      q::weiaco(k) = 1.0;
    }
    q::naco = n;
    nangle = static_cast<int>(r.angles.size());
  }
  if (r.rdc_seen) q::nrten = 0;
  if (!r.couplings.empty()) {
    const int base = append ? q::nrdc : 0;
    const int n = base + static_cast<int>(r.couplings.size());
    alordc(n, 0);
    for (std::size_t i = 0; i < r.couplings.size(); ++i) {
      const int k = base + static_cast<int>(i) + 1;
      const Coupling& c = r.couplings[i];
      q::irdcid(k) = k;
      q::irdca(1, k) = c.a1;
      q::irdca(2, k) = c.a2;
      q::rdc(k) = c.value;
      q::tolrdc(k) = c.tol;
      q::weirdc(k) = 1.0;
      q::irdct(k) = 1;
      q::inrdc(k) = 1;
      q::rdcsca(k) = c.scale;
      q::rdcsel(k) = true;
      for (int s = 1; s <= selectdata::nrsl; ++s) selectdata::rsl(k, s) = false;
    }
    q::nrdc = n;
    nrdc = static_cast<int>(r.couplings.size());
  }
  if (!r.csas.empty()) {
    // Stored with CSA tensor 1, as the couplings with alignment tensor 1.
    const int base = append ? q::ncsa : 0;
    const int n = base + static_cast<int>(r.csas.size());
    csa_module::alocsa(n, 0);
    for (std::size_t i = 0; i < r.csas.size(); ++i) {
      const int k = base + static_cast<int>(i) + 1;
      const Csa& c = r.csas[i];
      for (int a = 1; a <= 3; ++a) q::icsaa(a, k) = c.a[static_cast<std::size_t>(a - 1)];
      q::csa(k) = c.value;
      q::tolcsa(k) = c.tol;
      q::weicsa(k) = 1.0;
      q::icsat(k) = 1;
      q::csasel(k) = true;
    }
    q::ncsa = n;
    ncsa = static_cast<int>(r.csas.size());
  }
}

void read_xplor(Array<Str<1000>>& args, int& nargs, std::istream& in, const std::string& /*kind*/,
                const std::string& file, int mode) {
  params(args, nargs, "append");
  if (haverr()) return;
  int n[4] = {0, 0, 0, 0};
  const int before = q::ndco;
  getxpl(in, option("append"), mode, n[0], n[1], n[2], n[3]);
  if (haverr()) return;
  static const char* const nouns[] = {"distance restraint", "angle restraint", "rdc restraint", "csa restraint"};
  for (int k = 0; k < 4; ++k) {
    if (n[k] > 0) putlin(2, "XPLOR restraint file " + strq(file) + " read, " + plural(n[k], nouns[k]) + ".");
  }
  // Nothing found (nothing is replaced) is said as well.
  if (n[0] + n[1] + n[2] + n[3] == 0) putlin(2, "XPLOR restraint file " + strq(file) + " read, no restraints.");
  if (n[0] > 0) check_limits(option("append") ? before + 1 : 1);
}

}  // namespace quarn
