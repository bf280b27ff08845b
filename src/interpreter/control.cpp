#include "interpreter/control.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "interpreter/expressions.h"
#include "interpreter/input.h"
#include "interpreter/loopdata.h"
#include "interpreter/messages.h"
#include "interpreter/passes.h"
#include "interpreter/sysserv.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/vardata.h"
#include "interpreter/variables.h"
#include "support/conversion.h"
#include "support/parallel.h"

namespace quarn {

namespace {


// Lines are read as blank-filled fields: "end" begins with "end ".
bool begins(std::string_view s, std::string_view p) { return sub(s, 1, static_cast<long>(p.size())) == p; }
bool ends(std::string_view s, std::string_view p) {
  s = trimr(s);
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}
bool ifthen(std::string_view s) { return (begins(s, "if ") || begins(s, "if(")) && ends(s, " then"); }

void shift(Array<Str<1000>>& params, int& nparam, Array<int>& plen, int by) {
  for (int i = 1; i + by <= nparam; ++i) {
    params(i) = params(i + by);
    plen(i) = plen(i + by);
  }
  nparam = std::max(nparam - by, 0);
}

void settaken(int depth, bool v) {
  using loopdata::iftaken;
  if (!iftaken.allocated() || depth > iftaken.ubound()) {
    Array<bool> b(1, depth + 50);
    b.fill(false);
    if (iftaken.allocated())
      for (long i = 1; i <= iftaken.ubound(); ++i) b(i) = iftaken(i);
    iftaken.swap(b);
  }
  iftaken(depth) = v;
}

bool taken(int depth) {
  using loopdata::iftaken;
  return depth >= 1 && iftaken.allocated() && depth <= iftaken.ubound() && iftaken(depth);
}

void setcount(int k) { setvar(loopdata::lopvar(k), intstr(loopdata::lopcnt(k))); }

}  // namespace

bool cmdif(Str<1000>& word, Array<Str<1000>>& params, int& nparam, Array<int>& plen) {
  using namespace loopdata;
  if (nparam < 1) {
    errmsg("Illegal number of parameters.");
    return false;
  }
  if (params(1)(1) != '(') {
    errmsg("Missing \"(\" after \"if\".");
    return false;
  }
  std::string cond;
  int depth = 0, closed = 0;
  std::string after;  // what the closing parenthesis's word holds behind it
  bool q = false;
  for (int i = 1; i <= nparam && closed == 0; ++i) {
    const std::string w = params(i).str();
    for (std::size_t k = 0; k < w.size(); ++k) {
      const char c = w[k];
      if (c == '\'') q = !q;
      if (!q && c == '(') ++depth;
      if (!q && c == ')' && --depth == 0) {
        closed = i;
        after = w.substr(k + 1);
        break;
      }
      cond += c;
    }
  }
  if (closed == 0) {
    errmsg("Missing \")\"");
    return false;
  }
  // «if (n>3)then» would otherwise be a one-line if without a command, and
  // the lines of its block would run whatever the condition
  if (!after.empty()) {
    errmsg("Illegal text " + strq(after) + " directly after the condition.");
    return false;
  }
  cond.erase(0, 1);
  bool err = false;
  const bool value = leva(cond, err);
  if (err) {
    errmsg("Illegal logical expression " + strq(cond) + ".");
    return false;
  }
  if (closed < nparam) {
    word = params(closed + 1);
    shift(params, nparam, plen, closed + 1);
  } else {
    word = "";
    nparam = 0;
  }
  if (txteq(word, "then")) {
    if (nparam > 0) {
      errmsg("Illegal use of \"then\".");
      return false;
    }
    ++nif;
    settaken(nif, value);
    if (!value) mif = 1;
    return false;
  }
  return value && !word.blank();
}

void cmdels(Str<1000>& word, Array<Str<1000>>& params, int& nparam, Array<int>& plen) {
  using namespace loopdata;
  if (nif < 1) {
    errmsg("\"else\" out of place.");
    return;
  }
  if (nparam > 0) {
    if (!txteq(params(1), "if")) {
      errmsg("Illegal parameter " + strq(params(1)) + ".");
      return;
    }
    if (mif == 1) {
      mif = 0;
      --nif;
      word = "if";
      shift(params, nparam, plen, 1);
    } else if (mif == 0) {
      mif = 1;
    }
    return;
  }
  if (mif == 0)
    mif = 1;
  else if (mif == 1)
    mif = 0;
}

void cmdeif() {
  using namespace loopdata;
  if (nif < 1) {
    errmsg("\"end if\" out of place.");
    return;
  }
  if (mif >= 1) --mif;
  if (mif == 0) --nif;
}

bool ifskip(std::string_view line) {
  using namespace loopdata;
  if (ifthen(line)) {
    ++mif;
    return false;
  }
  const bool isend = begins(line, "end "), iselse = begins(line, "else ");
  if (!isend && !iselse) return false;
  if (iselse && taken(nif)) return false;
  if (isend && ends(line, "do")) return false;
  if (mif == 1) return true;
  if (isend && ends(line, "if")) --mif;
  return false;
}

bool lopskip(std::string_view line) {
  using namespace loopdata;
  if (begins(line, "do ")) {
    ++mlop;
    return false;
  }
  return begins(line, "end ") && !ends(line, "if");
}

void labskip(std::string_view line) {
  using namespace loopdata;
  if (ifthen(line)) {
    ++nif;
  } else if (begins(line, "do ")) {
    ++nlop;
  } else if (opens_block(line)) {
    ++labsub;
  } else if (begins(line, "end ")) {
    if (txteq(line, "end"))
      --labsub;
    else if (ends(line, "if"))
      --nif;
    else if (ends(line, "do"))
      --nlop;
  }
}

void cmddo(Array<Str<1000>>& params, int nparam) {
  using namespace loopdata;
  using tovrakdata::iploop;
  const int iunit = vardata::iunit;
  wait = true;
  int n = nparam;
  // Only a loop that this statement makes parallel may clear iploop when
  // the statement fails: a failing do inside a parallel pass leaves the
  // pass's own loop alone.
  const bool outer = iploop > 0;
  bool nested = false;  // marked parallel inside a pass
  // "continue" is taken before "parallel" marks the loop: while a parallel
  // loop is marked every process prints, and the warning would come out
  // once per process.
  for (int i = nparam; i >= 4; --i) {
    if (txteq(params(i), "continue")) {
      if (parallel::built_with_mpi())
        wrnmsg("Loop \"continue\" option not supported with MPI.");
      else
        wait = false;
      --n;
    }
  }
  for (int i = nparam; i >= 4; --i) {
    // Inside a pass the loop is an ordinary one: a macro that loops in
    // parallel (calc) runs its passes one after the other there.
    if (txteq(params(i), "parallel") && iploop > 0) {
      nested = true;
      --n;
    } else if (txteq(params(i), "parallel")) {
      if (parallel::built_with_mpi()) {
        // The processes meet before the passes are shared out: one that
        // left its macro on an error of its own would never ask for one.
        if (meet_errors(false)) return;
        iploop = nlop + 1;
      } else {
        maxrun = 1;
        if (ivar("nproc", vardata::var, vardata::nvar) > 0) {
          bool err = false;
          maxrun = ieva("nproc", err);
          if (err || maxrun < 1) {
            errmsg("Illegal number of processors.");
            return;
          }
        }
        iploop = nlop + 1;
      }
      --n;
    }
  }
  // The loop is given up before its error is printed: while iploop marks
  // a parallel loop every process prints its messages (each runs passes
  // of its own), and the error of a loop that never starts would come out
  // once per process.
  auto fail = [&](std::string_view msg) {
    if (!outer) iploop = 0;
    errmsg(msg);
  };
  if (iunit < 11) return fail("Loops are only allowed in macros.");
  if (nlop >= maxlop) return fail("Too many nested loops.");
  if (n != 0 && n != 3 && n != 4) return fail("Illegal number of parameters.");
  const int k = nlop + 1;
  loopnr(k) = lineptr(iunit);
  lopnif(k) = nif;
  lopmif(k) = mif;
  if (n == 0) {
    lopcnt(k) = 0;
    lopend(k) = 1;
    lopinc(k) = 0;
    if (iploop == k) iploop = 0;
    nlop = k;
    return;
  }
  lopvar(k) = params(1);
  int v[3] = {0, 0, 1};
  for (int j = 2; j <= n; ++j) {
    bool err = false;
    v[j - 2] = ieva(params(j), err);
    if (err || (j == 4 && v[2] == 0)) return fail("Illegal expression " + strq(params(j)) + ".");
  }
  const int start = v[0], end = v[1], step = v[2];
  lopcnt(k) = start;
  lopinc(k) = step;
  // An illegal loop variable is reported once, as the errors above.
  const int marked = iploop;
  if (!outer) iploop = 0;
  setcount(k);
  if (haverr()) return;
  iploop = marked;
  const long long passes = (static_cast<long long>(end) - start + step) / step;
  lopend(k) = static_cast<int>(std::min<long long>(passes, std::numeric_limits<int>::max()));
  // A single pass runs as in a loop of its own on every process.
  if (k == iploop && passes < 2) {
    iploop = 0;
    sofar_restart();
  }
  if (passes < 1) {
    mlop = 1;
    if (iploop == k) iploop = 0;
    return;
  }
  nlop = k;
  if (inpass()) sofar_nested(k, nested);
  if (k != iploop) return;

  if (!parallel::built_with_mpi()) {
    // A subprocess of an earlier loop with "continue" may still run.
    int status = 0;
    if (iwait(status) > 0 && nrun > 0) --nrun;
  }
  if (wait || parallel::built_with_mpi() || maxrun < 2) {
    // The passes are handed out; this process goes on with a pass, or
    // after the loop.
    parbeg(k, start, step, static_cast<int>(lopend(k)));
    return;
  }
  // "continue" (one-process build): a subprocess runs the passes; this
  // process goes on after the loop at once.
  parcontinue(k, start, step, static_cast<int>(lopend(k)));
  if (ipid == 0) return;  // a subprocess that runs a pass
  lopcnt(k) = static_cast<int>(start + passes * step);
  lopend(k) = 0;
  setcount(k);
  --nlop;
  iploop = 0;
  mlop = 1;
}

void cmdedo() {
  using namespace loopdata;
  using tovrakdata::iploop;
  if (nlop <= 0 && mlop <= 0) {
    errmsg("\"end do\" out of place.");
    return;
  }
  if (mlop > 0) {
    if (--mlop == 0) parafter();
    return;
  }
  const int k = nlop;
  if (k == iploop && inpass() && vardata::iunit == passlevel()) {
    paredo();
    return;
  }
  if (lopinc(k) != 0) {
    // The counter after the last pass is one step beyond the end; when
    // that is no integer, it keeps the value of the last pass.
    const long long next = static_cast<long long>(lopcnt(k)) + lopinc(k);
    --lopend(k);
    if (next >= std::numeric_limits<int>::min() && next <= std::numeric_limits<int>::max()) {
      lopcnt(k) = static_cast<int>(next);
      setcount(k);
    }
  }
  if (lopend(k) > 0) {
    lineptr(vardata::iunit) = loopnr(k);
    return;
  }
  --nlop;
  if (k == iploop) iploop = 0;
}

void cmdbrk(int nparam) {
  using namespace loopdata;
  if (nparam > 0) {
    errmsg("\"break\" must not have parameters.");
    return;
  }
  if (nlop < 1) {
    errmsg("\"break\" can only stand within a loop.");
    return;
  }
  if (nlop == tovrakdata::iploop) {
    errmsg("\"break\" is not allowed in a parallel loop.");
    return;
  }
  mlop = 1;
  nif = lopnif(nlop);
  mif = lopmif(nlop);
  --nlop;
}

void cmdgot(const Array<Str<1000>>& params, int nparam) {
  if (nparam != 1) {
    errmsg("Illegal number of labels.");
    return;
  }
  cmdgot(params(1).str());
}

void cmdgot(std::string_view target) {
  using namespace loopdata;
  const int iunit = vardata::iunit;
  if (iunit < 11) {
    errmsg("Jumps are only allowed in macros.");
    return;
  }
  // A jump at the level of a parallel loop leaves the loop: it ends the
  // pass, and once all passes are done every process jumps.
  if (inpass() && iunit == passlevel()) {
    parescape(PassEnd::Goto, target);
    return;
  }
  labsea = true;
  label = target;
  labsub = 0;
  lineptr(iunit) = 0;
  pending(iunit) = "";
  mif = 0;
  mlop = 0;
  nif = levnif(iunit);
  nlop = levlop(iunit);
  if (tovrakdata::iploop > nlop) tovrakdata::iploop = 0;
}

}  // namespace quarn
