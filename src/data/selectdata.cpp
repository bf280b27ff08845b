#include "data/selectdata.h"

#include <algorithm>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/conversion.h"

namespace quarn {

namespace sd = selectdata;

namespace {

// One store of saved selections with the item count of its kind.
struct Store {
  Array<sd::SelName>& names;
  Array2<bool>& flags;
  std::int32_t& count;
  int nitems;
};

Store store_of(int kind) {
  namespace q = quarndata;
  switch (kind) {
    case 1: return {sd::aslnam, sd::asl, sd::nasl, q::na};
    case 2: return {sd::dslnam, sd::dsl, sd::ndsl, q::nd};
    case 3: return {sd::pslnam, sd::psl, sd::npsl, q::npeaks};
    case 4: return {sd::bslnam, sd::bsl, sd::nbsl, q::ndco};
    case 5: return {sd::jslnam, sd::jsl, sd::njsl, q::ncco};
    case 6: return {sd::rslnam, sd::rsl, sd::nrsl, q::nrdc};
    case 7: return {sd::sslnam, sd::ssl, sd::nssl, q::npcs};
    default: fatmsg("Illegal selection mode.");
  }
}

// Saved name s equals the given name, compared in the stored length: a
// name longer than that is cut as it is when saved, so that saving and
// recalling one long name always meet the same entry.
int find(std::string_view name, const Array<sd::SelName>& names, std::int32_t count) {
  const std::string key = fit(name, sd::SelName::capacity);
  for (int s = 1; s <= count; ++s)
    if (txteq(names(s).str(), key)) return s;
  return 0;
}

long rows(const Array2<bool>& flags) { return flags.allocated() ? flags.extent(1) : 0; }

}  // namespace

void savsl(std::string_view name, const Array<bool>& flags, Array<sd::SelName>& names,
           Array2<bool>& store, std::int32_t& count, int nitems) {
  nitems = std::max(nitems, 0);
  int s = find(name, names, count);
  if (s == 0) {
    s = count + 1;
    count = s;
    salo(names, s, 0);
    lalo2(store, nitems, s, 0, 0);
    names(s) = name;
  } else if (rows(store) < nitems) {
    lalo2(store, nitems, count, 0, 0);
  }
  const long given = flags.allocated() ? flags.ubound() : 0;
  for (int i = 1; i <= nitems; ++i) store(i, s) = i <= given && flags(i);
}

void recsl(std::string_view name, Array<bool>& flags, const Array<sd::SelName>& names,
           const Array2<bool>& store, std::int32_t count, int nitems, bool& notfound) {
  notfound = true;
  const int s = find(name, names, count);
  if (s == 0) return;
  notfound = false;
  const long n = std::min<long>({nitems, flags.allocated() ? flags.ubound() : 0});
  const long saved = rows(store);
  for (long i = 1; i <= n; ++i) flags(i) = i <= saved && store(i, s);
}

void delsl(std::string_view name, Array<sd::SelName>& names, Array2<bool>& store,
           std::int32_t& count) {
  int kept = 0;
  if (lenstr(name) > 0) {
    const long r = rows(store);
    for (int s = 1; s <= count; ++s) {
      if (match(names(s).str(), trimr(name))) continue;
      ++kept;
      if (kept != s) {
        names(kept) = names(s);
        for (long i = 1; i <= r; ++i) store(i, kept) = store(i, s);
      }
    }
  }
  count = kept;
  salo(names, kept, 0);
  lalo2(store, static_cast<int>(rows(store)), kept, 0, 0);
}

// A saved name is looked up before the atom and angle names, so a
// selection saved as HA (atoms select CA HA, a quote left off) makes HA
// mean its atoms in every later selection: the user is told.
void warn_hidden_name(std::string_view name, int kind) {
  const std::string n(trimr(name));
  bool hidden = false;
  if (kind == 1 && quarndata::anam.allocated())
    for (long a = 1; a <= std::min<long>(quarndata::na, quarndata::anam.ubound()) && !hidden; ++a)
      hidden = trimr(quarndata::anam(a).str()) == n;
  if (kind == 2 && quarndata::dnam.allocated())
    for (long j = 1; j <= std::min<long>(quarndata::nd, quarndata::dnam.ubound()) && !hidden; ++j)
      hidden = trimr(quarndata::dnam(j).str()) == n;
  if (hidden)
    wrnmsg("The selection saved as " + n + " takes the place of the " + (kind == 1 ? "atom" : "angle") +
           " name " + n + " in later selections.");
}

void savsel(std::string_view name, const Array<bool>& flags, int kind) {
  if (kind < 1 || kind > 7) fatmsg("Illegal selection mode.");
  warn_hidden_name(name, kind);
  Store st = store_of(kind);
  savsl(name, flags, st.names, st.flags, st.count, st.nitems);
}

void recsel(std::string_view name, Array<bool>& flags, int kind, bool& notfound) {
  if (kind < 1 || kind > 7) fatmsg("Illegal selection mode.");
  notfound = true;
  if (sd::slinit) return;
  Store st = store_of(kind);
  recsl(name, flags, st.names, st.flags, st.count, st.nitems, notfound);
}

void delsel(std::string_view name, int kind) {
  if (kind == 0 || sd::slinit) {
    for (int k = 1; k <= 7; ++k) {
      Store st = store_of(k);
      delsl("", st.names, st.flags, st.count);
    }
    sd::slinit = false;
    return;
  }
  if (kind < 1 || kind > 7) fatmsg("Illegal selection mode.");
  Store st = store_of(kind);
  delsl(name, st.names, st.flags, st.count);
}

}  // namespace quarn
