/*
 * Carries the calls to a player page and the events that come back from it. PageChannel queues
 * calls until the page says page-ready, then delivers them in order, and records each delivered
 * call in PageCalls so that a page whose start failed can be reloaded and sent the same calls
 * again, once for each movie. A movie asked for is held until FlushMovie, so variables set in the
 * meantime travel with its load. FSCommandQueue hands fscommands to the handler one at a time: a
 * command that arrives while another is being handled waits, and the rest are handed on later
 * through the `later` callback.
 */
#include "linux/engine/PageChannel.h"

#include "linux/Json.h"

namespace vellix::engine {

namespace {

// As player.js spells them, in the order of the enums.
const char* const kVerbs[] = {"configure", "load", "set", "blank"};
const char* const kEvents[] = {"page-ready",   "configured",   "load-asked",  "player-made",
                               "bridge-ready", "movie-ready",  "movie-loaded", "first-frame",
                               "error",        "start-failed", "refused"};
// Keeps kEvents the same length as PageEvent before kUnknown, so indexing by the enum stays in
// range.
static_assert(sizeof kEvents / sizeof kEvents[0] == static_cast<int>(PageEvent::kUnknown));

}  // namespace

const char kFSCommandChannel[] = "fscommand";
const char kEngineChannel[] = "engine";
const char kFirstFSCommandEvent[] = "first-fscommand";

// Indexes kVerbs directly, so `verb` must be one of the enum's values.
const char* VerbName(Verb verb) { return kVerbs[static_cast<int>(verb)]; }

const char* EventName(PageEvent event) {
  return event == PageEvent::kUnknown ? "" : kEvents[static_cast<int>(event)];
}

// Any name not in kEvents, the empty name among them, gives kUnknown.
PageEvent ParseEvent(const std::string& name) {
  for (int i = 0; i < static_cast<int>(PageEvent::kUnknown); ++i)
    if (name == kEvents[i]) return static_cast<PageEvent>(i);
  return PageEvent::kUnknown;
}

void PageCalls::Record(Verb verb, const std::string& json) {
  switch (verb) {
    case Verb::kConfigure:
      // The page drops its player with a new configuration.
      configure_ = Call(verb, json);
      movie_.reset();
      variables_.clear();
      break;
    case Verb::kLoad:
    case Verb::kBlank:
      movie_ = Call(verb, json);
      variables_.clear();
      // The same movie asked for again (the new page's own load among them)
      // has had its try.
      if (json != restarted_) restarted_.clear();
      break;
    case Verb::kSet:
      variables_.emplace_back(verb, json);
      break;
  }
}

// Configuration first, then the movie, then the variables set since it, as the page must receive
// them.
std::vector<PageCalls::Call> PageCalls::Replay() const {
  std::vector<Call> calls;
  if (configure_) calls.push_back(*configure_);
  if (movie_) calls.push_back(*movie_);
  calls.insert(calls.end(), variables_.begin(), variables_.end());
  return calls;
}

bool PageCalls::TakeRestart() {
  // Only a load restarts, and only once for the same JSON: after a restart, restarted_ holds it
  // and the next call refuses.
  if (!movie_ || movie_->first != Verb::kLoad || movie_->second == restarted_) return false;
  restarted_ = movie_->second;
  return true;
}

PageChannel::PageChannel(PagePort& port, std::string view) : port_(port), view_(std::move(view)) {}

void PageChannel::Configure(const std::string& json) {
  // Before the page is ready, the configuration goes to the front of the queue so that it precedes
  // any load queued earlier.
  if (ready_)
    Deliver(Verb::kConfigure, json);
  else
    waiting_.insert(waiting_.begin(), PageCalls::Call(Verb::kConfigure, json));
}

// Replaces any earlier asked movie; nothing is sent until FlushMovie.
void PageChannel::AskMovie(const Text& movie) { asked_ = AskedMovie{movie, {}}; }

void PageChannel::FlushMovie() {
  if (!asked_) return;
  const AskedMovie asked = std::move(*asked_);
  asked_.reset();
  const MovieLoad load = port_.PlanLoad(asked.movie, asked.variables);
  if (load.way == MovieLoad::Way::kBlank) {
    Send(Verb::kBlank, "null");
    return;
  }
  Json movie = Json::Object();
  movie.Set("way", Json::String(load.way == MovieLoad::Way::kBridge ? "bridge" : "direct"))
      .Set("url", Json::String(load.url))
      .Set("background", Json::String(load.background))
      .Set("flashVars", Json::Pairs(load.flashVars))
      .Set("later", Json::Pairs(load.later));
  Send(Verb::kLoad, movie.Text());
}

void PageChannel::SetVariable(const Text& name, const Text& value) {
  // A variable set right after the movie was asked for rides along with its
  // load, so that the new movie sees it.
  if (asked_) {
    asked_->variables.emplace_back(name, value);
    return;
  }
  // Sent as a two-string array: the bridge's name for the variable, then its value in UTF-8.
  Send(Verb::kSet, Json::Strings({BridgeVariableName(name), ToUtf8(value)}).Text());
}

void PageChannel::Blank() { Send(Verb::kBlank, "null"); }

void PageChannel::Drop() {
  // Delivered calls and readiness stay, so a restart can still replay them.
  waiting_.clear();
  asked_.reset();
}

void PageChannel::Send(Verb verb, const std::string& json) {
  if (!ready_)
    waiting_.emplace_back(verb, json);
  else
    Deliver(verb, json);
}

void PageChannel::Deliver(Verb verb, const std::string& json) {
  calls_.Record(verb, json);
  port_.CallPage(verb, json);
}

bool PageChannel::IsMine(const PageMessage& message) const {
  // A message without a view is taken as this page's only while it has not yet said page-ready.
  return message.view.empty() ? !ready_ : message.view == view_;
}

PageChannel::Heard PageChannel::OnEngineMessage(const PageMessage& message) {
  const PageEvent event = ParseEvent(message.first);
  // It may come before the page knows its view.
  if (event == PageEvent::kRefused) return Heard::kRefused;
  if (!IsMine(message)) return Heard::kNotMine;
  switch (event) {
    case PageEvent::kPageReady:
      // Only the first page-ready flushes; the queue is swapped out so waiting_ is already empty
      // while the calls are delivered.
      if (!ready_) {
        ready_ = true;
        std::vector<PageCalls::Call> waiting;
        waiting.swap(waiting_);
        for (const auto& [verb, json] : waiting) Deliver(verb, json);
      }
      return Heard::kEvent;
    case PageEvent::kError:
      return Heard::kError;
    case PageEvent::kStartFailed:
      return StartAgain(PageFailure::kStartFailed) ? Heard::kRestarting : Heard::kGaveUp;
    default:
      return Heard::kEvent;
  }
}

bool PageChannel::StartAgain(PageFailure failure) {
  // A page whose web process ended is never restarted here.
  if (failure == PageFailure::kProcessEnded || !calls_.TakeRestart()) return false;
  ready_ = false;
  // The recorded calls go first, then any still waiting, and all of them wait for the reloaded
  // page's page-ready, since ready_ is now false.
  std::vector<PageCalls::Call> calls = calls_.Replay();
  calls.insert(calls.end(), waiting_.begin(), waiting_.end());
  waiting_ = std::move(calls);
  port_.ReloadPage();
  return true;
}

FSCommandQueue::FSCommandQueue(std::function<void(const Text&, const Text&)> raise, std::function<void()> later)
    : raise_(std::move(raise)), later_(std::move(later)) {}

void FSCommandQueue::Arrived(Text command, Text args) {
  waiting_.emplace_back(std::move(command), std::move(args));
  // Delivered at once only when no command is being handled and no later delivery is pending;
  // otherwise it waits its turn.
  if (!delivering_ && !asked_) Deliver();
}

void FSCommandQueue::Next() {
  // Clears the pending mark before delivering, so Deliver may ask for a later delivery again.
  asked_ = false;
  Deliver();
}

void FSCommandQueue::Clear() {
  waiting_.clear();
  // delivering_ is left alone, so a Clear made from inside the handler does not end the current
  // delivery.
  asked_ = false;
}

void FSCommandQueue::Deliver() {
  if (waiting_.empty()) return;
  const auto [command, args] = waiting_.front();
  waiting_.pop_front();
  delivering_ = true;
  struct Done {
    bool& delivering;
    ~Done() { delivering = false; }
  } done{delivering_};
  raise_(command, args);
  // The next one after what the handler posted (a popup's close among it).
  if (!waiting_.empty() && !asked_) {
    asked_ = true;
    later_();
  }
}

}  // namespace vellix::engine
