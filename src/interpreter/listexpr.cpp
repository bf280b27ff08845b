// List expression evaluator: the expression is read into a string of
// one-character tokens whose operands are lettered slots holding one value
// per block element, then fixed patterns reduce the token string, deepest
// parentheses first, until one operand is left. Each reduction applies the
// scalar operation of expressions.h to every element of the block.
#include "interpreter/listexpr.h"

#include "interpreter/expression_tokens.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "interpreter/expressions.h"
#include "interpreter/intrinsics.h"
#include "interpreter/vardata.h"
#include "support/fixed_text.h"

namespace quarn {

namespace {

using C = std::complex<double>;

// Code letters of the built-in functions available in list expressions
// (all scalar built-ins except the text functions char, ichar, index, len).
constexpr std::string_view kListBuiltinCodes = "ftzcdsuv_;qximanojkgebhpwlry";

char list_builtin_code(std::string_view name) {
  char c = builtin_code(name);
  return c != '\0' && kListBuiltinCodes.find(c) != std::string_view::npos ? c : '\0';
}

using namespace exprtok;

bool is_function_token(char c) {
  return is_name_token(c) || (c != '\0' && kListBuiltinCodes.find(c) != std::string_view::npos);
}

// Working storage of one block. Slot k's values are column k of the work
// array of its type: entries (k-1)*nb .. k*nb-1 (from 0).
struct Block {
  int nb = 0;
  int* iw = nullptr;
  double* rw = nullptr;
  C* cw = nullptr;
  int nslot = 0;
  int type[kMaxSlots + 1] = {};
  bool paren[kMaxSlots + 1] = {};   // a variable followed directly by "("
  int deferred[kMaxSlots + 1] = {}; // >0 variable entry, <0 function name, 0 none
  std::string text[kMaxSlots + 1];  // value text of a list variable (type 4)
  std::string tok;
  std::vector<std::string> fnames;  // function names of the expression
  OperandSlots sc;                  // scalar slots for one element at a time

  int& I(int k, int i) { return iw[static_cast<std::size_t>(k - 1) * nb + i - 1]; }
  double& R(int k, int i) { return rw[static_cast<std::size_t>(k - 1) * nb + i - 1]; }
  C& Z(int k, int i) { return cw[static_cast<std::size_t>(k - 1) * nb + i - 1]; }

  // Spreads one scalar over all elements of slot k.
  void fill(int k, int t, int iv, double rv, C cv) {
    type[k] = t;
    for (int i = 1; i <= nb; ++i) {
      if (t == 1) I(k, i) = iv;
      else if (t == 2) R(k, i) = rv;
      else Z(k, i) = cv;
    }
  }
  // Element i of slot k into scalar slot k.
  void load(int k, int i) {
    sc.ttab(k) = type[k];
    switch (type[k]) {
      case 1: sc.itab(k) = I(k, i); break;
      case 2: sc.rtab(k) = R(k, i); break;
      default: sc.ctab(k) = Z(k, i); break;
    }
  }
  // Scalar slot k into element i of slot k (column of the scalar's type).
  void store(int k, int i) {
    switch (sc.ttab(k)) {
      case 1: I(k, i) = sc.itab(k); break;
      case 2: R(k, i) = sc.rtab(k); break;
      default: Z(k, i) = sc.ctab(k); break;
    }
  }
};

bool numeric(int t) { return t >= 1 && t <= 3; }

// Applies a scalar operation element by element. slots[0] receives the
// result; every operand must be numeric, and the result must be numeric and
// of one type for all elements.
template <class Op>
bool elementwise(Block& b, const int* slots, int nslots, Op op) {
  for (int j = 0; j < nslots; ++j)
    if (!numeric(b.type[slots[j]])) return false;
  const int k = slots[0];
  int rt = 0;
  for (int i = 1; i <= b.nb; ++i) {
    for (int j = 0; j < nslots; ++j) b.load(slots[j], i);
    if (!op()) return false;
    const int t = b.sc.ttab(k);
    if (!numeric(t) || (rt != 0 && t != rt)) return false;
    rt = t;
    b.store(k, i);
  }
  b.type[k] = rt;
  return true;
}

bool new_slot(Block& b, int& k) {
  if (b.nslot >= kMaxSlots) return false;
  k = ++b.nslot;
  b.type[k] = 0;
  b.paren[k] = false;
  b.deferred[k] = 0;
  b.text[k].clear();
  b.tok += slot_token(k);
  return true;
}

// The caller's bound values.
struct Bound {
  const Array<std::string>& names;
  int nnames;
  const Array<int>& ivalues;
  const Array<double>& rvalues;
  const Array<C>& cvalues;
  const Array<int>& types;
  int maxel;
  int off;
};

// Copies elements off+1..off+nb of bound name m into slot k.
template <class T>
bool bind_column(const Array<T>& values, const Bound& v, int m, int nb, T* dest) {
  const long long first = static_cast<long long>(m - 1) * v.maxel + v.off;  // from 0
  if (v.off + nb > v.maxel || !values.allocated() || first + nb > values.size()) return false;
  std::copy(values.data() + first, values.data() + first + nb, dest);
  return true;
}

bool bind(Block& b, const Bound& v, int m, int k) {
  if (m > v.types.size() || !v.types.allocated()) return false;
  const int t = v.types.data()[m - 1];
  const std::size_t col = static_cast<std::size_t>(k - 1) * b.nb;
  bool ok = false;
  switch (t) {
    case 1: ok = bind_column(v.ivalues, v, m, b.nb, b.iw + col); break;
    case 2: ok = bind_column(v.rvalues, v, m, b.nb, b.rw + col); break;
    case 3: ok = bind_column(v.cvalues, v, m, b.nb, b.cw + col); break;
    default: return false;
  }
  b.type[k] = t;
  return ok;
}

// The list evaluator's slot filler: bound names fill their slot at once,
// variables and argument-less functions are deferred to the resolution
// step; no string literals.
struct ListFiller {
  const Bound& v;
  Block& b;
  bool new_slot(int& k) { return quarn::new_slot(b, k); }
  void integer(int k, int iv) { b.fill(k, 1, iv, 0.0, C()); }
  void real(int k, double rv) { b.fill(k, 2, 0, rv, C()); }
  bool name(std::string_view name, bool open) {
    int k = 0;
    if (const int m = ivar(name, v.names, v.nnames); m > 0) return new_slot(k) && bind(b, v, m, k);
    const int nvar = static_cast<int>(std::min<long>(vardata::nvar, vardata::var.size()));
    if (const int var = ivar(name, vardata::var, nvar); var > 0) {
      if (!new_slot(k)) return false;
      b.deferred[k] = var;
      b.paren[k] = open;
      return true;
    }
    if (const char code = list_builtin_code(name)) {
      b.tok += code;
      return true;
    }
    return function_name(b.fnames, b.tok, name, open, [&](int& s) { return new_slot(s); },
                         [&](int s, int f) { b.deferred[s] = -f; });
  }
  bool string(const std::string&) { return false; }
};

// Reads the tokens of text; see exprtok::read_tokens.
int read_tokens(std::string_view text, const Bound& v, Block& b, int& lastpos) {
  ListFiller f{v, b};
  return exprtok::read_tokens(text, b.tok, f, lastpos);
}

// Calls function name f on the scalar slots.
bool call_intrin(Block& b, int f, const int* argv, int nargs) {
  Array<int> args(1, std::max(nargs, 1));
  for (int j = 0; j < std::max(nargs, 1); ++j) args(j + 1) = argv[j];
  intrin(b.fnames[static_cast<std::size_t>(f - 1)], args, nargs, b.sc.itab, b.sc.rtab, b.sc.ctab,
         b.sc.stab, b.sc.ttab);
  return true;
}

bool resolve(Block& b) {
  for (int k = 1; k <= b.nslot; ++k) {
    const int d = b.deferred[k];
    if (d > 0) {
      const Str<1000>& value = vardata::vardef(d);
      if (b.paren[k]) {
        b.type[k] = 4;
        b.text[k] = value.str();
        continue;
      }
      int iv = 0, t = 0;
      double rv = 0.0;
      C cv;
      std::string sv;
      varval(value.str(), iv, rv, cv, sv, t);
      if (!numeric(t)) return false;
      b.fill(k, t, iv, rv, cv);
    } else if (d < 0) {
      int argv[1] = {k};
      b.sc.ttab(k) = 0;
      call_intrin(b, -d, argv, 0);
      const int t = b.sc.ttab(k);
      if (!numeric(t)) return false;
      b.fill(k, t, b.sc.itab(k), b.sc.rtab(k), b.sc.ctab(k));
    }
  }
  return true;
}

// Element selection "v(i)": item i(e) of the list held by v, for every
// element e; each distinct item is turned into a value once per block.
bool select_items(Block& b, int v, int ix) {
  if (b.type[v] != 4 || b.type[ix] != 1) return false;
  const std::string_view list = trimr(b.text[v]);
  const int len = static_cast<int>(list.size());
  // Items split at the commas outside quoted parts: [start, end) of each.
  std::vector<std::pair<std::size_t, std::size_t>> items;
  {
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (list[j] == '\'') quoted = !quoted;
      if (list[j] == ',' && !quoted) {
        items.emplace_back(start, j);
        start = j + 1;
      }
    }
    items.emplace_back(start, list.size());
  }
  std::vector<int> first(static_cast<std::size_t>(len) + 1, 0);  // element that first took item k
  int rt = 0;
  for (int e = 1; e <= b.nb; ++e) {
    const int k = b.I(ix, e);
    if (k < 1 || k > len) return false;
    if (const int e0 = first[static_cast<std::size_t>(k)]; e0 > 0) {
      if (rt == 1) b.I(v, e) = b.I(v, e0);
      else if (rt == 2) b.R(v, e) = b.R(v, e0);
      else b.Z(v, e) = b.Z(v, e0);
      continue;
    }
    if (k > static_cast<int>(items.size())) return false;
    auto [s0, s1] = items[static_cast<std::size_t>(k - 1)];
    std::string_view item = list.substr(s0, s1 - s0);
    while (!item.empty() && static_cast<unsigned char>(item.front()) < 33) item.remove_prefix(1);
    if (item.empty()) return false;
    int iv = 0, t = 0;
    double rv = 0.0;
    C cv;
    std::string sv;
    varval(item, iv, rv, cv, sv, t);
    if (!numeric(t) || (rt != 0 && t != rt)) return false;
    rt = t;
    if (t == 1) b.I(v, e) = iv;
    else if (t == 2) b.R(v, e) = rv;
    else b.Z(v, e) = cv;
    first[static_cast<std::size_t>(k)] = e;
  }
  b.type[v] = rt;
  return true;
}

// A call of function token f on the argument slots.
bool apply_function(Block& b, char f, const int* argv, int nargs) {
  if (is_name_token(f)) {
    const int name = name_of(f);
    return elementwise(b, argv, nargs, [&] { return call_intrin(b, name, argv, nargs); });
  }
  return elementwise(b, argv, nargs, [&] { return evabuiltin(f, argv, nargs, b.sc); });
}

// One reduction pass; false when no rule applies or a rule fails.
bool reduce_pass(Block& b) {
  std::string& tok = b.tok;
  std::string cls = token_classes(tok, is_function_token);
  auto replace = [&](std::size_t at, std::size_t len, char keep) { tok.replace(at, len, 1, keep); };
  const auto npos = std::string::npos;

  // 1. complex number from two operands
  std::size_t p = cls.find("(A,A)");
  if (p != npos && (p == 0 || cls[p - 1] != 'a')) {
    const int argv[2] = {slot_of(tok[p + 1]), slot_of(tok[p + 3])};
    const char cmplx = builtin_code("cmplx");
    if (!elementwise(b, argv, 2, [&] { return evabuiltin(cmplx, argv, 2, b.sc); })) return false;
    replace(p, 5, tok[p + 1]);
    return true;
  }
  // 2. list element selection
  p = cls.find("A(A)");
  if (p != npos) {
    if (!select_items(b, slot_of(tok[p]), slot_of(tok[p + 2]))) return false;
    replace(p, 4, tok[p]);
    return true;
  }
  // 3. one-argument call
  p = cls.find("a(A)");
  if (p != npos) {
    const int argv[1] = {slot_of(tok[p + 2])};
    if (!apply_function(b, tok[p], argv, 1)) return false;
    replace(p, 4, tok[p + 2]);
    return true;
  }
  // 4. two-argument call of a function that has a two-argument form
  p = cls.find("a(A,A)");
  if (p != npos) {
    const char f = tok[p];
    if (is_name_token(f) || std::string_view("v_ghi").find(f) != std::string_view::npos) {
      const int argv[2] = {slot_of(tok[p + 2]), slot_of(tok[p + 4])};
      if (!apply_function(b, f, argv, 2)) return false;
      replace(p, 6, tok[p + 2]);
      return true;
    }
  }
  // 5. call with a list of 2 to 19 arguments (max, min, function names)
  {
    int argv[kMaxArgs];
    int nargs = 0;
    std::size_t close = 0;
    const ListCall call = find_list_call(tok, cls, p, argv, nargs, close);
    if (call == ListCall::too_many) return false;
    if (call == ListCall::call) {
      if (!apply_function(b, tok[p], argv, nargs)) return false;
      replace(p, close - p + 1, tok[p + 2]);
      return true;
    }
  }
  // 6. parentheses around one operand
  p = cls.find("(A)");
  if (p != npos) {
    replace(p, 3, tok[p + 1]);
    return true;
  }
  // 7. operators at the deepest level, element by element
  return reduce_operators(
      tok, cls,
      [&](char op, int a, int c) {
        const int argv[2] = {a, c};
        return elementwise(b, argv, 2, [&] { return evaop(op, a, c, b.sc); });
      },
      [&](int k) {
        const int argv[1] = {k};
        return elementwise(b, argv, 1, [&] { return evaneg(k, b.sc); });
      },
      [&](int k) {
        const int argv[1] = {k};
        return elementwise(b, argv, 1, [&] { return evanot(k, b.sc); });
      },
      replace);
}

// Writes the block's result (slot 1) to entries off+1..off+nb of the result
// array, converted upward to the wanted type.
template <class T, class Get>
bool deliver(Array<T>& result, int off, int nb, Get get) {
  if (!result.allocated() || static_cast<long long>(off) + nb > result.size()) return false;
  T* out = result.data() + off;
  for (int i = 1; i <= nb; ++i) out[i - 1] = get(i);
  return true;
}

// The list work arrays for one evaluation: the shared ones when free, else
// arrays of its own (an evaluation nested inside a function call).
class WorkLease {
 public:
  WorkLease() {
    const long size = static_cast<long>(kMaxSlots) * kListBlock;
    if (!listwork::busy) {
      listwork::busy = true;
      held_ = true;
      if (!listwork::iwork.allocated() || listwork::iwork.size() < size) listwork::iwork.allocate(size);
      if (!listwork::rwork.allocated() || listwork::rwork.size() < size) listwork::rwork.allocate(size);
      if (!listwork::cwork.allocated() || listwork::cwork.size() < size) listwork::cwork.allocate(size);
    } else {
      own_i_.allocate(size);
      own_r_.allocate(size);
      own_c_.allocate(size);
    }
  }
  ~WorkLease() {
    if (held_) listwork::busy = false;
  }
  WorkLease(const WorkLease&) = delete;
  WorkLease& operator=(const WorkLease&) = delete;
  Array<int>& iwork() { return held_ ? listwork::iwork : own_i_; }
  Array<double>& rwork() { return held_ ? listwork::rwork : own_r_; }
  Array<C>& cwork() { return held_ ? listwork::cwork : own_c_; }

 private:
  bool held_ = false;
  Array<int> own_i_;
  Array<double> own_r_;
  Array<C> own_c_;
};

}  // namespace

void mevaw(std::string_view expression, const Array<std::string>& names, int nnames,
           const Array<int>& ivalues, const Array<double>& rvalues, const Array<C>& cvalues,
           const Array<int>& types, int maxel, int nb, Array<int>& iresult, Array<double>& rresult,
           Array<C>& cresult, int& status, Array<int>& iwork, Array<double>& rwork, Array<C>& cwork,
           int off) {
  const int want = status;
  status = 0;
  const std::string_view text = trimr(expression);
  if (text.empty() || want < 1 || want > 3) return;
  const long need = static_cast<long>(kMaxSlots) * nb;
  if (nb < 1 || nb > kListBlock || off < 0 || iwork.size() < need || rwork.size() < need ||
      cwork.size() < need)
    return;

  Block b;
  b.nb = nb;
  b.iw = iwork.data();
  b.rw = rwork.data();
  b.cw = cwork.data();
  const Bound bound{names,   std::clamp<int>(nnames, 0, static_cast<int>(names.size())),
                    ivalues, rvalues,
                    cvalues, types,
                    maxel,   off};

  int lastpos = 0;
  if (const int r = read_tokens(text, bound, b, lastpos); r < 0) {
    status = r;
    return;
  }
  if (!resolve(b)) {
    status = -lastpos;
    return;
  }
  while (!(b.tok.size() == 1 && is_slot_token(b.tok[0])))
    if (!reduce_pass(b)) return;

  const int res = slot_of(b.tok[0]);
  const int h = b.type[res];
  if (!numeric(h) || h > want) return;
  bool ok = false;
  if (want == 1) {
    ok = deliver(iresult, off, nb, [&](int i) { return b.I(res, i); });
  } else if (want == 2) {
    ok = deliver(rresult, off, nb, [&](int i) { return h == 1 ? static_cast<double>(b.I(res, i)) : b.R(res, i); });
  } else {
    ok = deliver(cresult, off, nb, [&](int i) {
      return h == 1 ? C(b.I(res, i), 0.0) : h == 2 ? C(b.R(res, i), 0.0) : b.Z(res, i);
    });
  }
  if (ok) status = want;
}

void meva(std::string_view expression, const Array<std::string>& names, int nnames,
          const Array<int>& ivalues, const Array<double>& rvalues, const Array<C>& cvalues,
          const Array<int>& types, int maxel, int n, Array<int>& iresult, Array<double>& rresult,
          Array<C>& cresult, int& status) {
  if (n < 1) return;
  const int want = status;
  WorkLease work;
  for (int off = 0; off < n; off += kListBlock) {
    status = want;
    mevaw(expression, names, nnames, ivalues, rvalues, cvalues, types, maxel,
          std::min(kListBlock, n - off), iresult, rresult, cresult, status, work.iwork(),
          work.rwork(), work.cwork(), off);
    if (!numeric(status)) return;
  }
}

void imeva(std::string_view expression, const Array<std::string>& names, int nnames,
           const Array<int>& ivalues, const Array<double>& rvalues, const Array<C>& cvalues,
           const Array<int>& types, int maxel, int n, Array<int>& result, int& error) {
  error = 0;
  if (n < 1) return;
  Array<double> rscratch;
  Array<C> cscratch;
  int status = 1;
  meva(expression, names, nnames, ivalues, rvalues, cvalues, types, maxel, n, result, rscratch,
       cscratch, status);
  error = status == 1 ? 0 : -1;
}

void rmeva(std::string_view expression, const Array<std::string>& names, int nnames,
           const Array<int>& ivalues, const Array<double>& rvalues, const Array<C>& cvalues,
           const Array<int>& types, int maxel, int n, Array<double>& result, int& error) {
  error = 0;
  if (n < 1) return;
  Array<int> iscratch;
  Array<C> cscratch;
  int status = 2;
  meva(expression, names, nnames, ivalues, rvalues, cvalues, types, maxel, n, iscratch, result,
       cscratch, status);
  error = status == 2 ? 0 : -1;
}

void cmeva(std::string_view expression, const Array<std::string>& names, int nnames,
           const Array<int>& ivalues, const Array<double>& rvalues, const Array<C>& cvalues,
           const Array<int>& types, int maxel, int n, Array<C>& result, int& error) {
  error = 0;
  if (n < 1) return;
  Array<int> iscratch;
  Array<double> rscratch;
  int status = 3;
  meva(expression, names, nnames, ivalues, rvalues, cvalues, types, maxel, n, iscratch, rscratch,
       result, status);
  error = status == 3 ? 0 : -1;
}

// ---------------------------------------------------------------------------

namespace {

// funci / funcr: the block loop over a copy of the caller's array, which is
// both the bound name's values and the result; the caller's array takes
// the results when every block has succeeded, so that a command whose
// expression fails for a later block keeps its data.
template <class T>
void func_over(std::string_view expression, std::string_view name, Array<T>& target, int n, bool& err) {
  constexpr int want = std::is_same_v<T, int> ? 1 : 2;
  err = false;
  if (n <= 0) return;
  err = true;
  if (!target.allocated() || n > target.size()) return;
  Array<T> values(1, n);
  std::copy(target.data(), target.data() + n, values.data());
  Array<std::string> names(1, 1);
  names(1) = std::string(name);
  Array<int> types(1, 1);
  types(1) = want;
  Array<int> iunused;
  Array<double> runused;
  Array<C> cunused;
  WorkLease work;
  int status = want;
  for (int off = 0; off < n; off += kListBlock) {
    status = want;
    if constexpr (want == 1) {
      mevaw(expression, names, 1, values, runused, cunused, types, n, std::min(kListBlock, n - off),
            values, runused, cunused, status, work.iwork(), work.rwork(), work.cwork(), off);
    } else {
      mevaw(expression, names, 1, iunused, values, cunused, types, n, std::min(kListBlock, n - off),
            iunused, values, cunused, status, work.iwork(), work.rwork(), work.cwork(), off);
    }
    if (!numeric(status)) break;
  }
  err = status != want;
  if (!err) std::copy(values.data(), values.data() + n, target.data());
}

template <class T>
void separate(Array<T>& values, const Array<bool>& select, int n, int& count) {
  count = 0;
  n = static_cast<int>(std::min<long>({static_cast<long>(n), values.size(), select.size()}));
  if (n <= 0 || !values.allocated() || !select.allocated()) return;
  T* v = values.data();
  const bool* s = select.data();
  for (int i = 0; i < n; ++i)
    if (s[i]) ++count;
  int j = count;  // positions from 1
  for (int i = 1; i <= count; ++i) {
    if (s[i - 1]) continue;
    int k = j + 1;
    while (!s[k - 1]) ++k;  // there is one: count selected elements in all
    std::swap(v[i - 1], v[k - 1]);
    j = k;
  }
}

template <class T>
void func_masked(std::string_view expression, std::string_view name, Array<T>& values,
                 const Array<bool>& select, int n, bool& err) {
  err = false;
  if (n <= 0) return;
  if (!values.allocated() || !select.allocated() || n > values.size() || n > select.size()) {
    err = true;
    return;
  }
  int count = 0;
  separate(values, select, n, count);
  if (count >= 1) func_over(expression, name, values, count, err);
  separate(values, select, n, count);
}

}  // namespace

void funci(std::string_view expression, std::string_view name, Array<int>& values, int n, bool& err) {
  func_over(expression, name, values, n, err);
}

void funcr(std::string_view expression, std::string_view name, Array<double>& values, int n, bool& err) {
  func_over(expression, name, values, n, err);
}

void funcim(std::string_view expression, std::string_view name, Array<int>& values,
            const Array<bool>& select, int n, bool& err) {
  func_masked(expression, name, values, select, n, err);
}

void funcrm(std::string_view expression, std::string_view name, Array<double>& values,
            const Array<bool>& select, int n, bool& err) {
  func_masked(expression, name, values, select, n, err);
}

bool uses_name(std::string_view expression, std::string_view name) {
  if (name.empty()) return false;
  auto ident = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  for (std::size_t p = expression.find(name); p != std::string_view::npos;
       p = expression.find(name, p + 1)) {
    const bool before = p > 0 && ident(expression[p - 1]);
    const bool after = p + name.size() < expression.size() && ident(expression[p + name.size()]);
    if (!before && !after) return true;
  }
  return false;
}

void sepi(Array<int>& values, const Array<bool>& select, int n, int& count) {
  separate(values, select, n, count);
}

void sepr(Array<double>& values, const Array<bool>& select, int n, int& count) {
  separate(values, select, n, count);
}

}  // namespace quarn
