#include "accounts/idle_lock_timer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

namespace pivra {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::minutes;

constexpr milliseconds kCheckEvery = 5s;

// A desktop session as the timer sees it: the two clocks, and the idle time
// that the display server counts, leaving out the time asleep as X does (or
// with it, `idle_counts_sleep`).
class FakeSession final : public BootClock, public IdleSource {
 public:
  milliseconds SinceBoot() override { return boot_; }
  milliseconds AwakeSinceBoot() override { return awake_; }
  std::optional<milliseconds> SessionIdle() override {
    if (!can_tell) return std::nullopt;
    return idle_counts_sleep ? boot_ - input_boot_ : awake_ - input_awake_;
  }

  void Pass(milliseconds d) {
    boot_ += d;
    awake_ += d;
  }
  void Sleep(milliseconds d) { boot_ += d; }
  void Input() {
    input_boot_ = boot_;
    input_awake_ = awake_;
  }

  bool can_tell = true;
  bool idle_counts_sleep = false;

 private:
  milliseconds boot_ = 3h;  // up a while, some of it asleep
  milliseconds awake_ = 2h;
  milliseconds input_boot_ = 1h;
  milliseconds input_awake_ = 1h;
};

// A source that always says the same.
class FixedIdle final : public IdleSource {
 public:
  explicit FixedIdle(std::optional<milliseconds> idle) : idle_(idle) {}
  std::optional<milliseconds> SessionIdle() override { return idle_; }

 private:
  std::optional<milliseconds> idle_;
};

// Lets time pass with a check every kCheckEvery: how long it took the timer
// to ask for the lock, nullopt when it did not within `most`.
std::optional<milliseconds> CheckUntilLock(IdleLockTimer& timer, FakeSession& session,
                                           milliseconds most) {
  for (milliseconds passed = 0ms; passed < most;) {
    session.Pass(kCheckEvery);
    passed += kCheckEvery;
    if (timer.ShouldLock()) return passed;
  }
  return std::nullopt;
}

// A user at the keys in a steady rhythm: input between every two checks,
// 3 s before each, so that every check reads the same idle time.
void TypeFor(milliseconds how_long, IdleLockTimer& timer, FakeSession& session) {
  for (milliseconds typed = 0ms; typed < how_long; typed += kCheckEvery) {
    session.Pass(2s);
    session.Input();
    session.Pass(3s);
    ASSERT_FALSE(timer.ShouldLock());
  }
}

TEST(IdleLockTimer, LocksWhenTheSessionHasBeenIdleForTheLimit) {
  for (const minutes limit : {1min, 10min, 1440min}) {
    FakeSession session;
    session.Input();
    IdleLockTimer timer(limit, session, session);
    EXPECT_EQ(CheckUntilLock(timer, session, limit + 1min), milliseconds(limit)) << limit.count();
  }

  FakeSession session;
  session.Input();
  IdleLockTimer timer(10min, session, session);
  EXPECT_FALSE(timer.ShouldLock());
  session.Pass(10min - 1ms);
  EXPECT_FALSE(timer.ShouldLock());
  session.Pass(1ms);
  EXPECT_TRUE(timer.ShouldLock());
  session.Pass(1h);
  EXPECT_TRUE(timer.ShouldLock());
  // Once due, the lock stays due until the session is unlocked.
  session.Input();
  session.Pass(kCheckEvery);
  EXPECT_TRUE(timer.ShouldLock());
}

TEST(IdleLockTimer, InputKeepsTheSessionOpenAndTheCountStartsAtTheLastOne) {
  FakeSession session;
  session.Input();
  IdleLockTimer timer(10min, session, session);
  // An hour of use with input every 40 s, out of step with the checks.
  milliseconds since_input = 0ms;
  for (int i = 0; i < 3600; ++i) {
    session.Pass(1s);
    since_input += 1s;
    if (since_input == 40s) {
      session.Input();
      since_input = 0ms;
    }
    if (i % 5 == 4) {
      ASSERT_FALSE(timer.ShouldLock()) << i;
    }
  }
  // The lock comes at the first check once ten minutes have passed since that input.
  const std::optional<milliseconds> lock = CheckUntilLock(timer, session, 11min);
  ASSERT_TRUE(lock);
  EXPECT_GE(since_input + *lock, 10min);
  EXPECT_LT(since_input + *lock, 10min + kCheckEvery);

  timer.Reset();
  TypeFor(30min, timer, session);

  // Someone back just before the tenth minute keeps the session open.
  timer.Reset();
  session.Input();
  EXPECT_EQ(CheckUntilLock(timer, session, 9min + 55s), std::nullopt);
  session.Pass(3s);
  session.Input();
  session.Pass(2s);
  EXPECT_FALSE(timer.ShouldLock());
  // Counted from that input itself, not from the check before it.
  EXPECT_EQ(CheckUntilLock(timer, session, 11min), milliseconds(10min));
}

TEST(IdleLockTimer, ZeroNeverLocks) {
  FakeSession session;
  IdleLockTimer timer(0min, session, session);
  for (int day = 0; day < 400; ++day) {
    session.can_tell = day % 2 == 0;
    session.Pass(24h);
    ASSERT_FALSE(timer.ShouldLock()) << day;
    session.Sleep(72h);
    ASSERT_FALSE(timer.ShouldLock()) << day;
  }
}

struct SleepCase {
  const char* what;
  milliseconds idle_before;  // checked as it passes
  milliseconds asleep;
  bool input_at_wake;
  bool idle_counts_sleep;
  bool locks;  // at the first check after waking: was there 10 min without input?
};

TEST(IdleLockTimer, ASleepCountsAsTimeWithoutInput) {
  const SleepCase cases[] = {
      {"long sleep, woken by a key", 0ms, 2h, true, false, true},
      {"long sleep, nobody at the keys", 0ms, 2h, false, false, true},
      {"long sleep, the server counts it", 0ms, 2h, true, true, true},
      {"sleep of the limit, woken by a key", 0ms, 10min, true, false, true},
      {"6 min idle then 5 asleep, woken by a key", 6min, 5min, true, false, true},
      {"6 min idle then 5 asleep, nobody at the keys", 6min, 5min, false, false, true},
      {"6 min idle then 5 asleep, the server counts it", 6min, 5min, true, true, true},
      {"sleep just short of the limit, woken by a key", 0ms, 9min + 50s, true, false, false},
      {"3 min idle then 3 asleep", 3min, 3min, false, false, false},
      {"3 min idle then 3 asleep, woken by a key", 3min, 3min, true, false, false},
  };
  for (const SleepCase& c : cases) {
    FakeSession session;
    session.idle_counts_sleep = c.idle_counts_sleep;
    session.Input();
    IdleLockTimer timer(10min, session, session);
    TypeFor(1min, timer, session);
    ASSERT_EQ(CheckUntilLock(timer, session, c.idle_before), std::nullopt) << c.what;
    session.Sleep(c.asleep);
    session.Pass(1s);
    if (c.input_at_wake) session.Input();
    session.Pass(1s);
    EXPECT_EQ(timer.ShouldLock(), c.locks) << c.what;
  }
}

// X's idle time leaves a sleep out: the lock must not come that much later.
TEST(IdleLockTimer, AShortSleepStillCountsTowardTheLimit) {
  FakeSession session;
  session.Input();
  IdleLockTimer timer(10min, session, session);
  ASSERT_EQ(CheckUntilLock(timer, session, 3min), std::nullopt);
  session.Sleep(3min);
  EXPECT_EQ(CheckUntilLock(timer, session, 10min), milliseconds(4min));

  // An input between the last check and the lid closing: X's idle time cannot
  // tell it from one made on waking, so it is taken as made before the sleep.
  FakeSession typed;
  typed.Input();
  IdleLockTimer typed_timer(10min, typed, typed);
  TypeFor(1min, typed_timer, typed);
  typed.Pass(1s);
  typed.Input();
  typed.Sleep(5min);
  EXPECT_EQ(CheckUntilLock(typed_timer, typed, 10min), milliseconds(5min));
}

TEST(IdleLockTimer, WithoutTheDesktopsIdleTimeTheProgramsOwnInputCounts) {
  FakeSession session;
  session.can_tell = false;
  IdleLockTimer timer(10min, session, session);
  ASSERT_EQ(CheckUntilLock(timer, session, 4min), std::nullopt);
  timer.NoteActivity();
  EXPECT_EQ(CheckUntilLock(timer, session, 11min), milliseconds(10min));

  timer.Reset();
  session.Pass(4min);
  timer.NoteActivity();
  session.Sleep(10min);
  EXPECT_TRUE(timer.ShouldLock());

  // A desktop that stops telling mid-session: counted from the last input it told of.
  FakeSession fading;
  fading.Input();
  IdleLockTimer fading_timer(10min, fading, fading);
  TypeFor(1min, fading_timer, fading);
  fading.can_tell = false;
  const std::optional<milliseconds> lock = CheckUntilLock(fading_timer, fading, 11min);
  ASSERT_TRUE(lock);
  EXPECT_GE(3s + *lock, 10min);
  EXPECT_LT(3s + *lock, 10min + kCheckEvery);
}

// Readings that cannot be true (below zero, longer than the computer has
// been up, an overflowing one) are no readings: they hold nothing off.
TEST(IdleLockTimer, ImplausibleReadingsCountAsNone) {
  const milliseconds readings[] = {-5ms, 1000h, milliseconds::max()};
  for (const milliseconds reading : readings) {
    FakeSession clock;
    FixedIdle source(reading);
    IdleLockTimer timer(10min, clock, source);
    EXPECT_EQ(CheckUntilLock(timer, clock, 11min), milliseconds(10min)) << reading.count();
  }
}

TEST(IdleLockTimer, ResetCountsAgainFromTheUnlock) {
  FakeSession session;
  session.Input();
  IdleLockTimer timer(10min, session, session);
  ASSERT_EQ(CheckUntilLock(timer, session, 11min), milliseconds(10min));
  // The desktop still reports the idle time from before the unlock.
  timer.Reset();
  EXPECT_FALSE(timer.ShouldLock());
  EXPECT_EQ(CheckUntilLock(timer, session, 11min), milliseconds(10min));
}

TEST(IdleLockTimer, RefusesALimitOutsideZeroToADay) {
  FakeSession session;
  EXPECT_THROW(IdleLockTimer(-1min, session, session), std::invalid_argument);
  EXPECT_THROW(IdleLockTimer(1441min, session, session), std::invalid_argument);
  EXPECT_NO_THROW(IdleLockTimer(1440min, session, session));
}

double UptimeSeconds() {
  std::ifstream in("/proc/uptime");
  double seconds = -1;
  in >> seconds;
  return seconds;
}

// /proc/uptime counts from boot with the time asleep, as the boot clock must.
TEST(SystemBootClock, AgreesWithUptimeAndTheAwakeClockNeverRunsAhead) {
  SystemBootClock clock;
  const double before = UptimeSeconds();
  const milliseconds awake = clock.AwakeSinceBoot();
  const milliseconds boot = clock.SinceBoot();
  const double after = UptimeSeconds();
  ASSERT_GT(before, 0);
  EXPECT_GE(boot.count() / 1000.0, before - 1);
  EXPECT_LE(boot.count() / 1000.0, after + 1);
  EXPECT_LE(awake, boot);

  std::this_thread::sleep_for(50ms);
  EXPECT_GE(clock.SinceBoot() - boot, 50ms);
  EXPECT_GE(clock.AwakeSinceBoot() - awake, 50ms);
}

}  // namespace
}  // namespace pivra
