// Expansion of one transfer path into the atom paths the molecule allows.
#include <cfloat>
#include <utility>

#include "assignment/asntools/peaklist_class.h"
#include "data/quarndata.h"
#include "peaks/expected_peaks.h"
#include "support/allocation.h"
#include "support/conversion.h"

namespace quarn::spectradata {

namespace q = quarndata;
namespace pl = peaklist_class;

namespace {

// Working data of one expansion: pending continuation (atom, position,
// successor index) per position and the queue of (atom, position) pairs,
// a 0 ending each complete assignment.
struct search_state {
  Array<int> patom, ppos, pidx;
  pl::peaklist queue;
};

bool type_matches(int atom, std::string_view pattern) {
  const int t = q::iatyp(atom);
  if (t < 1 || t > q::nattyp) return false;
  return match(trimr(q::attyp(t).str()), trimr(pattern));
}

void path_search(int c, int d, const transfer_path& p, search_state& s) {
  int atom = c;
  int k = 1;
  if (p.succ(d).empty()) {
    if (s.patom(d) == 0) {
      pl::add_peak(s.queue, 0);
      return;
    }
    atom = s.patom(d);
    k = s.pidx(d);
    d = s.ppos(d);
  }
  const int qpos = p.succ(d)[static_cast<std::size_t>(k - 1)];
  const std::string_view pattern = p.atyp(qpos).str();
  const int nsucc = static_cast<int>(p.succ(d).size());
  auto visit = [&](int b) {
    if (!type_matches(b, pattern)) return;
    pl::add_peak(s.queue, b);
    pl::add_peak(s.queue, qpos);
    if (k < nsucc) {
      s.patom(qpos) = atom;
      s.ppos(qpos) = d;
      s.pidx(qpos) = k + 1;
    } else {
      s.patom(qpos) = s.patom(d);
      s.ppos(qpos) = s.ppos(d);
      s.pidx(qpos) = s.pidx(d);
    }
    path_search(b, qpos, p, s);
    s.patom(qpos) = 0;
    s.ppos(qpos) = 0;
    s.pidx(qpos) = 0;
  };
  if (qpos == p.noeto) {
    if (!noes.allocated()) return;
    // The partner list may not change during the walk; copy it.
    const idlist partners = noes(atom);
    for (int b : partners) visit(b);
  } else {
    for (int i = 1; i <= q::nbond(atom); ++i) visit(q::ibond(i, atom));
  }
}

bool all_distinct(const Array<int>& a, int from, int to) {
  for (int i = from; i <= to; ++i)
    for (int j = i + 1; j <= to; ++j)
      if (a(i) == a(j)) return false;
  return true;
}

}  // namespace

void adjust_pkls(atom_paths& pkls, int m, int n) {
  auto fresh = [m](atom_path& e) {
    e = atom_path();
    e.atoms.allocate(1, m);
    e.atoms.fill(0);
  };
  if (!pkls.allocated()) {
    detail::alo_guard("spectradata", __LINE__, [&] { pkls.allocate(1, 1); });
    fresh(pkls(1));
    return;
  }
  const int old = static_cast<int>(pkls.size());
  if (old >= n) return;
  detail::alo1(pkls, 2 * old, 0, __LINE__);
  for (int i = old + 1; i <= 2 * old; ++i) fresh(pkls(i));
}

void crop_pkls(atom_paths& pkls, int n) {
  if (!pkls.allocated() || pkls.size() < n) return;
  if (n <= 0) {
    pkls.deallocate();
    return;
  }
  detail::alo1(pkls, n, 0, __LINE__);
}

int size_pkls(const atom_paths& pkls) {
  return pkls.allocated() ? static_cast<int>(pkls.size()) : 0;
}

void makexppath(atom_paths& pkls, const transfer_path& p) {
  const int npos = p.npos;
  const int ndim = static_cast<int>(p.dimpos.size());
  search_state s;
  s.patom.allocate(1, npos);
  s.ppos.allocate(1, npos);
  s.pidx.allocate(1, npos);
  int count = 0;
  for (int a = 1; a <= q::na; ++a) {
    if (!type_matches(a, p.atyp(1).str())) continue;
    pl::add_peak(s.queue, a);
    pl::add_peak(s.queue, 1);
    s.patom.fill(0);
    s.ppos.fill(0);
    s.pidx.fill(0);
    path_search(a, 1, p, s);
  }
  Array<int> cur(1, npos), shown(1, npos);
  cur.fill(0);
  const int t = p.noeto;
  while (pl::get_size2(s.queue) > 0) {
    int x = 0;
    pl::dequeue(s.queue, x);
    if (x != 0) {
      int pos = 0;
      pl::dequeue(s.queue, pos);
      cur(pos) = x;
      continue;
    }
    if (t > 2 && !all_distinct(cur, 1, t - 1)) continue;
    if (!all_distinct(cur, std::max(t, 1), npos)) continue;
    // Atoms shown by their pseudo atoms. The substitution is made on a copy:
    // made in the assignment itself, a position that the next assignment
    // keeps would be substituted once more, and where pseudo atoms are
    // substituted too (atoms substitute exact) the same proton would come
    // out as QD1 in one peak and as QQD in the next.
    for (int k = 1; k <= npos; ++k) {
      shown(k) = cur(k);
      if (cur(k) >= 1 && cur(k) <= q::na && qasel.allocated() && qasel(cur(k)) &&
          q::iaq(cur(k)) > 0)
        shown(k) = q::iaq(cur(k));
    }
    bool seen = true;
    for (int d = 1; d <= ndim && seen; ++d) {
      const int a = shown(p.dimpos(d));
      seen = !(pobs.allocated() && pobs(a) <= DBL_MIN);
    }
    if (!seen) continue;
    ++count;
    adjust_pkls(pkls, ndim, count);
    atom_path& e = pkls(count);
    if (!e.atoms.allocated() || e.atoms.size() != ndim) e.atoms.allocate(1, ndim);
    for (int d = 1; d <= ndim; ++d) e.atoms(d) = shown(p.dimpos(d));
    e.ipeak = 0;
    e.prob = p.prob;
  }
  crop_pkls(pkls, count);
  pl::del_peaklist(s.queue);
}

}  // namespace quarn::spectradata
