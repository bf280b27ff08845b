// The spin library: residue types that the assignment engine may treat as
// one kind of spin system. The user declares spin groups (lists of
// residue-type names); make_groupid then gives every residue type of the
// program's library a spin-group id, equal ids meaning interchangeable.
#pragma once

#include <cstdint>
#include <string>

#include "assignment/asndata_records.h"
#include "support/offset_array.h"

namespace quarn::reslib_class {

// Library from the program's residue library: type names copied, group id
// of type j = j, no groups; empty when no molecule exists.
void init_reslib(reslib& lib);

// Adds the names as one spin group. On failure (overlap with an earlier
// group, a name outside the library, no room left) an error is reported,
// ok becomes false and the library is unchanged; on success ok is left.
void add_group(reslib& lib, const Array<Str<5>>& names, bool& ok);

// Group ids: types named in group g get g, every other type its own id
// ngroups+1, ngroups+2, ... in type order.
void make_groupid(reslib& lib);

// Group id of a residue type; "Unknown spin type" when it has none (id 0).
void get_equivid(const reslib& lib, std::int32_t type, std::int32_t& id);

// Name of a residue type (blank when the type is outside the library).
std::string get_resname(const reslib& lib, std::int32_t type);

void del_reslib(reslib& lib);

}  // namespace quarn::reslib_class
