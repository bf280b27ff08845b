// Expected-peak module: creation and release of its pieces.
#include "data/spectradata.h"

#include <new>

#include "support/allocation.h"

namespace quarn::spectradata {

// Sizes the arrays for n positions and m spectrum dimensions and marks the path as having no
// through-space step. prob and noedist are not touched, so a reused record keeps their earlier
// values.
void new_path(transfer_path& p, int n, int m) {
  p.npos = n;
  try {
    p.atyp.allocate(1, n);
    p.succ.allocate(1, n);
    p.brack.allocate(1, 2, 1, n);
    p.dimpos.allocate(1, m);
  } catch (const std::bad_alloc&) {
    aloerr("spectradata", __LINE__);
  }
  p.noefrom = 0;
  p.noeto = 0;
}

void del_path(transfer_path& p) {
  if (p.atyp.allocated()) p.atyp.deallocate();
  if (p.brack.allocated()) p.brack.deallocate();
  if (p.dimpos.allocated()) p.dimpos.deallocate();
  if (p.succ.allocated()) p.succ.deallocate();
}

// The arrays inside each path are freed before the path array itself. Since npath stays set after
// the release, the allocation check is what makes a second call return early.
void del_spec(int i) {
  spectrum_type& s = spec(i);
  if (!s.paths.allocated()) return;
  for (int k = 1; k <= s.npath && k <= s.paths.ubound(); ++k) del_path(s.paths(k));
  s.paths.deallocate();
}

// The counts go to zero together with the arrays, so that loops over 1..nexp or 1..nplists do not
// index freed storage.
void del_exppeaks() {
  if (expik.allocated()) expik.deallocate();
  if (explists.allocated()) explists.deallocate();
  nexp = 0;
  nplists = 0;
}

void del_exppeakdata() {
  if (pobs.allocated()) pobs.deallocate();
  if (qasel.allocated()) qasel.deallocate();
  if (resgroup.allocated()) resgroup.deallocate();
  del_exppeaks();
}

void del_noes() {
  if (noes.allocated()) noes.deallocate();
}

}  // namespace quarn::spectradata
