// When an open session locks itself for want of use. The program asks
// ShouldLock() every few seconds. The time without input is counted on the
// clock that runs on while the computer sleeps, from the latest input known
// for certain: what the desktop reports, and what the program sees in its
// own windows. So neither a sleep nor a desktop that cannot tell its idle
// time keeps the vault open longer than the user asked.
#pragma once

#include <chrono>
#include <optional>

#include "accounts/boot_clock.h"

namespace pivra {

// How long the whole desktop session has gone without keyboard or pointer
// input. It may leave out the time asleep (X does) or count it.
class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // nullopt when it cannot tell.
  virtual std::optional<std::chrono::milliseconds> SessionIdle() = 0;
};

class IdleLockTimer {
 public:
  // Locks after `limit` without input (0 to 24 hours; 0 never locks),
  // counting from now. `clock` and `source` must outlive the timer. Throws
  // std::invalid_argument for a limit out of range.
  IdleLockTimer(std::chrono::minutes limit, BootClock& clock, IdleSource& source);

  // True once the session has gone `limit` without input, sleep included,
  // and from then on until Reset(). A stretch that long which ended between
  // two checks counts too: someone waking the computer after a long sleep
  // finds it locked.
  bool ShouldLock();
  // Input the program saw in its own windows.
  void NoteActivity();
  // Counting starts again from now, whatever the desktop reports of the time
  // before: after an unlock.
  void Reset();

 private:
  struct Reading {
    std::chrono::milliseconds boot{};
    std::chrono::milliseconds awake{};
  };
  Reading ReadClock() const;
  bool InputSinceLastCheck(std::chrono::milliseconds idle, const Reading& now) const;
  void TakeInput(std::chrono::milliseconds idle, const Reading& now);

  std::chrono::milliseconds limit_;
  BootClock& clock_;
  IdleSource& source_;
  bool due_ = false;
  // Boot time of the latest input, never later than the real one.
  std::chrono::milliseconds last_input_{};
  Reading last_check_;
  std::optional<std::chrono::milliseconds> last_idle_;  // what the last check read
};

}  // namespace pivra
