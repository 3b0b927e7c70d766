/*
 * Queues posted work and runs it in batches when the loop calls in. The loop is asked to wake only
 * when no wake is pending, which awake_ records.
 */
#include "os/WorkQueue.h"

#include <utility>

#include "os/Exception.h"

namespace vellix {

WorkQueue::WorkQueue(ExceptionDisplay& display, std::function<bool()> wake)
    : display_(display), wake_(std::move(wake)) {}

void WorkQueue::Post(std::function<void()> work) {
  queue_.push_back(std::move(work));
  if (!awake_) Wake();
}

void WorkQueue::Wake() { awake_ = wake_ && wake_(); }

void WorkQueue::RunBatch() {
  awake_ = false;
  std::vector<std::function<void()>> batch;
  // Swapping the queue out first means work posted during this batch waits for the next round.
  batch.swap(queue_);
  for (auto& work : batch) RunGuarded(display_, work);
  if (!queue_.empty() && !awake_) Wake();
}

void WorkQueue::Drain() {
  for (int round = 0; round < kMaxFinalRounds && !queue_.empty(); ++round) RunBatch();
  queue_.clear();
  awake_ = false;
}

}  // namespace vellix
