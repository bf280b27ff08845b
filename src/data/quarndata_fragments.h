// Central data of the fragment restraints (restraints/fragment.h): the
// selection and the values of the last energy evaluation, which exist only
// after the first one. The counts nfra and nfragroup are in
// quarndata_restraints.h.
#pragma once

#include "support/offset_array.h"

namespace quarn::quarndata {

inline Array<bool> frasel;       // (nfra) selected (written) fragments
inline Array<double> vfra;       // (nfra) scale times mean squared angle difference (rad^2)
inline Array<double> vfragroup;  // (nfragroup) sum of vfra^(-fra_pow) over the group
inline Array<int> nfradihednum;  // (nfra) angles used by the last evaluation

}  // namespace quarn::quarndata
