// The time since the computer started, read two ways: with the time it spent
// asleep and without. Their difference says how long it slept, so that a
// sleep neither stretches a timeout nor passes for a user's input.
#pragma once

#include <chrono>

namespace pivra {

class BootClock {
 public:
  virtual ~BootClock() = default;
  // Sleep included. Never goes back.
  virtual std::chrono::milliseconds SinceBoot() = 0;
  // Sleep left out: never runs ahead of SinceBoot().
  virtual std::chrono::milliseconds AwakeSinceBoot() = 0;
};

// The system's CLOCK_BOOTTIME and CLOCK_MONOTONIC.
class SystemBootClock final : public BootClock {
 public:
  std::chrono::milliseconds SinceBoot() override;
  std::chrono::milliseconds AwakeSinceBoot() override;
};

}  // namespace pivra
