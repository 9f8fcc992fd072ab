#include "accounts/boot_clock.h"

#include <time.h>

namespace pivra {
namespace {

std::chrono::milliseconds Read(clockid_t id) {
  timespec now{};
  // Cannot fail on Linux for these clocks and a valid pointer.
  ::clock_gettime(id, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::nanoseconds(now.tv_nsec));
}

}  // namespace

std::chrono::milliseconds SystemBootClock::SinceBoot() {
  return Read(CLOCK_BOOTTIME);
}

std::chrono::milliseconds SystemBootClock::AwakeSinceBoot() {
  return Read(CLOCK_MONOTONIC);
}

}  // namespace pivra
