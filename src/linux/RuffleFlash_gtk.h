#pragma once
// The Linux shell's Flash control: Ruffle, an open-source Flash player, in a
// WebKitGTK web view, behind TShockwaveFlash. One RuffleEngine serves every
// view of the program: the URI scheme through which the page loads the
// viewer's own files, the book's files and the memos, and nothing else; one
// web process for all views.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "flash/ShockwaveFlash.h"
#include "linux/Application_gtk.h"
#include "linux/EngineFiles_posix.h"
#include "linux/GObjectPtr.h"
#include "linux/MovieRequests.h"
#include "linux/Scheme_gtk.h"
#include "linux/ServedFiles.h"
#include "linux/SparePage_gtk.h"
#include "linux/engine/PageChannel.h"

namespace vellix::gtk {

class RuffleFlash;

class RuffleEngine {
 public:
  // `memoFolders` lists the memo folders the movies may read now (each
  // removable medium's root and its TxtData); asked on every request.
  RuffleEngine(Application& app, EngineFiles files, std::string bookFolder,
               std::function<std::vector<engine::ServedRoots::Memo>()> memoFolders);
  ~RuffleEngine();
  RuffleEngine(const RuffleEngine&) = delete;
  RuffleEngine& operator=(const RuffleEngine&) = delete;

  Application& App() { return app_; }
  const EngineFiles& Files() const { return files_; }
  const std::string& BookFolder() const { return bookFolder_; }
  // The web context, the viewer's own with its website data in memory
  // only, made on first use: WebKit's start takes a tenth of a second or
  // more, better spent after the book window is on the screen. Released
  // with the engine.
  WebKitWebContext* Context();

  // Where the page may read files from now.
  engine::ServedRoots Roots() const;
  // The path of the page every view shows, the only document a view loads.
  std::string Page() const;

  // Closes every popup window of the book: called when the web process
  // that played them has ended, before the book's page starts again.
  std::function<void()> ClosePopups;
  // Called once when the web process is gone for good (all views stop with
  // it).
  std::function<void(const std::string& reason)> OnEngineLost;
  void EngineLost(const std::string& reason);
  bool Lost() const { return lost_; }
  // Counts the web processes the views have had: a page of one that has
  // ended is not kept for the next popup.
  unsigned Generation() const { return generation_; }

  // A popup's page kept for the next popup (SparePages): one, of the web
  // process that plays now. Take hands it over (false when there is none).
  void Park(SparePage page);
  bool Take(SparePage& page);
  // Lets the kept page go (its web process ended).
  void DropSpare();

 private:
  friend class RuffleFlash;
  // Each view reports the end of the web process they all share; the first
  // report closes the popups and starts the book's page again (once for
  // each movie), after the reports are done.
  void WebProcessEnded(WebKitWebProcessTerminationReason reason);
  static gboolean AfterEnd(gpointer self) noexcept;
  // Closes the popups, then starts the book's page again or gives up.
  void OnWebProcessGone();

  Application& app_;
  EngineFiles files_;
  std::string bookFolder_;
  std::function<std::vector<engine::ServedRoots::Memo>()> memoFolders_;
  // In the order of creation; released in reverse: the scheme outlives
  // the context that serves it.
  LocalScheme scheme_;
  GObjectPtr<WebKitWebContext> context_;
  SparePages spares_;
  bool lost_ = false;
  RuffleFlash* book_ = nullptr;  // the book window's view
  unsigned generation_ = 0;
  SourceId afterEnd_;
  WebKitWebProcessTerminationReason endReason_ = WEBKIT_WEB_PROCESS_CRASHED;
};

class RuffleFlash : public TShockwaveFlash, private engine::PagePort {
 public:
  // A view of its own, sharing the web process of `related` when given. A
  // popup's view is made at once; the book's once Start is called (commands
  // given before wait for its page).
  RuffleFlash(RuffleEngine& engine, const FlashSettings& settings, RuffleFlash* related = nullptr);
  ~RuffleFlash() override;
  RuffleFlash(const RuffleFlash&) = delete;
  RuffleFlash& operator=(const RuffleFlash&) = delete;

  // What holds the view, to be put into a window; null once destroyed.
  GtkWidget* Widget() const { return destroyed_ ? nullptr : holder_.get(); }
  // Makes the view and loads its page, once.
  void Start();
  // Starts once `window` is on the screen (or, should it never be mapped,
  // after half a second).
  void StartWhenShown(GtkWidget* window);

  void SetMovie(const Text& movie) override;
  void SetVariable(const Text& name, const Text& value) override;
  void SetFocus() override;
  void Destroy() override;
  bool Destroyed() const override { return destroyed_; }
  Bounds ControlBounds() const override;
  void SetControlBounds(const Bounds&) override {}

  // What the page reported last ("page-ready", "movie-ready", ...); for
  // tests and benchmarks.
  std::function<void(const std::string& event, const std::string& detail)> OnEngineEvent;

 private:
  friend class RuffleEngine;
  // WebKit's and GLib's callbacks: nothing escapes them (RunGuarded).
  static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) noexcept;
  static void OnEngineMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) noexcept;
  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) noexcept;
  static gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer self) noexcept;
  static gboolean StartLater(gpointer self) noexcept;
  static gboolean FlushLater(gpointer self) noexcept;
  static gboolean DeliverLater(gpointer self) noexcept;
  void Guarded(const std::function<void()>& body) noexcept;

  void HearFSCommand(JSCValue* value);
  void HearEngine(JSCValue* value);
  void Connect();
  // Undoes what was made, in reverse order: the sources and commands, the
  // page's signals, the view (kept for the next popup or destroyed), the
  // start's watch, the holder.
  void TearDown();
  // Puts the view into its holder.
  void Show();
  // Whether the view shows the viewer's page: its messages count, no other
  // document's.
  bool ShowsPage() const;
  void ScheduleFlush();
  void Configure();
  // The page anew after its web process ended, when the channel's rule
  // allows it (a crash, once for each movie).
  bool StartAgain(engine::PageFailure failure);

  // engine::PagePort
  void CallPage(engine::Verb verb, const std::string& json) override;
  void ReloadPage() override;
  engine::MovieLoad PlanLoad(const Text& movie, const std::vector<std::pair<Text, Text>>& variables) override;

  RuffleEngine& engine_;
  FlashSettings settings_;
  // In the order the views were made: the page's messages carry it, so that
  // those of a page's earlier movie are not taken for this view's.
  int number_;
  RuffleFlash* related_;
  GObjectPtr<GtkWidget> holder_;
  bool destroyed_ = false;
  bool focusWhenStarted_ = false;
  // Until Start: the window StartWhenShown watches, and the start's source.
  SignalHandler mapped_;
  SourceId startLater_;
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<WebKitWebView> view_;
  unsigned generation_ = 0;  // the engine's web process the page is in
  // The page's signals, as long as this view has the page.
  SignalHandler fscommandMessage_;
  SignalHandler engineMessage_;
  SignalHandler terminated_;
  // Everything said to the page and heard from it.
  engine::PageChannel channel_;
  SourceId flush_;
  // The page's FSCommands, one at a time; deliver_ is its call for later.
  engine::FSCommandQueue commands_;
  SourceId deliver_;
};

}  // namespace vellix::gtk
