/*
 * Passes text on to another stream buffer and fills short lines with blanks at each line break.
 * The column count is kept between writes, so a line may arrive in pieces. finish() pads a last
 * line without a break and must run while the target is still open, as close() and the destructor
 * of PdbLines do.
 */
#include "io/pdb_lines.h"

namespace quarn {

bool PaddedLineBuf::put_text(const char* s, std::streamsize n) {
  return target_ != nullptr && target_->sputn(s, n) == n;
}

std::streamsize PaddedLineBuf::xsputn(const char* s, std::streamsize n) {
  static const std::string blanks(kWidth, ' ');
  std::streamsize done = 0;
  while (done < n) {
    std::streamsize k = done;
    while (k < n && s[k] != '\n') ++k;
    if (!put_text(s + done, k - done)) return done;
    column_ += static_cast<int>(k - done);
    if (k == n) return n;
    // After "END" column_ is 3, so 77 blanks precede the break.
    if (column_ < kWidth && !put_text(blanks.data(), kWidth - column_)) return done;
    if (!put_text("\n", 1)) return done;
    column_ = 0;
    done = k + 1;
  }
  return n;
}

PaddedLineBuf::int_type PaddedLineBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

bool PaddedLineBuf::finish() {
  // At column 0 no line is pending, so no blank line is added.
  if (column_ == 0) return true;
  static const std::string blanks(kWidth, ' ');
  const bool ok = column_ >= kWidth || put_text(blanks.data(), kWidth - column_);
  column_ = 0;
  return ok;
}

PdbLines::PdbLines(std::ostream& target) : std::ostream(nullptr), target_(target), buf_(target.rdbuf()) {
  // The base was built before buf_, hence with a null buffer; rdbuf() also clears the badbit this
  // set.
  rdbuf(&buf_);
  if (!target) setstate(std::ios::badbit);
}

PdbLines::~PdbLines() {
  if (!buf_.finish() || !*this) target_.setstate(std::ios::badbit);
}

PdbFile::PdbFile() : std::ostream(nullptr), buf_(&file_) { rdbuf(&buf_); }

void PdbFile::open(const std::string& name, std::ios::openmode mode) {
  clear();
  if (file_.open(name, mode | std::ios::out) == nullptr) setstate(std::ios::failbit);
}

void PdbFile::close() {
  if (!buf_.finish()) setstate(std::ios::badbit);
  if (file_.close() == nullptr) setstate(std::ios::failbit);
}

}  // namespace quarn
