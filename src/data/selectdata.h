// Saved selections: named copies of selection flags, one store per
// selection kind (1 atoms, 2 dihedral angles, 3 peak entries, 4 distance-
// restraint entries, 5 scalar couplings, 6 RDCs, 7 PCS). Selection s of a
// kind has the name names(s) and the flag column flags(., s). The stores of
// peaks and restraints are resized and copied by their kind's storage
// routines, so saved selections follow their items.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::selectdata {

inline constexpr std::size_t name_length = 20;
using SelName = Str<name_length>;

inline std::int32_t nasl = 0;  // atoms
inline Array<SelName> aslnam;
inline Array2<bool> asl;
inline std::int32_t ndsl = 0;  // dihedral angles
inline Array<SelName> dslnam;
inline Array2<bool> dsl;
inline std::int32_t npsl = 0;  // peak entries
inline Array<SelName> pslnam;
inline Array2<bool> psl;
inline std::int32_t nbsl = 0;  // distance-restraint entries
inline Array<SelName> bslnam;
inline Array2<bool> bsl;
inline std::int32_t njsl = 0;  // scalar couplings
inline Array<SelName> jslnam;
inline Array2<bool> jsl;
inline std::int32_t nrsl = 0;  // RDCs
inline Array<SelName> rslnam;
inline Array2<bool> rsl;
inline std::int32_t nssl = 0;  // PCS
inline Array<SelName> sslnam;
inline Array2<bool> ssl;

// True until the stores are first initialised (by the first delsel).
inline bool slinit = true;

}  // namespace quarn::selectdata

namespace quarn {

// Stores flags(1..item count) of the kind under name (overwriting a
// selection of the same name). Kind outside 1..7: fatal.
void savsel(std::string_view name, const Array<bool>& flags, int kind);
// Copies the saved flags of name into flags(1..item count); notfound tells
// whether there was none. Kind outside 1..7: fatal.
void recsel(std::string_view name, Array<bool>& flags, int kind, bool& notfound);
// Deletes the selections of the kind whose names match the pattern (blank:
// all). Kind 0 empties every store. Kind outside 0..7: fatal.
void delsel(std::string_view name, int kind);

// The same on one store, given its names, flags, count and item count.
void savsl(std::string_view name, const Array<bool>& flags, Array<selectdata::SelName>& names,
           Array2<bool>& store, std::int32_t& count, int nitems);
void recsl(std::string_view name, Array<bool>& flags, const Array<selectdata::SelName>& names,
           const Array2<bool>& store, std::int32_t count, int nitems, bool& notfound);
void delsl(std::string_view name, Array<selectdata::SelName>& names, Array2<bool>& store,
           std::int32_t& count);

}  // namespace quarn
