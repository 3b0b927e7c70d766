#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/Exception.h"
#include "os/WorkQueue.h"

namespace vellix {
namespace {

struct RecordingDisplay : ExceptionDisplay {
  void ShowException(const Text& message) override { shown.push_back(ToUtf8(message)); }
  std::vector<std::string> shown;
};

// A loop that counts its wake-ups and can refuse them.
struct Loop {
  int wakes = 0;
  bool canWake = true;
  RecordingDisplay display;
  WorkQueue queue{display, [this] {
                    ++wakes;
                    return canWake;
                  }};
};

TEST(WorkQueue, RunsAfterTheEventInRoundsAndWakesOncePerRound) {
  Loop loop;
  std::vector<std::string> ran;
  loop.queue.Post([&] {
    ran.push_back("a");
    // Posted while a round runs: the next round, not this one.
    loop.queue.Post([&] { ran.push_back("c"); });
  });
  loop.queue.Post([&] { ran.push_back("b"); });
  EXPECT_EQ(loop.wakes, 1);
  EXPECT_TRUE(ran.empty());

  loop.queue.RunBatch();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(loop.wakes, 2);
  loop.queue.RunBatch();
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(loop.queue.Empty());
  EXPECT_EQ(loop.wakes, 2);
}

TEST(WorkQueue, AnExceptionIsShownAndTheRoundGoesOn) {
  Loop loop;
  bool after = false;
  loop.queue.Post([] { throw Exception(u"no room"); });
  loop.queue.Post([&] { after = true; });
  loop.queue.RunBatch();
  EXPECT_EQ(loop.display.shown, std::vector<std::string>{"no room"});
  EXPECT_TRUE(after);
}

TEST(WorkQueue, WorkWhoseWakeFailedIsStrandedForTheLoopToRun) {
  Loop loop;
  loop.canWake = false;
  int ran = 0;
  loop.queue.Post([&] { ++ran; });
  EXPECT_TRUE(loop.queue.Stranded());
  loop.queue.Post([&] { ++ran; });
  EXPECT_EQ(loop.wakes, 2) << "each post tries again while no wake is on its way";
  loop.queue.RunBatch();
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(loop.queue.Stranded());
}

// The loop has ended: the queue runs dry, and work that keeps posting work
// stops after a bounded number of rounds.
TEST(WorkQueue, DrainRunsWhatIsLeftAndEnds) {
  Loop loop;
  int teardowns = 0;
  loop.queue.Post([&] { loop.queue.Post([&] { ++teardowns; }); });
  loop.queue.Drain();
  EXPECT_EQ(teardowns, 1);

  int rounds = 0;
  std::function<void()> forever = [&] {
    ++rounds;
    loop.queue.Post(forever);
  };
  loop.queue.Post(forever);
  loop.queue.Drain();
  EXPECT_EQ(rounds, WorkQueue::kMaxFinalRounds);
  EXPECT_TRUE(loop.queue.Empty());
}

}  // namespace
}  // namespace vellix
