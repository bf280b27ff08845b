/*
 * Resizes, initialises, copies and deletes the restraint arrays of the central data, which lie in
 * parallel and share one item number. A caller first makes room with the alo routine of a kind,
 * then fills or copies entries and sets the count itself. Flags of the saved selections move with
 * the entries, for the kinds that have them. Deletion works for any kind, through the copy routine
 * and pointer array it is handed, and the tensor routines extend the tensor slots that RDC and PCS
 * restraints refer to.
 */
#include "data/restraint_store.h"

#include <algorithm>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/selectdata.h"
#include "support/allocation.h"

namespace quarn {

namespace q = quarndata;
namespace sd = selectdata;

namespace {

// Flag of item i in saved selection s, when the flag rows reach that far
// (the rows follow the items, but a save trims them to the item count).
bool has_row(const Array2<bool>& flags, int i) { return i >= 1 && i <= flags.extent(1); }

// Copies item i's flags in every saved selection of a store into item j's.
void copy_flag_row(Array2<bool>& flags, int columns, int i, int j) {
  // An item j beyond the flag rows is left alone, since there is nothing to write to.
  if (i == j || !has_row(flags, j)) return;
  // A source without a row counts as unselected, so j is then cleared instead of keeping the flags
  // of its previous occupant.
  const bool from = has_row(flags, i);
  for (int s = 1; s <= columns && s <= flags.extent(2); ++s) flags(j, s) = from && flags(i, s);
}

void clear_flag_row(Array2<bool>& flags, int columns, int i) {
  if (!has_row(flags, i)) return;
  // The loop stops at the smaller of the selection count and the allocated columns, so a count
  // ahead of the array does no out-of-range write.
  for (int s = 1; s <= columns && s <= flags.extent(2); ++s) flags(i, s) = false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Distance restraints.

void alodco(int n, int e, int w) {
  // Appending entries one at a time must not copy all arrays every few
  // entries: with room asked for, the arrays grow by half their size.
  if (e > 0) e = growth_room(n, e);
  ialo(q::idcoid, n, e);
  ialo2(q::idcoa, 2, n, 0, e);
  ralo(q::dco, n, e);
  ralo(q::weidco, n, e);
  ralo(q::supdco, n, e);
  ralo(q::qfdco, n, e);
  ialo(q::indco, n, e);
  ialo(q::idcpk, n, e);
  ialo(q::idcpkl, n, e);
  ialo(q::idcl, n, e);
  ralo(q::dcocap, n, e);
  ralo(q::dcopop, n, e);
  ialo(q::icombi, n, e);
  lalo(q::dcosel, n, e);
  salloc(q::dcocmt, n, e, w);
  // Here the items are the first dimension, so the room e goes there and the selection count gets
  // none.
  lalo2(sd::bsl, n, sd::nbsl, e, 0);
}

void inidco(int i) {
  q::idcoid(i) = 0;
  q::idcoa(1, i) = q::unset_atom;
  q::idcoa(2, i) = q::unset_atom;
  q::dco(i) = q::fresh_bound;
  q::weidco(i) = 1.0;
  q::supdco(i) = 0.0;
  q::qfdco(i) = 1.0;
  // A pointer of 1 makes the entry a restraint with a single pair.
  q::indco(i) = 1;
  q::idcpk(i) = 0;
  q::idcpkl(i) = 0;
  q::idcl(i) = 0;
  q::dcocap(i) = q::no_cap;
  q::dcopop(i) = 1.0;
  q::icombi(i) = 0;
  q::dcosel(i) = true;
  q::dcocmt(i) = "";
  // A slot used before may still carry flags, as resizing keeps old values.
  clear_flag_row(sd::bsl, sd::nbsl, i);
}

void copdco(int i, int j) {
  if (i == j) return;
  q::idcoid(j) = q::idcoid(i);
  q::idcoa(1, j) = q::idcoa(1, i);
  q::idcoa(2, j) = q::idcoa(2, i);
  q::dco(j) = q::dco(i);
  q::weidco(j) = q::weidco(i);
  q::supdco(j) = q::supdco(i);
  q::qfdco(j) = q::qfdco(i);
  // The pointer is copied as it stands. Being relative, a negative offset fits at j only if the
  // first entry moved by the same distance; otherwise the pointers must be rebuilt.
  q::indco(j) = q::indco(i);
  q::idcpk(j) = q::idcpk(i);
  q::idcpkl(j) = q::idcpkl(i);
  q::idcl(j) = q::idcl(i);
  q::dcocap(j) = q::dcocap(i);
  q::dcopop(j) = q::dcopop(i);
  q::icombi(j) = q::icombi(i);
  q::dcosel(j) = q::dcosel(i);
  q::dcocmt(j) = std::string(q::dcocmt.get(i));
  copy_flag_row(sd::bsl, sd::nbsl, i, j);
}

// ---------------------------------------------------------------------------
// Torsion-angle restraints.

void aloaco(int n, int e) {
  // As for the distance restraints: room asked for grows the arrays by half
  // their size, so that a long file read line by line is not copied again
  // every thousand restraints.
  if (e > 0) e = growth_room(n, e);
  ialo(q::iacoid, n, e);
  ialo(q::iacod, n, e);
  ralo2(q::aco, 2, n, 0, e);
  ialo(q::inaco, n, e);
  ralo(q::acowid, n, e);
  ralo(q::weiaco, n, e);
  ialo(q::iactyp, n, e);
}

// Unlike the other kinds, no selection flags are copied here.
void copaco(int i, int j) {
  if (i == j) return;
  q::iacoid(j) = q::iacoid(i);
  q::iacod(j) = q::iacod(i);
  q::aco(1, j) = q::aco(1, i);
  q::aco(2, j) = q::aco(2, i);
  q::inaco(j) = q::inaco(i);
  q::acowid(j) = q::acowid(i);
  q::weiaco(j) = q::weiaco(i);
  q::iactyp(j) = q::iactyp(i);
}

// ---------------------------------------------------------------------------
// Scalar couplings.

void alocco(int n, int e) {
  // Zero or negative e passes unchanged, because those values select the exact-size and the
  // grow-only behaviour of the resize.
  if (e > 0) e = growth_room(n, e);
  ialo(q::iccoid, n, e);
  ialo2(q::iccoa, 2, n, 0, e);
  ralo(q::cco, n, e);
  ialo(q::incco, n, e);
  ralo(q::tolcco, n, e);
  ralo(q::weicco, n, e);
  ralo2(q::ckar, 3, n, 0, e);
  lalo(q::ccosel, n, e);
  lalo2(sd::jsl, n, sd::njsl, e, 0);
}

void copcco(int i, int j) {
  if (i == j) return;
  q::iccoid(j) = q::iccoid(i);
  q::iccoa(1, j) = q::iccoa(1, i);
  q::iccoa(2, j) = q::iccoa(2, i);
  q::cco(j) = q::cco(i);
  q::incco(j) = q::incco(i);
  q::tolcco(j) = q::tolcco(i);
  q::weicco(j) = q::weicco(i);
  for (int k = 1; k <= 3; ++k) q::ckar(k, j) = q::ckar(k, i);
  q::ccosel(j) = q::ccosel(i);
  copy_flag_row(sd::jsl, sd::njsl, i, j);
}

// ---------------------------------------------------------------------------
// Residual dipolar couplings.

void alordc(int n, int e) {
  if (e > 0) e = growth_room(n, e);
  ialo(q::irdcid, n, e);
  ialo2(q::irdca, 2, n, 0, e);
  ralo(q::rdc, n, e);
  ialo(q::inrdc, n, e);
  ralo(q::tolrdc, n, e);
  ralo(q::weirdc, n, e);
  ralo(q::rdcsca, n, e);
  ialo(q::irdct, n, e);
  lalo(q::rdcsel, n, e);
  lalo2(sd::rsl, n, sd::nrsl, e, 0);
}

void coprdc(int i, int j) {
  if (i == j) return;
  q::irdcid(j) = q::irdcid(i);
  q::irdca(1, j) = q::irdca(1, i);
  q::irdca(2, j) = q::irdca(2, i);
  q::rdc(j) = q::rdc(i);
  q::inrdc(j) = q::inrdc(i);
  q::tolrdc(j) = q::tolrdc(i);
  q::weirdc(j) = q::weirdc(i);
  q::rdcsca(j) = q::rdcsca(i);
  q::irdct(j) = q::irdct(i);
  q::rdcsel(j) = q::rdcsel(i);
  copy_flag_row(sd::rsl, sd::nrsl, i, j);
}

// ---------------------------------------------------------------------------
// Pseudocontact shifts.

void alopcs(int n, int e) {
  if (e > 0) e = growth_room(n, e);
  ialo(q::ipcsid, n, e);
  ialo(q::ipcsa, n, e);
  ralo(q::pcs, n, e);
  ialo(q::inpcs, n, e);
  ralo(q::tolpcs, n, e);
  ralo(q::weipcs, n, e);
  ralo(q::pcssca, n, e);
  ialo(q::ipcst, n, e);
  lalo(q::pcssel, n, e);
  lalo2(sd::ssl, n, sd::nssl, e, 0);
}

void coppcs(int i, int j) {
  if (i == j) return;
  q::ipcsid(j) = q::ipcsid(i);
  q::ipcsa(j) = q::ipcsa(i);
  q::pcs(j) = q::pcs(i);
  q::inpcs(j) = q::inpcs(i);
  q::tolpcs(j) = q::tolpcs(i);
  q::weipcs(j) = q::weipcs(i);
  q::pcssca(j) = q::pcssca(i);
  q::ipcst(j) = q::ipcst(i);
  q::pcssel(j) = q::pcssel(i);
  copy_flag_row(sd::ssl, sd::nssl, i, j);
}

void grow_rdc_tensors(int n) {
  // Room e = 0 below means an exact size, so without this return a smaller n would shrink the
  // arrays and lose tensors. The size of irten stands for all four arrays, which must therefore be
  // resized together.
  if (q::irten.allocated() && q::irten.size() >= n) return;
  ialo(q::irten, n, 0);
  ralo(q::rdcmag, n, 0);
  ralo(q::rdcrho, n, 0);
  ialo2(q::irtena, 4, n, 0, 0);
}

void grow_pcs_tensors(int n) {
  if (q::ipgrp.allocated() && q::ipgrp.size() >= n) return;
  ialo(q::ipgrp, n, 0);
  ralo(q::pcsmag, n, 0);
  ralo(q::pcsrho, n, 0);
  ialo2(q::iptena, 4, n, 0, 0);
}

void complete_rdc_tensors() {
  int top = q::nrten;
  for (int i = 1; i <= q::nrdc; ++i) top = std::max(top, q::irdct(i));
  // Also the way out when there are no RDC restraints.
  if (top <= q::nrten) return;
  grow_rdc_tensors(top);
  for (int t = q::nrten + 1; t <= top; ++t) {
    q::irten(t) = t;
    q::rdcmag(t) = 0.0;
    q::rdcrho(t) = 0.0;
    for (int k = 1; k <= 4; ++k) q::irtena(k, t) = 0;
  }
  // Raised last, because the loop above starts from the old count. With nrten = 2 and a highest
  // index of 4, slots 3 and 4 are filled and nrten becomes 4.
  q::nrten = top;
}

// Works in three passes: note each item's group and fate, close the gaps, then rebuild the
// pointers from the noted groups. For pointers 3, -1, -2 with the first item dropped, the two
// survivors both have group 1 and end with pointers 2, -1.
int delete_restraints(int& n, Array<int>& group, const std::function<bool(int)>& drop,
                      void (*copy)(int i, int j)) {
  // The first member of each restraint's group and the restraints to
  // drop, found before the restraints move.
  std::vector<int> first(static_cast<std::size_t>(std::max(n, 0)) + 1, 0), from;
  std::vector<bool> gone(first.size(), false);
  for (int i = 1; i <= n; ++i) {
    // A positive count adds nothing, so a first member finds itself; an offset of -2 on item 5
    // gives 3.
    const int f = i + std::min(group(i), 0);
    // Looking up the first of f, already settled as f < i, also resolves a pointer to a later
    // member. An offset leading before item 1 makes the item its own group.
    first[static_cast<std::size_t>(i)] = f >= 1 && f < i ? first[static_cast<std::size_t>(f)] : i;
    gone[static_cast<std::size_t>(i)] = drop(i);
  }
  int kept = 0;
  for (int i = 1; i <= n; ++i) {
    if (gone[static_cast<std::size_t>(i)]) continue;
    // Since kept never exceeds i, ascending order overwrites only items already moved or dropped.
    if (++kept != i) copy(i, kept);
    from.push_back(first[static_cast<std::size_t>(i)]);
  }
  int head = 0;
  for (int j = 1; j <= kept; ++j) {
    const std::size_t k = static_cast<std::size_t>(j - 1);
    // Comparing neighbours is enough while the members of a group are consecutive; separated
    // members would become separate groups.
    if (j > 1 && from[k] == from[k - 1]) {
      group(j) = head - j;
      // The head started at 1 for itself and counts each further member here.
      ++group(head);
    } else {
      head = j;
      group(j) = 1;
    }
  }
  const int deleted = n - kept;
  // The arrays keep their size, and slots above the new n still hold old values.
  n = kept;
  return deleted;
}

}  // namespace quarn
