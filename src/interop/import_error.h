// A fault found in a file being imported, with the line where it is.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace pivra::interop {

class ImportError : public std::runtime_error {
 public:
  // `line` counts from 1; 0 when the place is not known.
  ImportError(std::size_t line, const std::string& why) : std::runtime_error(why), line_(line) {}
  std::size_t line() const noexcept { return line_; }

 private:
  std::size_t line_;
};

}  // namespace pivra::interop
