#include "cli/password_input.h"

#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace pivra::cli {
namespace {

// Turns terminal echo off for its lifetime.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Reads byte by byte up to the line end so that nothing past the first line
// is consumed and no copy of the password sits in a stdio buffer.
Secret ReadLine(int fd) {
  SecretBytes bytes;
  bool got_any = false;
  for (;;) {
    unsigned char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no se pudo leer la contraseña");
    if (n == 0) break;
    got_any = true;
    if (c == '\n') break;
    bytes.push_back(c);
  }
  if (!got_any) throw std::runtime_error("no se recibió ninguna contraseña");
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  Secret out(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return out;
}

}  // namespace

Secret ReadMasterPassword() {
  if (!::isatty(STDIN_FILENO)) return ReadLine(STDIN_FILENO);
  std::fputs("Contraseña maestra: ", stderr);
  std::fflush(stderr);
  Secret password;
  {
    EchoOff quiet(STDIN_FILENO);
    password = ReadLine(STDIN_FILENO);
  }
  std::fputs("\n", stderr);
  return password;
}

}  // namespace pivra::cli
