// Distance limits from the effective distances of the eNOE cross peaks:
// a lower and an upper limit per usable eNOE (bidirectional when both
// directions of a mirror pair were normalised, else unidirectional),
// widened by the error settings of "enoe restraint".
#pragma once

namespace quarn {

// Replaces the distance-restraint list by the limits of the eNOEs whose
// fit deviations lie below chin (experimental) and chinc (corrected); a
// threshold that is not positive is not applied. eNOEs without a finite
// positive effective distance are left out and counted in a message. The
// restraint selections UNIDIR, BIDIR and GENNORM are saved.
void putuplol(double chin, double chinc);

}  // namespace quarn
