#include "interpreter/impexp.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "interpreter/expressions.h"
#include "interpreter/messages.h"
#include "interpreter/tovrakdata.h"
#include "interpreter/variables.h"
#include "support/allocation.h"
#include "support/conversion.h"
#include "support/fortran_format.h"

namespace quarn {

namespace impexp_detail {

std::vector<std::string> items(std::string_view text) {
  std::vector<std::string> r;
  const std::string_view t = trimr(text);
  if (t.empty()) return r;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\'') {
      quoted = !quoted;
    } else if (t[i] == ',' && !quoted && i + 1 < t.size()) {
      // A final comma belongs to the last item.
      r.emplace_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  r.emplace_back(t.substr(start));
  return r;
}

std::string inttext(int n) {
  // The integer text is a field of 10 characters; the one value that needs
  // more (below -999999999) is written in full rather than cut.
  return std::string(trimr(intstr(n)));
}

std::string realtext(double x) { return realval(x, tovrakdata::ndigit); }

namespace {

// The field of an item read back: filled to width, ended by a comma. A
// longer item is read whole: cut to the field it would read as another
// number (1.2345678901234567e-05 as 1.2345678901234567, 2.5 followed by
// blanks and a word as 2.5) without an error.
std::string field(std::string_view item, std::size_t width) {
  std::string f = item.size() < width ? pad(item, width) : std::string(item);
  if (const std::size_t c = f.find(','); c != std::string::npos) f.resize(c);
  return f;
}

std::optional<int> read_int(std::string_view item) {
  const auto v = read_i(field(item, 15));
  if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<double> read_real(std::string_view item) { return read_f(field(item, 20), 0); }

template <class T, class Read>
bool read_items(std::string_view text, int n, std::vector<T>& out, Read read) {
  const std::vector<std::string> it = items(text);
  if (n > 0 && static_cast<long>(it.size()) > n) return false;
  out.clear();
  out.reserve(it.size());
  for (const std::string& s : it) {
    const auto v = read(s);
    if (!v) return false;
    out.push_back(*v);
  }
  return true;
}

}  // namespace

void expi(std::string& text, std::size_t len, int& n) {
  std::vector<int> got;
  if (!read_items(text, 1, got, read_int)) {
    seterr();
    return;
  }
  if (!got.empty()) n = got[0];
  text = fit(inttext(n), len);
}

void expr(std::string& text, std::size_t len, double& x) {
  std::vector<double> got;
  if (!read_items(text, 1, got, read_real)) {
    seterr();
    return;
  }
  if (!got.empty()) x = got[0];
  text = fit(realtext(x), len);
}

bool exps(std::string_view text, std::string& item) {
  const std::vector<std::string> it = items(text);
  if (it.size() > 1) {
    seterr();
    return false;
  }
  if (!it.empty()) item = it[0];
  return true;
}

bool expsm(std::string_view text, std::vector<std::string>& got, int n) {
  got = items(text);
  if (static_cast<long>(got.size()) > std::max(n, 0)) {
    seterr();
    return false;
  }
  return true;
}

void expim(std::string& text, std::size_t len, Array<int>& values, int& n) {
  std::vector<int> got;
  if (!read_items(text, n, got, read_int)) {
    seterr();
    return;
  }
  const int k = static_cast<int>(got.size());
  if (n == 0) n = k;
  // The caller's array grows to the data when it is too short.
  ialo(values, std::max(n, k), -1);
  for (int i = 1; i <= k; ++i) values(i) = got[static_cast<std::size_t>(i - 1)];
  text = fit(listi(values, n), len);
}

void exprm(std::string& text, std::size_t len, Array<double>& values, int& n) {
  std::vector<double> got;
  if (!read_items(text, n, got, read_real)) {
    seterr();
    return;
  }
  const int k = static_cast<int>(got.size());
  if (n == 0) n = k;
  ralo(values, std::max(n, k), -1);
  for (int i = 1; i <= k; ++i) values(i) = got[static_cast<std::size_t>(i - 1)];
  text = fit(listr(values, n), len);
}

}  // namespace impexp_detail

// ---- List texts -------------------------------------------------------------

std::string listi(const Array<int>& values, int n) {
  std::string r;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) r += ',';
    r += impexp_detail::inttext(values(i));
  }
  return r;
}

std::string listr(const Array<double>& values, int n) {
  std::string r;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) r += ',';
    r += impexp_detail::realtext(values(i));
  }
  return r;
}

std::string lists(const std::vector<std::string>& strings, int n) {
  std::string r;
  for (int i = 1; i <= n && i <= static_cast<int>(strings.size()); ++i) {
    if (i > 1) r += ',';
    r += trimr(strings[static_cast<std::size_t>(i - 1)]);
  }
  return r;
}

// ---- Import -----------------------------------------------------------------

void impi(std::string_view name, int n) { setvar(name, impexp_detail::inttext(n), kSetNormal); }

void impr(std::string_view name, double x) { setvar(name, impexp_detail::realtext(x), kSetNormal); }

void imps(std::string_view name, std::string_view s) { setvar(name, trimr(s), kSetNormal); }

void impim(std::string_view name, const Array<int>& values, int n) {
  setvar(name, listi(values, n), kSetNormal);
}

void imprm(std::string_view name, const Array<double>& values, int n) {
  setvar(name, listr(values, n), kSetNormal);
}

void impsm(std::string_view name, const std::vector<std::string>& strings, int n) {
  setvar(name, lists(strings, n), kSetNormal);
}

}  // namespace quarn
