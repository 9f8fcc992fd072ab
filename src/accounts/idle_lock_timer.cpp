#include "accounts/idle_lock_timer.h"

#include <algorithm>
#include <stdexcept>

namespace pivra {
namespace {

using std::chrono::milliseconds;

constexpr std::chrono::minutes kLongestLimit = std::chrono::hours(24);
// How far apart the desktop's reading and the clocks' may lie in one check.
constexpr milliseconds kReadingSkew = std::chrono::milliseconds(250);

// What the source reports, unless it cannot be true: no time below zero, no
// idle time longer than the computer has been up.
std::optional<milliseconds> Plausible(std::optional<milliseconds> idle, milliseconds since_boot) {
  if (idle && (*idle < milliseconds(0) || *idle > since_boot)) return std::nullopt;
  return idle;
}

}  // namespace

IdleLockTimer::IdleLockTimer(std::chrono::minutes limit, BootClock& clock, IdleSource& source)
    : limit_(limit), clock_(clock), source_(source) {
  if (limit < std::chrono::minutes(0) || limit > kLongestLimit) {
    throw std::invalid_argument("tiempo de bloqueo fuera de rango");
  }
  Reset();
}

IdleLockTimer::Reading IdleLockTimer::ReadClock() const {
  return {clock_.SinceBoot(), clock_.AwakeSinceBoot()};
}

void IdleLockTimer::Reset() {
  due_ = false;
  last_check_ = ReadClock();
  last_input_ = last_check_.boot;
  last_idle_.reset();
}

void IdleLockTimer::NoteActivity() {
  last_input_ = std::max(last_input_, clock_.SinceBoot());
}

bool IdleLockTimer::ShouldLock() {
  if (limit_ == milliseconds(0)) return false;
  if (due_) return true;
  const Reading now = ReadClock();
  const std::optional<milliseconds> idle = Plausible(source_.SessionIdle(), now.boot);
  // A first reading says nothing of when its input came: it starts the comparison.
  if (idle && last_idle_ && InputSinceLastCheck(*idle, now)) TakeInput(*idle, now);
  last_idle_ = idle;
  last_check_ = now;
  if (now.boot - last_input_ >= limit_) due_ = true;
  return due_;
}

// Without input the desktop's idle time grows at least as fast as the awake
// clock, whichever way it counts a sleep.
bool IdleLockTimer::InputSinceLastCheck(milliseconds idle, const Reading& now) const {
  return idle + kReadingSkew < *last_idle_ + (now.awake - last_check_.awake);
}

void IdleLockTimer::TakeInput(milliseconds idle, const Reading& now) {
  const milliseconds slept = (now.boot - last_check_.boot) - (now.awake - last_check_.awake);
  // On the boot clock the input came `idle` ago, or up to the time asleep
  // earlier when the desktop left that out. At the later of the two, the
  // stretch before it may already have reached the limit unseen.
  const milliseconds latest = now.boot - idle;
  if (latest - last_input_ >= limit_) due_ = true;
  last_input_ = std::max(last_input_, latest - slept);
}

}  // namespace pivra
