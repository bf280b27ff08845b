// Output of PDB files: every record of the format has fixed columns, and
// readers of other programs expect each line to fill all 80 of them. The
// streams below pad every line shorter than 80 characters with blanks
// before its line break (longer lines are left as they are).
#pragma once

#include <fstream>
#include <ostream>
#include <streambuf>
#include <string>

namespace quarn {

// Line-padding filter in front of another stream buffer.
class PaddedLineBuf : public std::streambuf {
 public:
  static constexpr int kWidth = 80;
  explicit PaddedLineBuf(std::streambuf* target) : target_(target) {}
  void set_target(std::streambuf* target) { target_ = target; }
  // A last line without line break is padded as well.
  bool finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override { return target_ != nullptr ? target_->pubsync() : -1; }

 private:
  bool put_text(const char* s, std::streamsize n);
  std::streambuf* target_;
  int column_ = 0;
};

// A PDB view of an open stream: what is written to it reaches the stream
// with the lines padded. Failures set the state of both.
class PdbLines : public std::ostream {
 public:
  explicit PdbLines(std::ostream& target);
  ~PdbLines() override;

 private:
  std::ostream& target_;
  PaddedLineBuf buf_;
};

// A PDB file written with padded lines (as std::ofstream: open, is_open,
// close; the state tells failures).
class PdbFile : public std::ostream {
 public:
  PdbFile();
  void open(const std::string& name, std::ios::openmode mode);
  bool is_open() const { return file_.is_open(); }
  void close();

 private:
  std::filebuf file_;
  PaddedLineBuf buf_;
};

}  // namespace quarn
