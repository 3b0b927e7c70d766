#pragma once
// The viewer's side of the conversation with its page (player.js): the
// page's verbs and events by name, the calls that wait for the page to be
// ready, the log of what made the page what it shows, and when a page starts
// again. No GTK, no GLib: the web view is behind PagePort.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linux/MovieRequests.h"
#include "text/Text.h"

namespace vellix::engine {

// What the viewer asks of the page: window.vellix.<verb>(argument).
enum class Verb { kConfigure, kLoad, kSet, kBlank };
const char* VerbName(Verb verb);

// The script message handlers the page posts to.
extern const char kFSCommandChannel[];  // [command, args, view]
extern const char kEngineChannel[];     // [event, detail, view]

// What the page reports on its engine channel.
enum class PageEvent {
  kPageReady,    // the script ran; vellix.* may be called
  kConfigured,
  kLoadAsked,    // detail: "bridge" or "direct"
  kPlayerMade,
  kBridgeReady,
  kMovieReady,
  kMovieLoaded,
  kFirstFrame,
  kError,        // detail: what failed, to be told on standard error
  kStartFailed,  // Ruffle stopped before its movie came; detail: why
  kRefused,      // detail: "<directive> <address>" the page's policy stopped
  kUnknown,
};
const char* EventName(PageEvent event);
PageEvent ParseEvent(const std::string& name);
// Not the page's: the first FSCommand a view heard, for the timings.
extern const char kFirstFSCommandEvent[];

// A message of the page, on either channel, as its relay posted it.
struct PageMessage {
  std::string first;   // the event, or the FSCommand's command
  std::string second;  // the detail, or the FSCommand's arguments
  std::string view;    // the view the page was configured for; empty before
};

// The calls that made a page what it shows now, in the order the page got
// them: the last configuration, the last movie asked for (load or blank)
// and the variables set since. When the page's player cannot start its
// movie, a new page given these calls shows the same movie with the same
// variables. A movie gets one such new start.
class PageCalls {
 public:
  using Call = std::pair<Verb, std::string>;  // verb, JSON argument

  void Record(Verb verb, const std::string& json);
  std::vector<Call> Replay() const;
  // Whether the movie asked for last may start again on a new page: once,
  // until another movie is asked for.
  bool TakeRestart();

 private:
  std::optional<Call> configure_;
  std::optional<Call> movie_;
  std::vector<Call> variables_;
  std::string restarted_;  // the load that has had its new start
};

// What the channel needs of the web view.
class PagePort {
 public:
  virtual ~PagePort() = default;
  // Runs vellix.<verb>(JSON.parse(json)) in the page; the text travels as
  // an argument, never as code.
  virtual void CallPage(Verb verb, const std::string& json) = 0;
  // Loads the page anew (its web process may be a new one).
  virtual void ReloadPage() = 0;
  // How `movie` is handed to the page with the variables set since.
  virtual MovieLoad PlanLoad(const Text& movie, const std::vector<std::pair<Text, Text>>& variables) = 0;
};

// Why a page would start again.
enum class PageFailure {
  kStartFailed,     // Ruffle stopped on an error of its own before its movie came
  kProcessCrashed,  // the web process crashed
  kProcessEnded,    // the web process was ended (out of memory, or on purpose)
};

// One view's channel to its page. Calls made before the page is ready wait,
// in order, in one queue; a movie asked for waits at the queue's end until
// FlushMovie, gathering the variables set meanwhile, so that they ride along
// with its load.
class PageChannel {
 public:
  // `view` names the view in the page's messages.
  PageChannel(PagePort& port, std::string view);

  // A page of a closed popup, ready and configured before: it takes calls
  // now.
  void AdoptReadyPage() { ready_ = true; }
  // The configuration goes before everything that waits.
  void Configure(const std::string& json);
  void AskMovie(const Text& movie);
  // Plans the movie asked for and sends (or queues) its load.
  void FlushMovie();
  void SetVariable(const Text& name, const Text& value);
  void Blank();
  // Forgets every call that waits (the view goes).
  void Drop();
  bool Ready() const { return ready_; }

  // Whether a message is this view's: one that names a view names this one;
  // one that names none comes from a page not configured yet, which counts
  // only until the page is ready.
  bool IsMine(const PageMessage& message) const;

  // What an engine message asks of the shell.
  enum class Heard {
    kNotMine,     // someone else's (an earlier movie's, a forged one)
    kRefused,     // told whichever view's it was
    kEvent,       // passed on as it is
    kError,       // told on standard error
    kRestarting,  // a start failure; the page starts again
    kGaveUp,      // a start failure of a movie that had its new start
  };
  Heard OnEngineMessage(const PageMessage& message);

  // The one rule for a new page: a start failure or a crashed web process
  // gives the movie asked for last a new page with the calls that made the
  // old one, once per movie; anything else, or a second failure, gives up.
  // True when the page starts again.
  bool StartAgain(PageFailure failure);

 private:
  void Send(Verb verb, const std::string& json);
  void Deliver(Verb verb, const std::string& json);

  PagePort& port_;
  std::string view_;
  bool ready_ = false;
  // The calls that wait for the page, oldest first.
  std::vector<PageCalls::Call> waiting_;
  struct AskedMovie {
    Text movie;
    std::vector<std::pair<Text, Text>> variables;
  };
  std::optional<AskedMovie> asked_;
  PageCalls calls_;
};

// The FSCommands a page posted, handed to the book one at a time, in order.
// Ruffle posts them and its movie plays on, where the Flash control held
// its movie inside the call until the host's handler returned: a command
// that arrives while a handler runs (a modal dialog's loop) waits, and is
// handed over once the one before has returned and what it posted has run.
class FSCommandQueue {
 public:
  // `raise` hands a command to the book; `later` asks for Next once the
  // main loop has run what is posted now.
  FSCommandQueue(std::function<void(const Text& command, const Text& args)> raise, std::function<void()> later);

  void Arrived(Text command, Text args);
  // Hands over the oldest command waiting; called when `later` comes due.
  void Next();
  // Forgets the commands waiting and the call asked for (the view goes).
  void Clear();

 private:
  void Deliver();

  std::function<void(const Text&, const Text&)> raise_;
  std::function<void()> later_;
  std::deque<std::pair<Text, Text>> waiting_;
  bool delivering_ = false;
  bool asked_ = false;  // `later` was asked for and has not come
};

}  // namespace vellix::engine
