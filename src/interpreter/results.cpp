/*
 * Keeps named, typed values in parallel arrays in which one index belongs to one name. Writes pass
 * through setres, which overwrites an entry or appends one; the four typed functions only fill its
 * unused arguments with zero or empty values. Reads go through result, which finds the name and
 * lets irtyp choose the array. Emptying frees the arrays, so the count is tested before they are
 * searched.
 */
#include "interpreter/results.h"

#include <algorithm>
#include <new>

#include "interpreter/messages.h"
#include "interpreter/vardata.h"
#include "support/allocation.h"

namespace quarn {

namespace {

// Allocates a with n entries, keeping entries 1..min(old size, n); a failed
// allocation stops the program.
template <class T>
void grow(Array<T>& a, long n, int line) {
  try {
    Array<T> b(1, n);
    for (long i = 1; i <= a.size() && i <= n; ++i) b(i) = std::move(a(i));
    a.swap(b);
  } catch (const std::bad_alloc&) {
    aloerr("toveva", line);
  }
}

}  // namespace

void inires() {
  using namespace resultdata;
  nres = 0;
  if (ires.allocated()) {
    ires.deallocate();
    rres.deallocate();
    cres.deallocate();
    sres.deallocate();
    rnam.deallocate();
    irtyp.deallocate();
  }
}

void setres(std::string_view name, int ivalue, double rvalue, std::complex<double> cvalue,
            std::string_view svalue, int type) {
  using namespace resultdata;
  if (lenstr(name) == 0) {
    inires();
    return;
  }
  if (type < 1 || type > 4) fatmsg("Illegal type of result value.");
  // The name is cut to the 64 characters that rnam stores, so a longer name finds its earlier
  // entry instead of adding a second one.
  int k = nres > 0 ? ivar(fit(name, 64), rnam, nres) : 0;
  if (k == 0) {
    k = ++nres;
    if (!rnam.allocated() || rnam.size() < k) {
      // Doubling keeps repeated additions cheap: the capacity goes 1, 2, 4, 8, so the fifth name
      // grows it from 4 to 8.
      const long n = rnam.allocated() ? std::max<long>(k, 2 * rnam.size()) : k;
      grow(rnam, n, __LINE__);
      grow(irtyp, n, __LINE__);
      grow(ires, n, __LINE__);
      grow(rres, n, __LINE__);
      grow(cres, n, __LINE__);
      grow(sres, n, __LINE__);
    }
  }
  rnam(k) = name;
  switch (type) {
    case 1: ires(k) = ivalue; break;
    case 2: rres(k) = rvalue; break;
    case 3: cres(k) = cvalue; break;
    default: sres(k) = svalue; break;
  }
  // After a change of type the old value stays in its own array, but is no longer read.
  irtyp(k) = type;
}

void iresul(std::string_view name, int ivalue) { setres(name, ivalue, 0.0, {}, {}, 1); }
void rresul(std::string_view name, double rvalue) { setres(name, 0, rvalue, {}, {}, 2); }
void cresul(std::string_view name, std::complex<double> cvalue) { setres(name, 0, 0.0, cvalue, {}, 3); }
void sresul(std::string_view name, std::string_view svalue) { setres(name, 0, 0.0, {}, svalue, 4); }

void result(std::string_view name, int& ivalue, double& rvalue, std::complex<double>& cvalue,
            std::string& svalue, int& type) {
  using namespace resultdata;
  type = 0;
  if (nres <= 0) return;
  int k = ivar(name, rnam, nres);
  if (k == 0 || irtyp(k) < 1 || irtyp(k) > 4) return;
  // Outputs of the other types keep what the caller put in them.
  switch (irtyp(k)) {
    case 1: ivalue = ires(k); break;
    case 2: rvalue = rres(k); break;
    case 3: cvalue = cres(k); break;
    default: svalue = sres(k).str(); break;
  }
  type = irtyp(k);
}

}  // namespace quarn
