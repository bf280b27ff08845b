#include "interpreter/whole_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "interpreter/sysserv.h"

namespace quarn {

std::string temporary_name(const std::string& file) { return file + ".quarn-partial." + std::to_string(igtpid()); }

WholeFile::WholeFile(std::string file, WholeFileReport report, WholeFileMode mode)
    : file_(std::move(file)), partial_(temporary_name(file_)), report_(std::move(report)) {
  const bool append = mode == WholeFileMode::append;
  std::error_code ec;
  if (append && std::filesystem::exists(file_, ec))
    std::filesystem::copy_file(file_, partial_, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec)
    out_.open(partial_, std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  open_ = !ec && out_.is_open() && out_.good();
  if (!open_) fail("opened");
}

WholeFile::~WholeFile() {
  if (!partial_.empty()) {
    if (out_.is_open()) out_.close();
    std::remove(partial_.c_str());
  }
}

bool WholeFile::commit(bool ok) {
  if (partial_.empty()) return false;
  if (!open_) return false;
  out_.close();
  std::error_code ec;
  if (ok && out_) std::filesystem::rename(partial_, file_, ec);
  if (ok && out_ && !ec) {
    partial_.clear();
    return true;
  }
  std::remove(partial_.c_str());
  partial_.clear();
  if (ok) fail("written");
  return false;
}

void WholeFile::fail(const char* what) {
  std::remove(partial_.c_str());
  partial_.clear();
  if (report_) {
    report_();
  } else {
    errmsg("Output file " + strq(file_) + " cannot be " + what + ".");
  }
}

}  // namespace quarn
