/*
 * Exercises the channel between a viewer and its web page through a fake page that logs each call
 * in short form. Also covers the queue that hands a book's FS commands to their handler one at a
 * time, and the event names shared with the page's script. Play turns text steps into calls on the
 * channel of view 0 and returns the log, so each case reads as steps in and log out. The page's
 * messages are logged before their effects, so calls the channel makes in answer appear after the
 * message that caused them. The last test reads player.js from the source tree and checks that
 * both sides name the same events, verbs and channels.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "linux/engine/PageChannel.h"

namespace vellix::engine {
namespace {

// A page that logs what the channel asks of it, in short: "configure c1",
// "load a.swf?x=1", "set _level0.x,1", "blank", "reload".
class FakePage : public PagePort {
 public:
  // Holds every call and reload in the order the channel made them; Play also writes incoming
  // messages and failures into it.
  std::vector<std::string> log;

  void CallPage(Verb verb, const std::string& json) override {
    std::string shown = json;
    if (verb == Verb::kLoad) {
      std::smatch url;
      // A load is logged by its url alone, so a test sees the movie and its query without the rest
      // of the JSON.
      ASSERT_TRUE(std::regex_search(json, url, std::regex("\"url\":\"([^\"]*)\""))) << json;
      shown = url[1];
    } else if (verb == Verb::kSet) {
      // A set call's JSON loses its brackets and quotes, leaving name,value.
      shown = std::regex_replace(json, std::regex("[\\[\\]\"]"), "");
    }
    // A blank call is logged without its JSON.
    log.push_back(verb == Verb::kBlank ? "blank" : std::string(VerbName(verb)) + " " + shown);
  }
  void ReloadPage() override { log.push_back("reload"); }
  // Builds the url from the movie and its variables, unencoded and in the given order. about:blank
  // returns a default plan, which the channel answers with a blank call, as the about:blank case
  // expects.
  MovieLoad PlanLoad(const Text& movie, const std::vector<std::pair<Text, Text>>& variables) override {
    MovieLoad load;
    if (movie == u"about:blank") return load;
    load.way = MovieLoad::Way::kBridge;
    load.url = ToUtf8(movie);
    for (std::size_t i = 0; i < variables.size(); ++i)
      load.url += (i ? "&" : "?") + ToUtf8(variables[i].first) + "=" + ToUtf8(variables[i].second);
    return load;
  }
};

// Turns the channel's verdict on a message into the suffix that Play appends to the message's log
// line; a plain event adds nothing.
std::string Said(PageChannel::Heard heard) {
  switch (heard) {
    case PageChannel::Heard::kNotMine: return " (not mine)";
    case PageChannel::Heard::kRefused: return " (refused)";
    case PageChannel::Heard::kEvent: return "";
    case PageChannel::Heard::kError: return " (error)";
    case PageChannel::Heard::kRestarting: return " (restarting)";
    case PageChannel::Heard::kGaveUp: return " (gave up)";
  }
  return " (?)";
}

// Runs the steps on the channel of view "0" and returns the page's log, the
// page's messages and the restarts decided among it:
//   "configure <json>", "movie <file>", "var <name>=<value>", "flush",
//   "blank", "drop", "adopt"   what the view asks of its channel
//   "page <event> [<view>]"    a message of the page, logged as "< event view (what it was)"
//   "crash", "ended"           the web process crashed / was ended
std::vector<std::string> Play(const std::vector<std::string>& steps) {
  FakePage page;
  PageChannel channel(page, "0");
  for (const std::string& step : steps) {
    std::istringstream words(step);
    std::string verb, arg, view;
    // A step is up to three words: verb, argument and view. Missing words stay empty.
    words >> verb >> arg >> view;
    if (verb == "configure") {
      channel.Configure(arg);
    } else if (verb == "movie") {
      channel.AskMovie(FromUtf8(arg));
    } else if (verb == "var") {
      // The name is cut at the first =, so a value may hold more of them.
      const std::size_t eq = arg.find('=');
      channel.SetVariable(FromUtf8(arg.substr(0, eq)), FromUtf8(arg.substr(eq + 1)));
    } else if (verb == "flush") {
      channel.FlushMovie();
    } else if (verb == "blank") {
      channel.Blank();
    } else if (verb == "drop") {
      channel.Drop();
    } else if (verb == "adopt") {
      channel.AdoptReadyPage();
    } else if (verb == "page") {
      // Logged before what it makes the channel do.
      const std::size_t line = page.log.size();
      page.log.push_back("< " + arg + (view.empty() ? "" : " " + view));
      page.log[line] += Said(channel.OnEngineMessage(PageMessage{arg, "why", view}));
    } else if (verb == "crash" || verb == "ended") {
      const std::size_t line = page.log.size();
      page.log.push_back(verb);
      // crash and ended map to the two process failures; the result says whether the channel
      // reloads the page.
      const bool again =
          channel.StartAgain(verb == "crash" ? PageFailure::kProcessCrashed : PageFailure::kProcessEnded);
      page.log[line] += again ? ": again" : ": given up";
    } else {
      ADD_FAILURE() << "unknown step " << step;
    }
  }
  return page.log;
}

using Log = std::vector<std::string>;

struct Case {
  const char* name;
  std::vector<std::string> steps;
  Log log;
};

TEST(PageChannel, CallsWaitForThePageAndMoviesGatherTheirVariables) {
  // Before page-ready, the configuration, movies and variables wait; on page-ready the
  // configuration goes first and the rest follow in order. Variables set between asking for a
  // movie and flushing it ride in its load query, and later ones go as set calls. A second movie
  // before the flush replaces the first along with its variables, and a drop empties what waits.
  // After adopt the page counts as ready. A later page-ready neither configures again nor counts
  // unless it names this view.
  const Case cases[] = {
      {"before the page is ready nothing is called; then the configuration first, the rest in order",
       {"movie a.swf", "var x=1", "flush", "var y=2", "configure c1", "page page-ready"},
       {"< page-ready", "configure c1", "load a.swf?x=1", "set _level0.y,2"}},
      {"a ready page is called at once",
       {"configure c1", "page page-ready", "var x=1", "blank"},
       {"< page-ready", "configure c1", "set _level0.x,1", "blank"}},
      {"variables set after the movie was asked for ride along with its load; later ones go alone",
       {"configure c1", "page page-ready", "movie a.swf", "var x=1", "var _root.y=2", "flush", "var z=3"},
       {"< page-ready", "configure c1", "load a.swf?x=1&_root.y=2", "set _level0.z,3"}},
      {"a movie asked for again before the flush replaces the first and its variables",
       {"configure c1", "page page-ready", "movie a.swf", "var x=1", "movie b.swf", "var y=2", "flush", "flush"},
       {"< page-ready", "configure c1", "load b.swf?y=2"}},
      {"about:blank is a blank page",
       {"configure c1", "page page-ready", "movie about:blank", "flush"},
       {"< page-ready", "configure c1", "blank"}},
      {"a view that goes drops what waits, its movie among it",
       {"configure c1", "movie a.swf", "var x=1", "drop", "flush", "page page-ready"},
       {"< page-ready"}},
      {"a kept popup page is ready: its new configuration goes at once",
       {"adopt", "configure c2", "movie a.swf", "flush"},
       {"configure c2", "load a.swf"}},
      {"a second page-ready (a forged one, a frame's) changes nothing",
       {"configure c1", "page page-ready", "page page-ready", "page page-ready 0"},
       {"< page-ready", "configure c1", "< page-ready (not mine)", "< page-ready 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Play(c.steps), c.log);
  }
}

TEST(PageChannel, MessagesCountOnlyForTheirView) {
  // Until the channel is configured, a message with no view counts for this view. After
  // page-ready, only messages naming view 0 count. refused is reported whatever view it names, and
  // an unknown event is still reported as an event.
  const Case cases[] = {
      {"before the page is configured, a message without a view counts",
       {"page movie-ready", "page error"},
       {"< movie-ready", "< error (error)"}},
      {"once ready, only those that name this view count",
       {"configure c1", "page page-ready", "page error", "page error 1", "page error 0", "page first-frame 1",
        "page start-failed 1", "page start-failed"},
       {"< page-ready", "configure c1", "< error (not mine)", "< error 1 (not mine)", "< error 0 (error)",
        "< first-frame 1 (not mine)", "< start-failed 1 (not mine)", "< start-failed (not mine)"}},
      {"what the page's policy refused is told whichever view's it was",
       {"configure c1", "page page-ready", "page refused", "page refused 7"},
       {"< page-ready", "configure c1", "< refused (refused)", "< refused 7 (refused)"}},
      {"an event the viewer does not know is passed on",
       {"page something-new 0"},
       {"< something-new 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Play(c.steps), c.log);
  }
}

TEST(PageChannel, AFailedStartOrACrashGivesEachMovieOneNewPage) {
  // A playing movie a.swf, with x in its query and y set after the flush; each case appends steps
  // to these and expects the log that follows.
  const std::vector<std::string> playing = {"configure c1", "page page-ready", "movie a.swf", "var x=1",
                                            "flush", "var y=2"};
  const Log played = {"< page-ready", "configure c1", "load a.swf?x=1", "set _level0.y,2"};
  // Joins a case's extra steps to the playing ones; after does the same for its extra log lines
  // and the played log.
  auto with = [](std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
  };
  auto after = [&](const Log& then) {
    Log log = played;
    log.insert(log.end(), then.begin(), then.end());
    return log;
  };
  // Each movie gets one restart, after either a start failure naming this view or a crash. The
  // reload is followed, on the new page-ready, by the configuration, the same load, the variables
  // set since and any that waited. A second failure of the same movie gives up, even when the
  // movie was asked for again after its restart, while a new movie gets a restart of its own. An
  // ended process, no movie, a blank movie or a new configuration leaves nothing to restart.
  const Case cases[] = {
      {"a start failure: a new page gets the configuration, the movie, the variables since, then what waited",
       with(playing, {"page start-failed 0", "var z=3", "page page-ready"}),
       after({"< start-failed 0 (restarting)", "reload", "< page-ready", "configure c1", "load a.swf?x=1",
              "set _level0.y,2", "set _level0.z,3"})},
      {"a crash: the same",
       with(playing, {"crash", "page page-ready"}),
       after({"crash: again", "reload", "< page-ready", "configure c1", "load a.swf?x=1", "set _level0.y,2"})},
      {"a second failure of the same movie gives up, whichever the two were",
       with(playing, {"page start-failed 0", "page page-ready", "crash", "page start-failed 0"}),
       after({"< start-failed 0 (restarting)", "reload", "< page-ready", "configure c1", "load a.swf?x=1",
              "set _level0.y,2", "crash: given up", "< start-failed 0 (gave up)"})},
      {"the next movie has a new start of its own",
       with(playing, {"crash", "page page-ready", "movie b.swf", "flush", "crash"}),
       after({"crash: again", "reload", "< page-ready", "configure c1", "load a.swf?x=1", "set _level0.y,2",
              "load b.swf", "crash: again", "reload"})},
      {"the same movie asked for again keeps its spent start",
       with(playing, {"crash", "page page-ready", "movie a.swf", "var x=1", "flush", "crash"}),
       after({"crash: again", "reload", "< page-ready", "configure c1", "load a.swf?x=1", "set _level0.y,2",
              "load a.swf?x=1", "crash: given up"})},
      {"a process ended on purpose or for its memory never starts again",
       with(playing, {"ended"}),
       after({"ended: given up"})},
      {"no movie, or a blank one, has nothing to start again",
       {"crash", "configure c1", "page page-ready", "crash", "movie about:blank", "flush", "crash"},
       {"crash: given up", "< page-ready", "configure c1", "crash: given up", "blank", "crash: given up"}},
      {"a page configured anew (a kept popup page) forgets the last movie",
       with(playing, {"configure c2", "crash"}),
       after({"configure c2", "crash: given up"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Play(c.steps), c.log);
  }
}

// The book's handler as a fake: each command given logs "<command>" and
// may, while it runs, have more commands arrive ("a+b" brings b, as a modal
// dialog's loop lets the page post), then close the view ("close...").
TEST(FSCommandQueue, OneAtATimeInOrderEachAfterWhatTheOneBeforePosted) {
  const struct {
    const char* name;
    std::vector<std::string> arrivals;  // "later" runs the call asked for
    Log log;
  } cases[] = {
      {"a command is handed over at once", {"a", "b"}, {"a", "b"}},
      {"those that arrive while one runs wait for the main loop",
       {"a+b+c", "d", "later", "later", "later"},
       {"a", "(later)", "b", "(later)", "c", "(later)", "d"}},
      {"one that arrives while the next is due waits its turn",
       {"a+b", "c", "later", "later"},
       {"a", "(later)", "b", "(later)", "c"}},
      {"a view closed by its handler hands nothing more over",
       {"close+b", "later"},
       {"close"}},
      {"nothing due: later does nothing", {"later", "a"}, {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    // The handler needs the queue it is built into, so this pointer is filled in once the queue
    // exists, before any arrival.
    FSCommandQueue* self = nullptr;
    // The handler logs each command up to its first +, then delivers each further +-separated part
    // to the queue as a new arrival while it is still running. A command starting with close
    // clears the queue. The second function stands for asking the main loop to call Next later,
    // and only logs that request.
    FSCommandQueue queue(
        [&](const Text& command, const Text& args) {
          const std::string text = ToUtf8(command);
          log.push_back(text.substr(0, text.find('+')));
          EXPECT_EQ(args, u"x");
          // Walks the + positions: each part runs from one + to the next, and npos makes the last
          // part reach the end of the text.
          for (std::size_t plus = text.find('+'); plus != std::string::npos;) {
            const std::size_t next = text.find('+', plus + 1);
            self->Arrived(FromUtf8(text.substr(plus + 1, next - plus - 1)), u"x");
            plus = next;
          }
          if (text.rfind("close", 0) == 0) self->Clear();
        },
        [&] { log.push_back("(later)"); });
    self = &queue;
    // A command that arrives with nothing running or waiting is handed over at once. Those
    // arriving while one runs wait, and one later call is asked for. Each Next runs one waiting
    // command and asks again while more wait. After Clear in the handler, no later call is asked
    // for and nothing more runs.
    for (const std::string& arrival : c.arrivals) {
      if (arrival == "later")
        queue.Next();
      else
        queue.Arrived(FromUtf8(arrival), u"x");
    }
    EXPECT_EQ(log, c.log);
  }
}

TEST(PageProtocol, EventsParseBackToThemselves) {
  std::set<std::string> names;
  // Every event numbered below kUnknown must parse back from its name, and no two events may share
  // a name.
  for (int i = 0; i < static_cast<int>(PageEvent::kUnknown); ++i) {
    const auto event = static_cast<PageEvent>(i);
    EXPECT_EQ(ParseEvent(EventName(event)), event) << EventName(event);
    EXPECT_TRUE(names.insert(EventName(event)).second) << EventName(event) << " twice";
  }
  // Parsing is exact: a different case, a trailing space, the empty text and
  // kFirstFSCommandEvent's text all give kUnknown.
  for (const char* unknown : {"", "Page-Ready", "page-ready ", "fscommand", kFirstFSCommandEvent})
    EXPECT_EQ(ParseEvent(unknown), PageEvent::kUnknown) << unknown;
}

// The page's script and the channel spell the protocol alike: every event
// the script sends is one the channel knows and the other way round, and
// every verb is a function of window.vellix.
TEST(PageProtocol, ThePageScriptSpeaksIt) {
  // VELLIX_SOURCE_DIR is joined with the literal at compile time, so the script is read from the
  // source tree.
  std::ifstream file(VELLIX_SOURCE_DIR "/src/linux/engine/player.js");
  ASSERT_TRUE(file) << "player.js not found";
  std::stringstream text;
  text << file.rdbuf();
  const std::string script = text.str();

  std::set<std::string> sent;
  // Collects each event name the script sends on the engine channel. The pattern takes only
  // lowercase letters and dashes, so a name spelled otherwise is not collected and the set
  // comparison fails.
  const std::regex send("send\\(\"engine\", \"([a-z-]+)\"");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), send); it != std::sregex_iterator(); ++it)
    sent.insert((*it)[1]);
  std::set<std::string> known;
  for (int i = 0; i < static_cast<int>(PageEvent::kUnknown); ++i)
    known.insert(EventName(static_cast<PageEvent>(i)));
  EXPECT_EQ(sent, known);

  for (Verb verb : {Verb::kConfigure, Verb::kLoad, Verb::kSet, Verb::kBlank})
    EXPECT_NE(script.find(std::string("\n    ") + VerbName(verb) + "("), std::string::npos) << VerbName(verb);
  for (const char* channel : {kFSCommandChannel, kEngineChannel})
    EXPECT_NE(script.find(std::string("send(\"") + channel + "\""), std::string::npos) << channel;
}

}  // namespace
}  // namespace vellix::engine
