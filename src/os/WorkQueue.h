#pragma once
// Work posted from inside an event (a control that asks to be torn down, a
// close asked for by a movie), run by the GUI thread's loop once that event
// has been handled. The shells only wake their loop; what runs when is
// decided here, once for both.
#include <functional>
#include <vector>

#include "os/Forms.h"

namespace vellix {

class WorkQueue {
 public:
  // Work that keeps posting more work must still let the program end: at
  // the end, this many rounds run and the rest is dropped.
  static constexpr int kMaxFinalRounds = 64;

  // `wake` asks the loop to call RunBatch soon; false when it cannot (the
  // loop then runs the work itself after its next event: Stranded).
  WorkQueue(ExceptionDisplay& display, std::function<bool()> wake);
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  void Post(std::function<void()> work);
  // Runs the work queued before the call, each piece guarded: an exception
  // is shown and the next piece runs. Work posted meanwhile waits for the
  // next round, for which the loop is woken again.
  void RunBatch();
  // Work waits and no wake is on its way.
  bool Stranded() const { return !queue_.empty() && !awake_; }
  bool Empty() const { return queue_.empty(); }
  // The loop has ended: what is queued runs now, in at most
  // kMaxFinalRounds rounds.
  void Drain();

 private:
  void Wake();

  ExceptionDisplay& display_;
  std::function<bool()> wake_;
  std::vector<std::function<void()>> queue_;
  bool awake_ = false;  // a wake is on its way
};

}  // namespace vellix
