// Reading a file as one step: the stored data that a reader may change are
// copied before it runs, and given back when it reports an error, so that
// a file that cannot be read in full leaves memory exactly as it was. Every
// reader of the read command (and every other command that reads a data
// file) runs inside a ReadTransaction; the input file is opened and checked
// by open_input_file.
//
// A kind of file names the stores it may change (read_store flags). The
// molecule flag stands for everything a new molecule replaces: a reader
// that may build a molecule (sequence, NEF, coordinate files) saves all
// stores, and the full data reset of the build hands the feature modules'
// data (spectra, expected peaks, resonance assignment, grid search, exact
// NOEs) to the transaction instead of freeing them (app/reset.h).
//
// A variable added to a store must be added to its list in
// read_transaction.cpp (tests/tools/read_transaction_coverage.py checks
// that every variable of the stores' headers is listed or exempted).
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "molecule/lookup.h"

namespace quarn {

namespace read_store {
inline constexpr unsigned library = 1u << 0;     // residue library and spectrum types
inline constexpr unsigned molecule = 1u << 1;    // everything built from a sequence (all stores below)
inline constexpr unsigned structures = 1u << 2;  // structure store, occupancies, reference geometry
inline constexpr unsigned distances = 1u << 3;   // distance restraints
inline constexpr unsigned angles = 1u << 4;      // torsion-angle restraints
inline constexpr unsigned couplings = 1u << 5;   // scalar couplings
inline constexpr unsigned rdc = 1u << 6;         // dipolar couplings and their tensors
inline constexpr unsigned pcs = 1u << 7;         // pseudocontact shifts and their tensors
inline constexpr unsigned csa = 1u << 8;         // CSA restraints and tensors
inline constexpr unsigned peaks = 1u << 9;       // peak entries, peak lists and their shift lists
inline constexpr unsigned fragments = 1u << 10;  // fragment restraints
inline constexpr unsigned distpot = 1u << 11;    // distance potentials and distance sets
inline constexpr unsigned relaxation = 1u << 12; // per-atom rho, I0 and fit class
inline constexpr unsigned enoe = 1u << 13;       // exact-NOE records
inline constexpr unsigned spectra = 1u << 14;    // spectra in memory
}  // namespace read_store

// Copies of variables, put back in one step.
class SavedState {
 public:
  SavedState();
  ~SavedState();
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

  // Keeps a copy of each variable.
  template <class... T>
  void keep(T&... v) {
    (add(std::make_unique<Copy<T>>(v)), ...);
  }
  // Takes each variable over, leaving it as a default-constructed value
  // (for data that the caller is about to free anyway).
  template <class... T>
  void take(T&... v) {
    (add(std::make_unique<Taken<T>>(v)), ...);
  }
  // Runs f when the state is put back (in reverse order with the copies).
  template <class F>
  void later(F f) {
    add(std::make_unique<Later<F>>(std::move(f)));
  }
  // Puts every variable back as it was when kept or taken (the earliest
  // copy wins for a variable kept twice) and forgets the copies.
  void restore();
  // Forgets the copies.
  void clear();
  bool empty() const { return items_.empty(); }

 private:
  struct Item {
    virtual ~Item() = default;
    virtual void put_back() = 0;
  };
  template <class T>
  struct Copy final : Item {
    explicit Copy(T& v) : where(&v), value(v) {}
    void put_back() override { *where = std::move(value); }
    T* where;
    T value;
  };
  template <class T>
  struct Taken final : Item {
    explicit Taken(T& v) : where(&v) {
      using std::swap;
      swap(*where, value);
    }
    void put_back() override {
      using std::swap;
      swap(*where, value);
    }
    T* where;
    T value{};
  };
  template <class F>
  struct Later final : Item {
    explicit Later(F g) : f(std::move(g)) {}
    void put_back() override { f(); }
    F f;
  };
  void add(std::unique_ptr<Item> item);
  std::vector<std::unique_ptr<Item>> items_;
};

// One read of a file into the stores named by the flags. The constructor
// copies those stores; finish() keeps what the reader stored when no error
// was reported, and otherwise puts the copies back and adds the error
// "Input file "name" not read; the data in memory are unchanged.". The
// destructor finishes a transaction not finished yet. A read that can
// change neither the molecule nor the library (which drops the molecule)
// looks residues up through a residue index until it finishes; the others
// turn an outer read's index off.
class ReadTransaction {
 public:
  ReadTransaction(std::string_view file, unsigned stores);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  // True when the data read are kept.
  bool finish();
  // The data read are kept whatever errors follow (for a check after the
  // reading whose errors do not undo it).
  void keep_data() { keep_ = true; }
  // The error of a failure names this instead of the input file (for a
  // step that reads no file, such as reinitialize).
  void failure_text(std::string text) { failure_ = std::move(text); }
  // Saves the spectra in memory before a spectrum reader runs. A read
  // without append replaces them: they are set aside whole (the reader
  // starts without spectra). A read with append adds one: everything but
  // the intensity grids is copied, and a failure cuts the grids back to
  // those of the spectra before.
  void save_spectra(bool append);
  // The transaction of the reader running now, or nullptr.
  static ReadTransaction* running();

 private:
  void take_feature_data();
  static void reset_hook();

  std::string file_;
  std::string failure_;
  unsigned stores_;
  bool done_ = false;
  bool ok_ = true;
  bool keep_ = false;
  bool features_taken_ = false;
  ReadTransaction* outer_ = nullptr;
  void (*outer_hook_)() = nullptr;
  SavedState saved_;
  std::unique_ptr<ResidueIndex> residues_;
};

// Opens a data file for reading. An error names the file and the reason
// and returns false: the file cannot be opened ("Input file "x" cannot be
// opened."), is a directory, is empty, or (text files) holds bytes that no
// text file holds (NUL bytes, or mostly control characters). A text file
// is read from after its UTF-8 byte-order mark, if it has one.
bool open_input_file(const std::string& file, std::ifstream& in, bool text = true);

}  // namespace quarn
