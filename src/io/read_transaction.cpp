/*
 * Lets a reader work directly on the global data while a snapshot of what it may change is held,
 * and writes that snapshot back if an error was reported. The store flags choose which keep_
 * functions fill the SavedState when a ReadTransaction is constructed; save_spectra and the reset
 * hook add entries while the read goes on. finish() then drops the entries or puts them back in
 * reverse order. Transactions nest through the globals current and before_reset, so an inner one
 * must finish before its outer one. open_input_file stands apart: it checks a file's kind and its
 * first and last bytes, and leaves the stream where reading starts.
 */
#include "io/read_transaction.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "assignment/asncontrol.h"
#include "calc/coordinates.h"
#include "calc/restraint_violations.h"
#include "calc/shape_restraints.h"
#include "calc/tree.h"
#include "calc/vdw_atoms.h"
#include "calc/vdw_lists.h"
#include "calc/violations.h"
#include "data/library_store.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_fragments.h"
#include "data/quarndata_results.h"
#include "data/quarndata_swap.h"
#include "app/reset.h"
#include "enoe/enoe_data.h"
#include "gridsearch/grid.h"
#include "gridsearch/griddata.h"
#include "interpreter/impexp.h"
#include "interpreter/messages.h"
#include "data/selectdata.h"
#include "peaks/pikpeak_data.h"
#include "data/spectradata.h"
#include "restraints/distpot.h"
#include "restraints/exposure_module.h"
#include "restraints/fragment.h"
#include "restraints/hbond_module.h"
#include "restraints/hydpho_module.h"
#include "spectra/spectrum_store.h"
#include "support/text_utils.h"

namespace quarn {

SavedState::SavedState() = default;
SavedState::~SavedState() = default;

// Entries stay in the order of saving, on which restore() relies. A Copy or Taken entry holds only
// the address of its variable, so that variable must still exist when the state is put back.
void SavedState::add(std::unique_ptr<Item> item) { items_.push_back(std::move(item)); }

// Going backwards makes the earliest entry write last. If save_spectra(false) keeps num_spectra =
// 2 and sets it to 0, and the reset hook then takes public_spectra whole, the swap back brings the
// 0 first and the older copy then writes the 2.
void SavedState::restore() {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) (*it)->put_back();
  items_.clear();
}

// After a successful read, this is where data set aside by take() are really freed.
void SavedState::clear() { items_.clear(); }

namespace {

namespace q = quarndata;

// The saved selections of every kind: one row per item of their kind, so
// they follow every store.
void keep_selections(SavedState& s) {
  using namespace selectdata;
  s.keep(nasl, aslnam, asl, ndsl, dslnam, dsl, npsl, pslnam, psl, nbsl, bslnam, bsl, njsl, jslnam, jsl, nrsl,
         rslnam, rsl, nssl, sslnam, ssl, slinit);
}

void keep_structures(SavedState& s) {
  using namespace quarndata;
  s.keep(coo, dval, ias, target, istyp, isstr, ssel, nstr, nsstr, i0styp, tf, iallow);
  // What a coordinate reader sets besides: occupancies, the reference
  // geometry of the tree and the fixed angles' reference values.
  s.keep(aocc, coo0, r0, dval0);
}

void keep_distances(SavedState& s) {
  using namespace quarndata;
  s.keep(ndco, ndcl, indcap, indpop, idcoid, idcoa, dco, weidco, supdco, qfdco, indco, idcpk, idcpkl, idcl,
         dcocap, dcopop, icombi, dcosel, dcocmt);
}

void keep_angles(SavedState& s) {
  using namespace quarndata;
  s.keep(naco, iacoid, iacod, aco, inaco, acowid, weiaco, iactyp);
}

void keep_couplings(SavedState& s) {
  using namespace quarndata;
  s.keep(ncco, iccoid, iccoa, cco, incco, tolcco, weicco, ckar, ccosel);
}

void keep_rdc(SavedState& s) {
  using namespace quarndata;
  s.keep(nrdc, nrten, irdcid, irdca, rdc, inrdc, tolrdc, weirdc, rdcsca, irdct, rdcsel, irten, rdcmag, rdcrho,
         irtena);
}

void keep_pcs(SavedState& s) {
  using namespace quarndata;
  s.keep(npcs, npten, ipcsid, ipcsa, pcs, inpcs, tolpcs, weipcs, pcssca, ipcst, pcssel, ipgrp, pcsmag, pcsrho,
         iptena);
}

void keep_csa(SavedState& s) {
  using namespace quarndata;
  s.keep(ncsa, ntensor, icsaa, csa, tolcsa, weicsa, icsat, csasel, tenatoms, csamag, csarho);
}

// resgroup is copied here although take_feature_data may take it as well; on a failure the swap
// comes first and this copy is written over it.
void keep_peaks(SavedState& s) {
  using namespace quarndata;
  s.keep(npeaks, npkl, npk, ipkl, ppm, ipa, iparef, vol, height, novol, icolor, ipmap, qf, suppik, pupl, volcon, intmod, inpk,
         psel, istat, qabs, qrad, qcon, nvpeak);
  s.keep(ndim, iperm, ipel, tolpkl, aobs, acal, calcon, iprot, shift, dshift, iprotr, shiftr, pklnam, ipspec,
         cslnam, specnam, sw, sf, lab, nefspc, refcsl, ncu, cu, dcu, iacu);
  s.keep(spectradata::resgroup, ppm_range);
}

void keep_fragments(SavedState& s) {
  using namespace fragment_module;
  s.keep(q::nfra, q::nfragroup, q::frasel, q::vfra, q::vfragroup, q::nfradihednum);
  s.keep(nafra, ifra, afra, vafra, ifrares, ifraang, ifrarnum, ifrarid, ifradih, frasca, anggroup, franame,
         ifraindx, ifragroup, nfranum, fra_pow1);
}

void keep_distpot(SavedState& s) {
  namespace dp = distpotential_module;
  s.keep(q::ndpotpairs, dp::pairlist, dp::paircol, dp::values, dp::nvaluecol, dp::nvalues, dp::splines,
         dp::hasspline, dp::potdist, dp::pairdist, dp::npairdist);
}

void keep_relaxation(SavedState& s) {
  using namespace quarndata;
  s.keep(arho, aizero, iaclass);
}

// The molecule itself: sequence, atoms, angles, links, the torsion-angle
// tree, the van der Waals atoms and lists, the contact terms' lists and the
// per-atom values of the expected peaks.
void keep_molecule(SavedState& s) {
  using namespace quarndata;
  s.keep(nr, na, nd, ndfree, nmol, level, leveli, nsel);
  s.keep(rnam, rnum, cis, rnaml, irlib, ifira, ifird, ichain, irlev, irmol, ifirav);
  // arho, aizero and iaclass are in this list, which is why the constructor calls keep_relaxation
  // only without the molecule flag.
  s.keep(anam, anaml, anamo, iar, iatyp, iael, achrg, amass, arad0, arad, ihbond, aocc, nbond, ibond, nalik, iaq,
         iah, nqa, nqa1, iqa, numpro, pacorr, iap, iapg, iap1, asel, ncstat, cstat, iamol, iasym, adisp, admax,
         arho, aizero, iaclass, aprotlev, atauc, iavdw, iavgrp, iavtyp, coo0, iaunit);
  s.keep(dnam, dnaml, idr, ida, lda, idord, dval0, dinvbl, dsel, drigid, idsym);
  s.keep(joffst, mdihat, ndihat, ida1, ida4, dcorr1, dcorr4, ipp, ippmax, masmod, malik, nlink0, nlink, ialink,
         isbond, icntct);
  s.keep(nhbdnr, nhbacc, nhydpho, ncbeta, naswap, iaswap, tfdiff);
  // The restraints that a new molecule drops with its build.
  s.keep(ngyr, jgyr, nacs, jacs, nide, jide, nsyd, jsyd, jaswap);
  s.keep(ek, dt, stprms, stpmax, emean, erms, ekmean, ekrms, derms, totmas, radgyr);
  s.keep(iprev, iarb, idgen, ndgen, ngen, g1, g2, g3, tinert, com, r0, coorig, dvalrig);
  s.keep(navdw, vdwcut, lrvdw, modlvw, novgrp);
  s.keep(isvwa, svw, nsvw, nsvw0, nvfcn, nvrep, minrep, ddev, nlvw);
  // These three are copied at the start and may be taken again by take_feature_data; the copies
  // made here have the last word.
  s.keep(spectradata::qasel, spectradata::pobs, spectradata::noes);
  {
    using namespace hbond_module;
    s.keep(donoratoms, acceptoratoms, acceptorcontactnumber, donorcontactnumber, hbond_module::contactnumber,
           acceptorcontactmap, acceptorsasa, donorsasa, nburiedacc, nburieddnr, sasamax, hbondlist,
           hbondlistlength, fcnacceptorvar, fcndonorvar, hbond_module::nlol, fcnlollist, fcnlolvar, fcnlist);
  }
  {
    using namespace hydphob_module;
    s.keep(hydphoatoms, hydphocontactnumber, hydphocontactmap, hydphob_module::contactnumber, hydpholist,
           hydpholistlength, fcnhydphovar);
  }
  {
    using namespace sasa_module;
    s.keep(cbeta, cbetares, cbetahydro, sasa, buried, sasa_module::pairlist, sasa_module::pairdist, npairlist,
           ddiff);
  }
}

void keep_enoe(SavedState& s) {
  using namespace enoe_data;
  s.keep(u_nt, u_time, ndiag, idiag, ncross, icross, noeizero, diagpeak, crosspeak, erho, eizero, eclass, npdbfm,
         ipdbfm, twosp_bup_h1h2, fm_bup_h1h2, bupcorr, fm_spins, twosp_spins, bupcorr_spins, fm_times, twosp_times, spindiff_records);
  // The flag is reachable only through functions, so its value is captured now and set again by a
  // later() entry instead of a copy.
  const bool built = initialized();
  s.later([built] { set_initialized(built); });
}

// The module-wide values of the spectrum read last.
void keep_spectrum_values(SavedState& s) {
  using namespace spectrum_util;
  s.keep(num_dim_pub, ppm_step_pub, obs_freq, ppm_max_val, nuc, num_data_points_pub, global_noise, public_random);
  s.keep(pikpeak::spec_format, pikpeak::sp_dims);
}

// The transaction whose reader is running (the innermost one).
ReadTransaction* current = nullptr;

}  // namespace

// Copies first and registers itself afterwards. The flags must cover all that the reader changes,
// as a store left out is not put back on an error; only the spectra can be added later, by
// save_spectra.
ReadTransaction::ReadTransaction(std::string_view file, unsigned stores) : file_(file), stores_(stores) {
  namespace rs = read_store;
  const bool all = (stores & rs::molecule) != 0;
  // Saved first, hence put back last, after every other store. The saved library is moved out on
  // restoring, so the entry can serve only once.
  if (stores & rs::library) {
    auto copy = std::make_shared<LibraryCopy>(save_library());
    saved_.later([copy] { restore_library(std::move(*copy)); });
  }
  if (all) keep_molecule(saved_);
  if (all || (stores & rs::structures)) keep_structures(saved_);
  if (all || (stores & rs::distances)) keep_distances(saved_);
  if (all || (stores & rs::angles)) keep_angles(saved_);
  if (all || (stores & rs::couplings)) keep_couplings(saved_);
  if (all || (stores & rs::rdc)) keep_rdc(saved_);
  if (all || (stores & rs::pcs)) keep_pcs(saved_);
  if (all || (stores & rs::csa)) keep_csa(saved_);
  if (all || (stores & rs::peaks)) keep_peaks(saved_);
  if (all || (stores & rs::fragments)) keep_fragments(saved_);
  if (all || (stores & rs::distpot)) keep_distpot(saved_);
  if (!all && (stores & rs::relaxation)) keep_relaxation(saved_);
  // The molecule flag alone does not copy these records: in such a read they are taken by the hook
  // when a reset comes.
  if (stores & rs::enoe) keep_enoe(saved_);
  if (stores != 0) keep_selections(saved_);
  // The outer transaction and its hook are remembered here and reinstated by finish(). A
  // transaction without the molecule flag leaves an outer hook in place.
  outer_ = current;
  current = this;
  outer_hook_ = before_reset;
  if (all) before_reset = &ReadTransaction::reset_hook;
  residues_ = std::make_unique<ResidueIndex>((stores & (rs::molecule | rs::library)) == 0);
}

ReadTransaction::~ReadTransaction() { finish(); }

ReadTransaction* ReadTransaction::running() { return current; }

// Must be called before the reader touches the spectra. Adding the flag to stores_ makes finish()
// restore even if the constructor got no flags, and makes its message speak of a spectrum.
void ReadTransaction::save_spectra(bool append) {
  using namespace spectrum_util;
  stores_ |= read_store::spectra;
  keep_spectrum_values(saved_);
  PublicSpectra& p = public_spectra;
  if (!append) {
    saved_.keep(p.num_spectra, p.all_peaks);
    // The grids are swapped out, not copied, so no second set of them is needed in memory;
    // num_spectra is a plain count and has to be set to 0 by hand.
    saved_.take(p.basis, p.axes, p.intensity);
    p.num_spectra = 0;
    return;
  }
  saved_.keep(p.num_spectra, p.basis, p.axes, p.all_peaks);
  // Only the number of grids is noted, with -1 for a list not allocated, which differs from an
  // allocated list of size 0. The old grids themselves must therefore stay unchanged at the front
  // of the list during an append.
  const long grids = p.intensity.allocated() ? p.intensity.size() : -1;
  saved_.later([grids] {
    Array<Intensity>& list = public_spectra.intensity;
    if (grids < 0) {
      list.deallocate();
      return;
    }
    if (list.allocated() && list.size() == grids) return;
    // With 2 grids before and 3 after a failed append, grids 1 and 2 are moved into a new list of
    // 2 and the third is freed with the old list.
    Array<Intensity> kept(grids);
    for (long k = 1; k <= grids && list.allocated() && k <= list.size(); ++k) kept(k) = std::move(list(k));
    list.swap(kept);
  });
}

// The full reset inside a read that may rebuild the molecule: the feature
// modules' data are taken over instead of freed, so that a failed read can
// put them back. Whatever the reset then frees is empty.
void ReadTransaction::reset_hook() {
  // A plain function pointer carries no object, so the transaction is found through current. Later
  // resets in the same read take nothing: the data from before the read are already set aside, and
  // what the reader has built since may be freed.
  if (current != nullptr && !current->features_taken_) current->take_feature_data();
}

void ReadTransaction::take_feature_data() {
  features_taken_ = true;
  SavedState& s = saved_;
  {
    using namespace spectrum_util;
    s.take(public_spectra, public_random);
  }
  {
    using namespace spectradata;
    s.keep(nplists, nexp);
    s.take(explists, expik, noes, qasel, pobs, resgroup);
  }
  s.keep(assigncs::callstatus);
  s.take(assigncs::data);
  {
    using namespace griddata;
    s.keep(nfd, nfa, pnupl, pnlol, pnvdw, nfl);
    s.take(ifd, ifa, ifda, lfda, idd, cdf, ifdord, ndcod, idcod, swcco, allow, pia1, pia2, pbound, pweight);
    // The swap leaves the module with the empty memories of a new GridMemories; the same call on
    // restoring swaps the old ones back.
    auto memories = std::make_shared<GridMemories>();
    swap_grid_memories(*memories);
    s.later([memories] { swap_grid_memories(*memories); });
  }
  {
    using namespace enoe_data;
    s.keep(u_nt, ndiag, ncross, npdbfm, spindiff_records);
    const bool built = initialized();
    s.later([built] { set_initialized(built); });
    s.take(u_time, idiag, icross, noeizero, diagpeak, crosspeak, erho, eizero, eclass, ipdbfm, twosp_bup_h1h2,
           fm_bup_h1h2, bupcorr, fm_spins, twosp_spins, bupcorr_spins, fm_times, twosp_times);
  }
}

bool ReadTransaction::finish() {
  // The destructor calls this again after an explicit finish(). That call may only repeat the
  // result, because current and before_reset could belong to another transaction by then.
  if (done_) return ok_;
  done_ = true;
  current = outer_;
  before_reset = outer_hook_;
  residues_.reset();
  // Read before any message is issued below, so that the outcome depends on the reader's errors
  // alone.
  const bool failed = haverr();
  // With no stores there is nothing to put back: an error still gives false, but no closing
  // message is added. keep_data() turns even a failed read into true.
  if (!failed || stores_ == 0 || keep_) {
    ok_ = !failed || keep_;
    saved_.clear();
    return ok_;
  }
  ok_ = false;
  saved_.restore();
  // Has to follow restore(), so that impi gets the level from before the read.
  if (stores_ & read_store::molecule) impi("level", quarndata::level);
  if (!failure_.empty()) {
    errmsg(failure_);
    return false;
  }
  errmsg(((stores_ & read_store::spectra) != 0 ? "Spectrum " : "Input file ") + strq(file_) +
         " not read; the data in memory are unchanged.");
  return false;
}

bool open_input_file(const std::string& file, std::ifstream& in, bool text) {
  // With an error code the file system queries do not throw. A path that cannot be examined, or
  // does not exist, passes both tests and is reported when opening fails.
  std::error_code ec;
  const std::filesystem::path path(file);
  if (std::filesystem::is_directory(path, ec)) {
    errmsg("Input file " + strq(file) + " is a directory.");
    return false;
  }
  // A named pipe would wait for a writer and could not be read twice, a
  // device such as /dev/zero has no end: only regular files are read.
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    errmsg("Input file " + strq(file) + " is no regular file.");
    return false;
  }
  // Cleared so that an older ENAMETOOLONG is not taken for the reason of this failure.
  errno = 0;
  // Binary mode keeps line breaks untranslated, so the byte tests and the seeks below see the file
  // as stored.
  in.open(file, std::ios::in | std::ios::binary);
  if (!in) {
    // A name the system cannot take is said to be one.
    const bool too_long = errno == ENAMETOOLONG;
    errmsg("Input file " + strq(file) + (too_long ? " cannot be opened: its name is too long." : " cannot be opened."));
    return false;
  }
  // The first block tells an empty or a binary file.
  char block[8192];
  in.read(block, sizeof block);
  const std::streamsize n = in.gcount();
  // A file shorter than the block sets the end and fail bits, and seekg would do nothing while the
  // fail bit is set.
  in.clear();
  in.seekg(0);
  if (n == 0) {
    in.close();
    errmsg("Input file " + strq(file) + " is empty.");
    return false;
  }
  if (text) {
    std::streamsize control = 0;
    bool nul = false;
    for (std::streamsize i = 0; i < n; ++i) {
      const unsigned char c = static_cast<unsigned char>(block[i]);
      if (c == 0) nul = true;
      // The unsigned type matters: bytes from 128 up, as in UTF-8 letters, would be negative in a
      // signed char and count as control characters.
      if (c < 32 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') ++control;
    }
    // One NUL byte is enough, or control characters making up more than a tenth of the block: in
    // 8192 bytes, 819 pass (8190) and 820 do not (8200). Only this first block is judged.
    if (nul || control * 10 > n) {
      in.close();
      // Windows programs save "Unicode" text as UTF-16, whose byte-order
      // mark tells it from a binary file.
      const std::string_view start(block, static_cast<std::size_t>(std::min<std::streamsize>(n, 2)));
      const bool utf16 = start == "\xFF\xFE" || start == "\xFE\xFF";
      errmsg("Input file " + strq(file) +
             (utf16 ? " is UTF-16 text: save it as plain text (ASCII or UTF-8)." : " is not a text file."));
      return false;
    }
    // Every line of a complete text file ends with a line break; a file
    // that ends inside a line has lost its end. The Ctrl-Z with which DOS
    // editors close a file may follow the last line break (text_line
    // passes over it).
    char tail[2] = {'\n', '\n'};
    const std::streamsize size = in.seekg(0, std::ios::end).tellg();
    // A file of one byte fills only tail[1], and tail[0] keeps its line break. With two or more
    // bytes, tail holds the last two in order.
    in.seekg(size >= 2 ? -2 : -1, std::ios::end);
    in.read(size >= 2 ? tail : tail + 1, size >= 2 ? 2 : 1);
    in.clear();
    in.seekg(0);
    // A file ending in a line break and Ctrl-Z is judged by the line break and accepted; one
    // ending in "abc" and Ctrl-Z is judged by the "c" and refused.
    const char last = tail[1] == '\x1A' && size >= 2 ? tail[0] : tail[1];
    if (last != '\n' && last != '\r') {
      in.close();
      errmsg("Input file " + strq(file) + " ends inside a line: it is cut off (a complete file ends with a line break).");
      return false;
    }
    // The byte-order mark with which some editors begin a UTF-8 file is
    // no part of its first line.
    if (byte_order_mark(std::string_view(block, static_cast<std::size_t>(n)))) in.seekg(3);
  }
  return true;
}

}  // namespace quarn
