// Records of the assignment problem: measured spectra with their peaks,
// the spins to assign (cohs), the expected peaks that tie cohs to spectra,
// the residue sequence, the spin library and the population of saved
// assignments. Every record is plain data; the modules of the engine read
// and write the fields directly. Constructors and destructors are in
// asndata.h and reslib_class.h.
//
// Conventions: arrays are indexed from 1 and absent until their
// constructor creates them; 999.0 means "no frequency" in every frequency
// field; ids are 1-based positions in their arrays, 0 means none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "assignment/asntools/linearlist_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "assignment/asntools/rangetree_class.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// "No frequency" in every frequency field of the engine.
inline constexpr double no_freq = 999.0;

namespace value_class {

// A frequency window or a measured value (ppm).
struct value {
  double val = 0.0;     // the value; 999.0 after a reset
  double dev = 0.0;     // deviation or half width
  bool valset = false;  // val and dev are present
};

}  // namespace value_class

namespace atomlib_class {

// Names of the backbone atoms (blanks beyond three characters ignored).
inline constexpr std::array<const char*, 8> bbatoms = {"N  ", "H  ", "C  ", "CA ",
                                                       "HA ", "HA2", "HA3", "QA "};

}  // namespace atomlib_class

namespace reslib_class {

// Spin library: which residue types share one kind of spin system.
struct reslib {
  Array<Str<5>> resnames;   // (ntypes) residue-type names of the program's library
  Array<std::int32_t> groupid;  // (ntypes) spin-group id; equal ids: same spin system
  Array2<Str<5>> groupres;  // (ntypes, ntypes) column g: type names of user group g
  std::int32_t ngroups = 0;  // user-defined spin groups
  std::int32_t ntypes = 0;   // residue types
  std::int32_t nres = 0;     // residues of the molecule when the library was made
};

}  // namespace reslib_class

namespace readfiles_class {

// A per-atom table read from a coh information file.
struct info {
  Str<200> file;
  std::int32_t nlines = 0;
  Array<std::int32_t> col;       // coh id with which the table was written
  Array<Str<5>> atomname;        // compared with name of the coh
  Array<std::int32_t> resnr;     // compared with res of the coh
  Array<double> avglocal;        // -> emaloc
  Array<double> varlocal;        // -> emavar
  Array<double> samefreq;        // -> emasame
  Array<double> avgreset;        // -> emareset
  Array<double> freqweight;      // -> freqweight
};

}  // namespace readfiles_class

namespace spec_class {

// One measured spectrum: a peak list of the program with its expected-peak
// list. Its id is the program's peak-list number (printed as "Internal
// nr"); the lists pair with the expected-peak lists in order, so it is also
// its position in spec of the problem.
struct spec {
  std::int32_t id = 0;
  Str<200> name;                      // peak-list name
  Array<std::int32_t> atomtype;       // (ndim) atomic number per dimension
  Array<std::int32_t> element;        // (ndim) element index per dimension
  std::int32_t ndim = 0;
  std::int32_t npeaks = 0;            // measured peaks
  std::int32_t nexppeaks = 0;         // expected peaks of the spectrum
  double pexistsum = 0.0;             // sum of their existence probabilities
  double pexistratio = 0.0;           // npeaks / pexistsum
  double pexistfrac = 0.0;            // min(1, pexistsum / npeaks)
  double prand = 0.0;                 // probability of a random match
  Array<std::int32_t> iperm;          // (ndim) column order relative to the expected peaks
  Array2<double> minmaxfreq;          // (ndim, 2) smallest and largest position
  Array<std::int32_t> ncoh;           // (ndim) cohs occurring in each dimension
  Array<double> acc;                  // (ndim) matching tolerance: the list's, else accdefault
  Array<double> accdefault;           // (ndim) accuracy of the dimension's nucleus
  bool selflag = false;
  std::int32_t selmode = 0;           // spectrum group
  rangetree_class::rangetree peaktree;  // range tree over the measured peaks
  std::int32_t inspos = 0;            // next slot to fill; wraps to 1
  Array<std::int32_t> peakrow;        // (npeaks) index in the program's peak arrays
  Array<std::int32_t> npk;            // (npeaks) number of the peak in its list
  Array2<double> ppm;                 // (ndim, npeaks) position per dimension
  Array<double> weight;               // (npeaks) selection weight
  Array<double> upl;                  // (npeaks) upper distance limit (1.0E10 none)
  Array<peaklist_class::peaklist> asslist;  // (npeaks) expected peaks assigned to it
  Array<std::int32_t> nass;           // (npeaks) their number
  Array2<std::int32_t> sortidx;       // (ndim, npeaks) peak ids by ascending position
  Array<double> scorefactor;          // (npeaks) crowding probability term
  Array<std::int32_t> numdegpeaks;    // (npeaks) peaks within the nucleus accuracies, itself included
  double degfrac = 0.0;               // fraction applied to neighs of shared expected peaks
  Array<std::int32_t> refexppeak;     // (npeaks) expected peak at whose reference it lies
  Array2<std::int32_t> resclass;      // (npeaks, ndim) residue link group, 0 none
  Array2<std::int32_t> classkind;     // (npeaks, ndim) 2: bound to a coh, else a residue
};

}  // namespace spec_class

namespace atom_class {

// One spin to assign: an atom or pseudo atom of the molecule.
struct coh {
  std::int32_t atom = 0;      // program atom
  std::int32_t id = 0;
  std::unique_ptr<linearlist_class::linearlist> peaks;  // expected peaks containing it
  linearlist_class::linearlist* peakit = nullptr;       // iterator over peaks (reference)
  std::int32_t npeaks = 0;
  peaklist_class::peaklist neigh;     // neighbour cohs, one of each stereo pair
  peaklist_class::peaklist allneigh;  // all neighbour cohs
  Array<double> neighw;       // per neighbour: sum of pexist / ndim
  Array<double> neighu;       // per neighbour: filled by the search
  Array<double> neighp;       // per neighbour: 1 - product of (1 - pexist)
  Array<double> neighs;       // per neighbour: product of (1 - degfrac)
  std::int32_t aux1 = 0;      // proton: coh of its heavy atom
  std::array<std::int32_t, 3> aux3{};  // protons bound to the atom
  value_class::value expfreq;  // expected window from shift statistics
  value_class::value fixfreq;  // fixed window
  Array<double> measfspec;    // (nspec) mean assigned position per spectrum
  Array<double> sumfspec;     // (nspec)
  Array<std::int32_t> nfspec;  // (nspec)
  double sumfreq = 0.0;
  std::int32_t nfreq = 0;
  double measfreq = no_freq;  // current frequency sumfreq / nfreq
  value_class::value reffreq;  // reference frequency (dev = tol)
  value_class::value assfreq;  // given frequency
  bool givenshift = false;    // assfreq came from the program's shift list
  double tol = 0.0;           // accuracy of the nucleus
  std::int32_t state = 2;     // 1 has assigned positions, 2 free
  std::int32_t fixedpeak = 0;
  bool haspeaks = false;
  std::int32_t nupdate = 0;
  std::int32_t nucleus = 1;   // atomic number
  std::int32_t element = 1;   // element index 1..4
  Str<5> name;
  std::int32_t depth = 0;     // 0 backbone, 2 B, 3 G, ... 8 other
  double cweight = 1.0;
  std::int32_t res = 0;
  Str<5> resnum;
  std::int32_t restype = 0;
  Str<5> resname;
  std::int32_t spintype = 0;  // spin-group id of the residue type
  Array<double> popfreq;      // (popsize) measfreq per population slot
  Array<double> popscore;     // (popsize) score per population slot
  double score = 0.0;
  double locscore = 0.0;
  double auxscore = 0.0;
  double emadiff = 1.0;
  double emavar = 0.2;
  double devsq = 0.0;
  double emaloc = 0.5;
  Array<double> grpweight;    // per spectrum group
  double fterm = 0.0;
  double dterm = 0.0;
  double pterm = 0.0;
  double cterm1 = 0.0;
  double degloss = 0.0;
  double cterm2 = 0.0;
  std::int32_t coupled = 0;   // partner of a coupled pair
  std::int32_t twinid = 0;    // stereo twin
  coh* twin = nullptr;        // the stereo twin (reference)
  std::int32_t stereo = 0;
  std::int32_t evalflag = 0;
  double connect = 0.0;
  std::int32_t cluster = 0;
  std::int32_t nclash = 0;
  double prevfreq = 0.0;
  double emasame = 1.0;
  double emareset = 0.0;
  std::int32_t nreset = 0;
  std::int32_t nasspeaks = 0;
  std::int32_t ndegen = 0;
  Array2<double> auxmat;
  Array<double> auxarr;       // (nspec) sum of pexist per spectrum
  double auxr1 = 0.0;
  double auxr2 = 0.0;
  bool locset = false;
  std::int32_t nfreqgroups = 0;
  double freqweight = 0.0;
  std::int32_t aux2 = 0;
  Str<1> evalletter;
};

}  // namespace atom_class

namespace allatoms_class {

// All cohs of the problem.
struct allatoms {
  Array<atom_class::coh> cohs;  // (ncoh)
  std::int32_t ncoh = 0;
  std::int32_t cohit = 0;
  Array<double> atomarr1;       // (4) lowest expfreq mean per element index
  Array<double> atomarr2;       // (4) highest expfreq mean per element index
  Array<std::int32_t> atomcoh;  // (program atoms) coh of each atom, 0 none
  Array<bool> atomref;          // (program atoms) reference shift taken over by a coh
};

}  // namespace allatoms_class

namespace exppeak_class {

// One expected peak: a tuple of cohs expected to give one peak in one spectrum.
struct exppeak {
  std::int32_t id = 0;
  std::int32_t nrdim = 0;
  std::int32_t specid = 0;         // spectrum (expected-peak list)
  double pexist = 0.0;             // existence probability
  double pexist0 = 0.0;            // the list's probability, as built
  double threshold = 0.0;          // second real of the list record; optionalpeaks when given
  double pfactor = 1.0;
  bool active = true;              // takes part in the search
  std::int32_t asspeak = 0;        // assigned measured peak
  std::int32_t asslink = 0;        // its position in asslist of the measured peak
  std::int32_t mark = -1;
  std::int32_t givenpeak = 0;
  std::int32_t keptpeak = 0;       // assignment kept while the optional peaks are searched
  Array<std::int32_t> cohs;        // (nrdim)
  Array<bool> doublecoh;           // (nrdim) the dimension's coh also stands in another one
  Array<std::int32_t> equivs;      // ids of the equivalence class (owned by its first peak)
  bool equivowner = false;         // this peak owns equivs
  exppeak* equivmaster = nullptr;  // peak it joined (the chain ends at the owner of equivs)
  std::int32_t nrequivmax = 0;     // expected peaks of its list
  peaklist_class::peaklist equivqueue1;
  peaklist_class::peaklist equivqueue2;
  Array<std::int32_t> popass;      // (popsize) asspeak per population slot
  Array<double> popvalue;          // (popsize) peakvalue per population slot
  double peakvalue = 0.0;
  double peakscore = 0.0;          // accumulated score
  Array<double> dimscore;          // (nrdim)
  std::int32_t state = 2;          // 1 assigned, 2 to assign, 3 set aside
  double prand = 0.0;
  bool inpop = false;
  bool inpopold = false;           // inpop before the last population reset
  double pnew = 1.0;               // selection factor of the search
  std::int32_t bbdistance = 0;     // largest backbone class of its cohs
  bool multires = false;           // its cohs lie in different residues
  std::int32_t resspan = 1;
  std::int32_t firstres = 0;       // lowest residue of its cohs
  std::int32_t pathnr = 0;         // transfer path of its spectrum type
  std::int32_t nsetaside = 0;
  const allatoms_class::allatoms* cohpointer = nullptr;  // the cohs that cohs refers to
  bool refmeas = false;
  bool allref = false;
  bool optional = false;
};

}  // namespace exppeak_class

namespace allexppeaks_class {

// One counter pair of the population statistics: choices made by one
// strategy of the search, and those that agree with the reference.
struct choice_count {
  std::int32_t n = 0;
  std::int32_t good = 0;
};

// All expected peaks, stored in blocks by spectrum, with the population
// statistics of the search (the counters and sums are reset per block).
struct allexppeaks {
  Array<exppeak_class::exppeak> exppeaks;  // (npeaks)
  std::int32_t npeaks = 0;
  std::int32_t itpos = 0;          // the collection's iterator; 0 before the first peak
  Array<std::int32_t> specpos;     // (nspec) last expected peak of each spectrum
  Array<Str<200>> listnames;       // (nspec) expected-peak list names
  choice_count evolcnt, evolbadcnt, othercnt, sel1cnt, selbadcnt, bad1cnt, equcnt, equ1cnt, equbadcnt;
  double matchsum = 0.0;           // summed population checks
  double mutsum = 0.0;
  double pthreshold = 0.0;         // probability below which expected peaks are optional; 0 none
  std::int32_t nrchecks = 0;       // number of checks summed
  double pcorrect = 0.0;           // percentage of correct expected peaks
};

}  // namespace allexppeaks_class

namespace sequence_class {

// Residues of the problem.
struct sequence {
  std::int32_t nres = 0;
  Array<std::int32_t> irlib;     // residue type
  Array<Str<5>> extnr;           // residue number text
  Array<double> resscore;
  Array<double> resavg;          // smoothed over 3 or 5 residues
  Array<double> resema;          // running average of resscore
  Array<double> resvar;          // running variance
  Array<Str<5>> resname;
  Array<std::int32_t> resgroup;  // spin-group id of the type
  Array<std::int32_t> firstcoh;  // 0 none
  Array<std::int32_t> lastcoh;   // -1 after construction
  Array<double> seqarr1;
  Array3<double> seqarr3;
  Array<std::int32_t> solinpop;
  Array<std::int32_t> seqint1;
  bool emaset = false;
  Array<std::int32_t> seqint2;   // backbone cohs with a reference in expected peaks
  Array<std::int32_t> seqint3;   // side-chain cohs with a reference in expected peaks
  Array<double> resconnect;
  Array<Str<1>> resmark;
};

}  // namespace sequence_class

namespace assigndata_class {

// The whole assignment problem; the one instance is assigncs::data.
struct assigndata {
  // Spectrum part.
  Array<spec_class::spec> spec;   // (nspec)
  std::int32_t firstspec = 0;     // 1 once the spectra exist
  std::int32_t nspec = 0;
  std::int32_t peaknr = 0;        // peak entries of the program when the spectra were built
  std::int32_t maxgroup = 0;      // largest residue class over all spectra
  Array<std::int32_t> groupcount;  // (maxgroup) assignments using each class
  Array<std::int32_t> groupowner;  // (maxgroup) coh or residue each class is bound to
  Array<double> minf;             // (4) per element index
  Array<double> maxf;             // (4)

  reslib_class::reslib lib;
  sequence_class::sequence seq;
  allatoms_class::allatoms atoms;
  allexppeaks_class::allexppeaks exps;
  Array<double> acc;              // (4) accH, accN, accC, accP
  double totalscore = 0.0;        // total score of the current assignment
  double avgdev = 0.0;
  double avgfreq = 0.0;
  double avgass = 0.0;
  double avgdegen = 0.0;
  double avgconnect = 0.0;
  double avgconnpeaks = 0.0;
  double sw = 0.0;
  double cfreq = 0.0;
  double cpeak = 0.0;
  double best = 0.0;
  double pshare = 0.5;
  std::int32_t aux6 = 0;
  Array<double> popscore;         // (popsize)
  double avgscore = 0.0;          // mean of popscore over all slots at the last save
  Array2<double> popresscore;     // (popsize, nres) residue scores per slot
  Array2<double> popressmooth;    // (popsize, nres) smoothed residue scores per slot
  Array2<double> poppeakscore;    // (popsize, npeaks) expected-peak scores per slot
  Array<double> expmax;           // (npeaks)
  Array<double> expmin;           // (npeaks)
  Array<double> resmax;           // (nres)
  Array<double> resmin;           // (nres)
  // (nres, popsize, popsize): never read, so never created (it would hold nres*popsize^2 ints).
  Array3<std::int32_t> parentcount;
  Array<double> popbest;          // (popsize)
  Array2<std::int32_t> popresint;  // (popsize, nres)
  Array2<double> popresconn;      // (popsize, nres)
  std::int32_t popsize = 0;       // population slots
  double switchrate = 0.0;
  double switchlevel = 0.0;
  double conflevel = 1.0;
  double readmit = 1.0;
  Array<std::int32_t> parents;
  std::int32_t blockfirst = 0;
  std::int32_t blocklast = 0;
  Array2<std::int32_t> bestass;   // (npeaks, 2) expected peak, measured peak
  bool haveshifts = false;
  bool evalmode = false;
  bool haveref = false;
  bool useshifts = false;
  std::int32_t algo = 0;
  std::int32_t aux7 = 0;
  double refagree = 0.0;
  double maxconn = 0.0;
  double avgcluster = 0.0;
  std::int32_t ngroups = 0;
  Array<std::int32_t> specgroup;  // spectrum group per peak list; absent: none given
  Array<double> groupweight;      // (ngroups)
  std::int32_t typeweight = 0;
  std::array<std::int32_t, 10> plothist{};
  double bonus = 0.0;
};

}  // namespace assigndata_class

}  // namespace quarn
