// The plot command and the drawing of plot files.
#pragma once

#include "plot/psout.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// The plot command with its parameter strings params(1..nparam). User
// errors go through errmsg; it returns normally.
void cmdplo(const Array<Str<1000>>& params, int nparam);

// Draws the open plot file after a plot command that left the error flag
// clear; returns at once when no plot file is open.
void getgrf(const Array<Str<1000>>& params, int nparam);

}  // namespace quarn
