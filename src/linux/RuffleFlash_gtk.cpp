#include "linux/RuffleFlash_gtk.h"

#include "linux/Json.h"
#include "linux/LockedPage_gtk.h"
#include "linux/Timings.h"
#include "os/Exception.h"
#include "os/FileSystemPath.h"

namespace vellix::gtk {

namespace {

// "ShowAll" as Ruffle spells its options: "showAll".
std::string Option(const Text& flashValue) {
  std::string s = ToUtf8(flashValue);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] + 32);
  return s;
}

std::string StringOf(JSCValue* array, guint index) {
  JSCValue* item = jsc_value_object_get_property_at_index(array, index);
  std::string out;
  if (item && !jsc_value_is_undefined(item)) {
    char* text = jsc_value_to_string(item);
    if (text) out = text;
    g_free(text);
  }
  if (item) g_object_unref(item);
  return out;
}

}  // namespace

RuffleEngine::RuffleEngine(Application& app, EngineFiles files, std::string bookFolder,
                           std::function<std::vector<engine::ServedRoots::Memo>()> memoFolders)
    : app_(app),
      files_(std::move(files)),
      bookFolder_(std::move(bookFolder)),
      memoFolders_(std::move(memoFolders)),
      scheme_(files_.folder, [this] { return Roots(); }) {}

std::string RuffleEngine::Page() const { return files_.Page(); }

WebKitWebContext* RuffleEngine::Context() {
  if (context_) return context_.get();
  // The viewer's own context, its website data (a movie's shared objects
  // among it) in memory only: nothing a book stores outlives the run.
  context_ = GObjectPtr<WebKitWebContext>::Adopt(webkit_web_context_new_ephemeral());
  // Ruffle asks for the page's language and creates no player without one
  // (under LANG=C there is none).
  const char* languages[] = {"ko-KR", "en-US", nullptr};
  webkit_web_context_set_preferred_languages(context_.get(), languages);
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  scheme_.Register(context_.get());
  return context_.get();
}

// The members go in reverse order of creation: the end's source, the kept
// page, the context, the scheme.
RuffleEngine::~RuffleEngine() = default;

void RuffleEngine::Park(SparePage page) {
  // A lost engine keeps nothing: the page is released as it goes.
  if (!lost_) spares_.Park(std::move(page), generation_);
}

void RuffleEngine::DropSpare() { spares_.Drop(); }

bool RuffleEngine::Take(SparePage& page) { return !lost_ && spares_.Take(generation_, page); }

engine::ServedRoots RuffleEngine::Roots() const {
  engine::ServedRoots roots{files_.folder, bookFolder_, files_.fontFile, {}};
  if (memoFolders_) roots.memos = memoFolders_();
  return roots;
}

void RuffleEngine::EngineLost(const std::string& reason) {
  if (lost_) return;
  lost_ = true;
  if (OnEngineLost) OnEngineLost(reason);
}

void RuffleEngine::WebProcessEnded(WebKitWebProcessTerminationReason reason) {
  // Every view of the process reports its end, one after another.
  if (afterEnd_ || lost_) return;
  ++generation_;
  endReason_ = reason;
  // What follows destroys views: not while WebKit is still telling them.
  afterEnd_.Set(g_idle_add_full(G_PRIORITY_DEFAULT, &RuffleEngine::AfterEnd, this, nullptr));
}

gboolean RuffleEngine::AfterEnd(gpointer self) noexcept {
  auto* engine = static_cast<RuffleEngine*>(self);
  engine->afterEnd_.Fired();
  RunGuarded(engine->app_, [engine] { engine->OnWebProcessGone(); });
  return G_SOURCE_REMOVE;
}

void RuffleEngine::OnWebProcessGone() {
  const char* why = endReason_ == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : endReason_ == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                              : "was ended";
  // The kept popup page went with the process, and so did the popups'
  // movies: their windows close, and only the book's page starts again, so
  // that one new page at a time asks the new web process for its memory.
  DropSpare();
  if (ClosePopups) RunGuarded(app_, [this] { ClosePopups(); });
  // The web engine crashes now and then on its own (seen: a fault inside
  // JavaScriptCore, about one start in a few hundred here): the book's movie
  // plays again on a new page, once; a second end stops the book.
  const engine::PageFailure failure = endReason_ == WEBKIT_WEB_PROCESS_CRASHED ? engine::PageFailure::kProcessCrashed
                                                                                : engine::PageFailure::kProcessEnded;
  if (book_ && book_->StartAgain(failure)) {
    g_printerr("vellix-viewer: the movie player %s; starting it again on a new page\n", why);
    return;
  }
  EngineLost(why);
}

namespace {

int NextViewNumber() {
  static int made = 0;
  return made++;
}

// A message as the relay posted it: [first, second, view], all texts.
engine::PageMessage MessageOf(JSCValue* array) {
  return engine::PageMessage{StringOf(array, 0), StringOf(array, 1), StringOf(array, 2)};
}

}  // namespace

RuffleFlash::RuffleFlash(RuffleEngine& engine, const FlashSettings& settings, RuffleFlash* related)
    : engine_(engine),
      settings_(settings),
      number_(NextViewNumber()),
      related_(related),
      holder_(GObjectPtr<GtkWidget>::Adopt(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0))))),
      channel_(*this, std::to_string(number_)),
      commands_(
          [this](const Text& command, const Text& args) { Guarded([&] { RaiseFSCommand(command, args); }); },
          [this] { deliver_.Set(g_idle_add_full(G_PRIORITY_DEFAULT, &RuffleFlash::DeliverLater, this, nullptr)); }) {
  if (related_)
    Start();
  else
    engine_.book_ = this;
}

void RuffleFlash::Guarded(const std::function<void()>& body) noexcept { RunGuarded(engine_.App(), body); }

void RuffleFlash::StartWhenShown(GtkWidget* window) {
  // After the window's first paint: idle work runs after drawing.
  mapped_ = SignalHandler(window, g_signal_connect(window, "map-event", G_CALLBACK(&RuffleFlash::OnMapped), this));
  startLater_.Set(g_timeout_add(500, &RuffleFlash::StartLater, this));
}

gboolean RuffleFlash::OnMapped(GtkWidget*, GdkEvent*, gpointer self) noexcept {
  auto* flash = static_cast<RuffleFlash*>(self);
  if (flash->startLater_ && !flash->view_) flash->startLater_.Set(g_idle_add(&RuffleFlash::StartLater, flash));
  return FALSE;
}

gboolean RuffleFlash::StartLater(gpointer self) noexcept {
  auto* flash = static_cast<RuffleFlash*>(self);
  flash->startLater_.Fired();
  flash->Guarded([flash] { flash->Start(); });
  return G_SOURCE_REMOVE;
}

void RuffleFlash::Start() {
  if (view_ || destroyed_) return;
  // Started: the window's watch has done its part.
  mapped_.Disconnect();
  startLater_.Remove();
  RuffleFlash* related = related_;
  RuffleEngine& engine = engine_;
  SparePage spare;
  generation_ = engine.Generation();
  if (related && engine.Take(spare)) {
    // The page of a closed popup, its engine loaded and ready.
    content_ = std::move(spare.content);
    view_ = std::move(spare.view);
    generation_ = spare.generation;
    channel_.AdoptReadyPage();
    Connect();
    Configure();
    Show();
    return;
  }
  const std::string pageUrl = engine::LocalUrl(engine.Page());
  content_ = GObjectPtr<WebKitUserContentManager>::Adopt(NewPageContent(pageUrl));
  GObjectPtr<WebKitSettings> web = GObjectPtr<WebKitSettings>::Adopt(NewPageSettings());
  // Popups share the book's web process.
  gpointer view = related && related->view_
                      ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related->view_.get(),
                                     "user-content-manager", content_.get(), "settings", web.get(), nullptr)
                      : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.Context(), "user-content-manager",
                                     content_.get(), "settings", web.get(), nullptr);
  view_ = GObjectPtr<WebKitWebView>::Adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  GdkRGBA black{0, 0, 0, 1};
  webkit_web_view_set_background_color(view_.get(), &black);
  // For the view's whole life, a kept popup page's time included.
  LockToPage(view_.get(), engine.Page());
  Connect();
  // The page is configured before it is given what was asked of it so far.
  Configure();
  webkit_web_view_load_uri(view_.get(), pageUrl.c_str());
  Show();
}

void RuffleFlash::Show() {
  GtkWidget* view = GTK_WIDGET(view_.get());
  gtk_box_pack_start(GTK_BOX(holder_.get()), view, TRUE, TRUE, 0);
  gtk_widget_show(view);
  if (focusWhenStarted_) gtk_widget_grab_focus(view);
  focusWhenStarted_ = false;
}

void RuffleFlash::Connect() {
  WebKitUserContentManager* content = content_.get();
  fscommandMessage_ = SignalHandler(
      content, g_signal_connect(content, "script-message-received::fscommand",
                                G_CALLBACK(&RuffleFlash::OnScriptMessage), this));
  engineMessage_ = SignalHandler(
      content, g_signal_connect(content, "script-message-received::engine",
                                G_CALLBACK(&RuffleFlash::OnEngineMessage), this));
  terminated_ = SignalHandler(view_.get(), g_signal_connect(view_.get(), "web-process-terminated",
                                                            G_CALLBACK(&RuffleFlash::OnTerminated), this));
}

RuffleFlash::~RuffleFlash() {
  if (engine_.book_ == this) engine_.book_ = nullptr;
  Destroy();
}

void RuffleFlash::Configure() {
  using engine::Json;
  const EngineFiles& files = engine_.Files();
  Json options = Json::Object();
  options.Set("allowScriptAccess", Json::Bool(true))
      .Set("autoplay", Json::String(settings_.playing ? "on" : "off"))
      .Set("unmuteOverlay", Json::String("hidden"))
      .Set("splashScreen", Json::Bool(false))
      .Set("letterbox", Json::String("off"))
      .Set("scale", Json::String(Option(settings_.scale)))
      .Set("quality", Json::String(Option(settings_.quality)))
      .Set("wmode", Json::String(Option(settings_.wmode)))
      .Set("contextMenu", Json::String("off"))
      .Set("menu", Json::Bool(false))
      .Set("warnOnUnsupportedContent", Json::Bool(false))
      .Set("openUrlMode", Json::String("deny"))
      .Set("upgradeToHttps", Json::Bool(false))
      .Set("allowFullscreen", Json::Bool(settings_.allowFullScreen == u"true"))
      .Set("allowNetworking", Json::String(ToUtf8(settings_.allowNetworking)))
      .Set("showSwfDownload", Json::Bool(false))
      .Set("logLevel", Json::String("error"))
      .Set("preferredRenderer", Json::String("canvas"))
      .Set("base", Json::String(engine::LocalUrl(engine_.BookFolder())));
  if (!files.fontFile.empty()) {
    const Json family = Json::Strings({files.fontFamily});
    options.Set("fontSources", Json::Strings({engine::LocalUrl(files.fontFile)}))
        .Set("defaultFonts", Json::Object().Set("sans", family).Set("serif", family).Set("typewriter", family));
  }
  Json config = Json::Object();
  config.Set("publicPath", Json::String(engine::LocalUrl(files.folder + "/ruffle/")))
      .Set("bridge", Json::String(engine::LocalUrl(files.folder + "/bridge.swf")))
      .Set("view", Json::String(std::to_string(number_)))
      .Set("reportFirstFrame", Json::Bool(TimingsEnabled()))
      .Set("options", options);
  channel_.Configure(config.Text());
}

void RuffleFlash::CallPage(engine::Verb verb, const std::string& json) {
  if (destroyed_ || !view_) return;
  // Finishes on the main loop; an error is only told.
  // The texts travel as one JSON argument, never as code.
  const std::string body = std::string("vellix.") + engine::VerbName(verb) + "(JSON.parse(json));";
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "json", g_variant_new_string(json.c_str()));
  webkit_web_view_call_async_javascript_function(
      view_.get(), body.c_str(), -1, g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) noexcept {
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (error) {
          g_printerr("vellix-viewer: the page refused a call: %s\n", error->message);
          g_error_free(error);
        }
      },
      nullptr);
}

void RuffleFlash::ReloadPage() {
  if (view_ && !destroyed_) webkit_web_view_reload(view_.get());
}

engine::MovieLoad RuffleFlash::PlanLoad(const Text& movie, const std::vector<std::pair<Text, Text>>& variables) {
  const std::string path = FileSystemPath(movie);
  // Only a file the page could be served, and only its start.
  const engine::MovieKind kind = engine::CheckMovie(engine::OpenServed(path, engine_.Roots()));
  return engine::PlanMovieLoad(movie, path, kind, variables);
}

bool RuffleFlash::StartAgain(engine::PageFailure failure) {
  return view_ && !destroyed_ && channel_.StartAgain(failure);
}

void RuffleFlash::SetMovie(const Text& movie) {
  if (destroyed_) return;
  channel_.AskMovie(movie);
  ScheduleFlush();
}

void RuffleFlash::SetVariable(const Text& name, const Text& value) {
  if (destroyed_) return;
  channel_.SetVariable(name, value);
}

void RuffleFlash::ScheduleFlush() {
  if (!flush_) flush_.Set(g_idle_add_full(G_PRIORITY_DEFAULT, &RuffleFlash::FlushLater, this, nullptr));
}

gboolean RuffleFlash::FlushLater(gpointer self) noexcept {
  auto* flash = static_cast<RuffleFlash*>(self);
  flash->flush_.Fired();
  flash->Guarded([flash] {
    if (!flash->destroyed_) flash->channel_.FlushMovie();
  });
  return G_SOURCE_REMOVE;
}

void RuffleFlash::SetFocus() {
  if (view_)
    gtk_widget_grab_focus(GTK_WIDGET(view_.get()));
  else
    focusWhenStarted_ = !destroyed_;
}

void RuffleFlash::Destroy() {
  if (!destroyed_) TearDown();
}

void RuffleFlash::TearDown() {
  // Nothing more reaches the book.
  deliver_.Remove();
  commands_.Clear();
  flush_.Remove();
  channel_.Drop();
  // The page's signals: its messages are no longer this view's.
  terminated_.Disconnect();
  engineMessage_.Disconnect();
  fscommandMessage_.Disconnect();
  if (view_ && related_ && channel_.Ready() && !engine_.Lost() && generation_ == engine_.Generation()) {
    // The movie stops; the page stays for the next popup.
    channel_.Blank();
    gtk_container_remove(GTK_CONTAINER(holder_.get()), GTK_WIDGET(view_.get()));
    engine_.Park(SparePage(std::move(view_), std::move(content_), generation_));
  } else if (view_) {
    CloseChannels(content_.get());
    // The movie stops with its view.
    gtk_widget_destroy(GTK_WIDGET(view_.get()));
    view_.reset();
    content_.reset();
  }
  startLater_.Remove();
  mapped_.Disconnect();
  destroyed_ = true;
  gtk_widget_destroy(holder_.get());
}

Bounds RuffleFlash::ControlBounds() const {
  if (destroyed_) return Bounds{};
  GtkAllocation a;
  gtk_widget_get_allocation(holder_.get(), &a);
  return Bounds{a.x, a.y, a.width, a.height};
}

void RuffleFlash::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) noexcept {
  auto* flash = static_cast<RuffleFlash*>(self);
  flash->Guarded([flash, result] { flash->HearFSCommand(webkit_javascript_result_get_js_value(result)); });
}

void RuffleFlash::HearFSCommand(JSCValue* value) {
  if (!ShowsPage() || !value || !jsc_value_is_array(value)) return;
  const engine::PageMessage message = MessageOf(value);
  if (!channel_.IsMine(message)) return;
  LogFSCommand(number_, message.first, message.second);
  if (OnEngineEvent) OnEngineEvent(engine::kFirstFSCommandEvent, std::string());
  commands_.Arrived(FromUtf8(message.first), FromUtf8(message.second));
}

gboolean RuffleFlash::DeliverLater(gpointer self) noexcept {
  auto* flash = static_cast<RuffleFlash*>(self);
  flash->deliver_.Fired();
  flash->Guarded([flash] { flash->commands_.Next(); });
  return G_SOURCE_REMOVE;
}

void RuffleFlash::OnEngineMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) noexcept {
  auto* flash = static_cast<RuffleFlash*>(self);
  flash->Guarded([flash, result] { flash->HearEngine(webkit_javascript_result_get_js_value(result)); });
}

void RuffleFlash::HearEngine(JSCValue* value) {
  if (!ShowsPage() || !value || !jsc_value_is_array(value)) return;
  const engine::PageMessage message = MessageOf(value);
  const std::string& detail = message.second;
  const engine::PageChannel::Heard heard = channel_.OnEngineMessage(message);
  switch (heard) {
    case engine::PageChannel::Heard::kNotMine:
      return;
    case engine::PageChannel::Heard::kRefused: {
      // What the page's policy stopped, "<directive> <address>", whichever
      // view's it was.
      const std::size_t space = detail.find(' ');
      TellRefused(detail.substr(0, space) + " of the page",
                  space == std::string::npos ? "" : detail.substr(space + 1));
      return;
    }
    case engine::PageChannel::Heard::kError:
      g_printerr("vellix-viewer: %s\n", detail.c_str());
      break;
    case engine::PageChannel::Heard::kRestarting:
    case engine::PageChannel::Heard::kGaveUp: {
      // Ruffle stopped on an error of its own before the movie came (seen
      // rarely: a memory access fault in its first start); the movie gets
      // one new page.
      const bool again = heard == engine::PageChannel::Heard::kRestarting;
      g_printerr("vellix-viewer: the movie player did not start (%s)%s\n", detail.c_str(),
                 again ? "; starting it again on a new page" : "");
      break;
    }
    case engine::PageChannel::Heard::kEvent:
      break;
  }
  if (OnEngineEvent) OnEngineEvent(message.first, detail);
}

bool RuffleFlash::ShowsPage() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_.get()) : nullptr;
  return uri && engine::IsPage(uri, engine_.Page());
}

void RuffleFlash::OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) noexcept {
  auto* flash = static_cast<RuffleFlash*>(self);
  flash->Guarded([flash, reason] { flash->engine_.WebProcessEnded(reason); });
}

}  // namespace vellix::gtk
