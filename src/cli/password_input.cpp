#include "cli/password_input.h"

#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace pivra::cli {
namespace {

constexpr char kPrompt[] = "Contraseña maestra: ";

// The terminal as the prompt found it, and the prompt shown, for the signal
// handlers below. Only one prompt is ever open at a time.
int echo_fd = -1;
termios echo_saved{};
const char* shown_prompt = kPrompt;
std::size_t shown_prompt_size = sizeof kPrompt - 1;

// Signals whose default is to end the process: each gives the terminal its
// echo back first. Ctrl+Z gives it back too and turns it off again on return.
constexpr int kEndingSignals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,
                                  SIGALRM, SIGPIPE, SIGUSR1, SIGUSR2};
constexpr int kCaughtCount = std::size(kEndingSignals) + 1;  // and SIGTSTP

void WriteStderr(const char* text, std::size_t size) {
  // Nothing to do about a failure here: the terminal is restored either way.
  if (::write(STDERR_FILENO, text, size) < 0) return;
}

void SetEcho(bool on) {
  termios mode = echo_saved;
  if (!on) mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(echo_fd, TCSAFLUSH, &mode);
}

// Runs the signal's own default action with the echo back on.
void RaiseByDefault(int signal) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

void InstallHandler(int signal, void (*handler)(int));

// Async-signal-safe: tcgetattr, tcsetattr, write, sigaction, sigprocmask, raise.
void OnEndingSignal(int signal) {
  SetEcho(true);
  WriteStderr("\n", 1);
  RaiseByDefault(signal);
}

void OnStopSignal(int signal) {
  const int saved_errno = errno;
  SetEcho(true);
  WriteStderr("\n", 1);
  RaiseByDefault(signal);  // stops here until the shell continues the process
  InstallHandler(signal, OnStopSignal);
  ::tcgetattr(echo_fd, &echo_saved);
  SetEcho(false);
  WriteStderr(shown_prompt, shown_prompt_size);
  errno = saved_errno;
}

void InstallHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

// Turns terminal echo off for its lifetime, and gives it back also when a
// signal ends or stops the process meanwhile.
class EchoOff {
 public:
  explicit EchoOff(int fd) {
    if (::tcgetattr(fd, &echo_saved) != 0) return;
    echo_fd = fd;
    std::size_t n = 0;
    for (int signal : kEndingSignals) Catch(signal, OnEndingSignal, n++);
    Catch(SIGTSTP, OnStopSignal, n);
    termios quiet = echo_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (echo_fd < 0) return;
    if (active_) ::tcsetattr(echo_fd, TCSAFLUSH, &echo_saved);
    for (std::size_t i = 0; i < kCaughtCount; ++i) {
      if (caught_[i]) ::sigaction(signals_[i], &previous_[i], nullptr);
    }
    echo_fd = -1;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  // A signal that the process ignores (nohup, a shell's background job)
  // stays ignored.
  void Catch(int signal, void (*handler)(int), std::size_t slot) {
    signals_[slot] = signal;
    if (::sigaction(signal, nullptr, &previous_[slot]) != 0) return;
    if (previous_[slot].sa_handler == SIG_IGN) return;
    InstallHandler(signal, handler);
    caught_[slot] = true;
  }

  bool active_ = false;
  int signals_[kCaughtCount] = {};
  struct sigaction previous_[kCaughtCount] = {};
  bool caught_[kCaughtCount] = {};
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
  return ReadPassword(kPrompt);
}

Secret ReadPassword(const char* prompt) {
  if (!::isatty(STDIN_FILENO)) return ReadLine(STDIN_FILENO);
  shown_prompt = prompt;
  shown_prompt_size = std::strlen(prompt);
  Secret password;
  {
    // Quiet before the prompt shows: nothing typed after it is ever echoed.
    EchoOff quiet(STDIN_FILENO);
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    password = ReadLine(STDIN_FILENO);
  }
  std::fputs("\n", stderr);
  return password;
}

}  // namespace pivra::cli
