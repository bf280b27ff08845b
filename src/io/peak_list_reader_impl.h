// Internal to the peak-list reader (peak_list_reader.cpp for the frame and
// the XEASY form, peak_list_foreign.cpp for the ANSIG, NMRView and Sparky
// forms).
#pragma once

#include <functional>
#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::peak_reader {

enum class Form { xeasy, ansig, nmrview, sparky };

// How a line ended the handling of the pass.
enum class Outcome {
  next,     // go on with the next line
  error,    // the call ends with an error
  restart,  // a new pass starts (a format was found)
};

constexpr int kMaxDims = 8;
constexpr int kUnassignedCode = xeasy_shift_numbers;

class Reader {
 public:
  Reader(std::istream& in, int mode, std::string_view filter, Str<200>& format, double weight,
         bool integrated, bool assigned, bool intensity, bool killed);
  void run();

 private:
  // ---- frame (peak_list_reader.cpp)
  void begin_pass();
  Outcome read_pass();
  Outcome header_line(const std::string& line);
  Outcome xeasy_tag(const std::string& line);
  Outcome first_data_line();
  // The dimension count read is one a list can have (1..8); else reported.
  bool dimensions_usable();
  Outcome data_line(const std::string& line);
  void comment_line(const std::string& line);
  Outcome xeasy_line(const std::string& line);
  Outcome xeasy_assignment(std::string_view word, int k, int slot, long& code);
  Outcome line_error();
  // After a name that the lookups refused (unknown=error): the line that
  // holds it, once per line, as the line error gives it.
  void name_line();
  bool resolve_format();
  void codes_to_atoms(int slot, const std::array<long, kMaxDims>& codes, std::array<int, kMaxDims>& atoms);
  bool guess(const std::array<int, kMaxDims>& atoms);
  void rewind_to_data();
  int perm(int k) const;
  void store_positions(int slot, const std::array<double, kMaxDims>& pos);
  void store_atoms(int slot, const std::array<int, kMaxDims>& atoms);
  bool passes_assigned(int slot) const;
  void accept(int slot, bool weigh);
  int open_slot();
  void finish();
  void fail();

  // ---- ANSIG and NMRView (peak_list_foreign.cpp)
  Outcome ansig_header(const std::string& line);
  Outcome ansig_line(const std::string& line);
  Outcome nmrview_header(const std::string& line);
  Outcome nmrview_line(const std::string& line);
  Outcome single_entry(int s, const std::array<double, kMaxDims>& pos, const std::array<int, kMaxDims>& atoms);
  Outcome sparky_header(const std::string& line);
  Outcome sparky_line(const std::string& line);
  Outcome sparky_atom(const std::string& part, int& residue, int& atom);
  // The lookup mode of names: the lines read while the type is guessed are
  // read again, so their warnings are given on the second reading only.
  int lookup_mode() const { return guessing_ && mode_ == 1 ? 2 : mode_; }
  // What the list names and the molecule or list cannot place: an error
  // with unknown=error (false), a warning with unknown=warning (on the
  // second reading only, see lookup_mode), nothing with unknown=skip.
  // text() builds the message; it is called only when the message is
  // printed, since the values it registers are consumed only by printing.
  bool unplaced(const std::function<std::string()>& text);

  // Arguments.
  std::istream& in_;
  int mode_;
  Str<200>& format_;
  double weight_;
  bool integrated_, assigned_, intensity_, killed_;
  std::vector<std::string> patterns_;
  std::unordered_map<int, int> shift_atom_;  // shift-list number -> first atom

  // State of the call and of the current pass.
  int list_ = 0;                // the new list
  int start_ = 0;               // entries at the call
  int count_ = 0;               // running entry count
  int line_no_ = 0;             // physical line number
  int named_line_ = 0;          // last line shown by name_line
  int ndim_ = 0;                // dimensions of the file
  Form form_ = Form::xeasy;
  bool header_ = true;          // still in the header
  int nheader_ = 0;             // header lines before the first data line
  bool guessing_ = false;       // the format is still to be found
  bool colorder_ = false;       // the column order is to be found at the end
  bool defaulted_ = false;      // the format is the 2-dimensional default
  bool resolved_ = false;       // the format was resolved in this pass
  bool last_gave_entry_ = false;
  bool peak_alive_ = false;     // the last peak line gave an entry
  int peak_first_ = 0;          // first entry of the last peak stored
  int filtered_ = 0;
  int notfound_ = 0;
  Str<100> guessed_;
  std::string line_;            // the current line as read
  std::array<double, kMaxDims> tol_{};  // tolerances, file column order

  // NMRView column map: data-line fields of the columns (0 = none).
  std::vector<int> col_l_, col_p_, col_w_, col_b_;
  int col_vol_ = 0, col_int_ = 0, col_stat_ = 0, col_comment_ = 0, col_flag0_ = 0;
  bool volume_told_ = false;  // the missing volume column was reported (call state)

  // Sparky: data lines read in this pass (the peak number of a line without
  // "NP" note), and the residue labels (code and number) of the molecule.
  int sparky_lines_ = 0;
  int sparky_vol_ = 1;  // data word after the positions that holds the volume
  std::vector<std::pair<std::string, int>> sparky_residues_;
};

}  // namespace quarn::peak_reader
