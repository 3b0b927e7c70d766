#include "linux/RuffleFlash_gtk.h"

#include "linux/Json.h"
#include "linux/Timings.h"

#include <errno.h>
#include <fontconfig/fontconfig.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>

#include "os/Exception.h"
#include "os/FileSystemPath.h"

namespace vellix::gtk {

namespace {

// The files of the viewer's page; the player also needs one of Ruffle's two
// core pairs, which ruffle.js picks by the features of the web engine.
const char* const kEngineFiles[] = {"player.html", "player.js", "bridge.swf", "ruffle/ruffle.js"};
// The list of every file the build put beside the viewer, one name a line.
const char kManifest[] = "files.txt";

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return std::string();
  return buffer;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A Korean font for device text: Ruffle's own device font has no Hangul.
void FindKoreanFont(std::string& file, std::string& family) {
  if (!FcInit()) return;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ko"));
  if (!pattern) return;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return;
  FcChar8* path = nullptr;
  // Ruffle knows a font by the family name in its name table: the English
  // one, not the one of the reader's language that fontconfig puts first.
  std::string english, first;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    FcChar8* lang = nullptr;
    if (first.empty()) first = reinterpret_cast<const char*>(name);
    if (FcPatternGetString(match, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::string(reinterpret_cast<const char*>(lang)) == "en")
      english = reinterpret_cast<const char*>(name);
  }
  // Only a file Ruffle can read as a whole font.
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && !first.empty()) {
    const std::string candidate = reinterpret_cast<const char*>(path);
    if (candidate.size() > 4 && (candidate.compare(candidate.size() - 4, 4, ".ttf") == 0 ||
                                 candidate.compare(candidate.size() - 4, 4, ".otf") == 0)) {
      file = candidate;
      family = english.empty() ? first : english;
    }
  }
  FcPatternDestroy(match);
}

// "ShowAll" as Ruffle spells its options: "showAll".
std::string Option(const Text& flashValue) {
  std::string s = ToUtf8(flashValue);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] + 32);
  return s;
}

// A stream of an open file's first `size` bytes, read on GIO's worker
// threads, so that a large file never holds up the windows; a file that
// grows while it is read is cut where it stood.
struct BoundedStream {
  GInputStream parent;
  int fd;
  guint64 left;
};

struct BoundedStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(BoundedStream, bounded_stream, G_TYPE_INPUT_STREAM)

gssize BoundedRead(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<BoundedStream*>(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  const gsize want = static_cast<gsize>(std::min<guint64>(count, self->left));
  if (!want) return 0;
  ssize_t n;
  do n = read(self->fd, buffer, want);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    const int code = errno;
    g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
    return -1;
  }
  self->left -= static_cast<guint64>(n);
  return n;
}

gboolean BoundedClose(GInputStream* stream, GCancellable*, GError**) {
  auto* self = reinterpret_cast<BoundedStream*>(stream);
  if (self->fd >= 0) close(self->fd);
  self->fd = -1;
  return TRUE;
}

void BoundedFinalize(GObject* object) {
  BoundedClose(G_INPUT_STREAM(object), nullptr, nullptr);
  G_OBJECT_CLASS(bounded_stream_parent_class)->finalize(object);
}

void bounded_stream_class_init(BoundedStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = BoundedFinalize;
  G_INPUT_STREAM_CLASS(type)->read_fn = BoundedRead;
  G_INPUT_STREAM_CLASS(type)->close_fn = BoundedClose;
}

void bounded_stream_init(BoundedStream* self) { self->fd = -1; }

// Takes the descriptor.
GInputStream* NewBoundedStream(int fd, guint64 size) {
  auto* stream = static_cast<BoundedStream*>(g_object_new(bounded_stream_get_type(), nullptr));
  stream->fd = fd;
  stream->left = size;
  return G_INPUT_STREAM(stream);
}

// The script world in which the page's messages reach the viewer. Its
// message handlers exist in the top frame of the viewer's page alone, where
// the relay below is injected; the page's scripts (and Ruffle) live in the
// page's own world and hand their messages to the relay as DOM events, which
// a frame of another origin cannot dispatch on this document.
const char kWorld[] = "vellix";
const char* const kChannels[] = {engine::kFSCommandChannel, engine::kEngineChannel};
const char kRelay[] = R"js((() => {
  const handlers = window.webkit.messageHandlers;
  const channels = new Map([["fscommand", handlers.fscommand], ["engine", handlers.engine]]);
  document.addEventListener("vellix-message", (event) => {
    let message;
    try {
      message = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (!Array.isArray(message) || !channels.has(message[0])) return;
    if (!message.every((part) => typeof part === "string")) return;
    channels.get(message[0]).postMessage(message.slice(1));
  });
})();)js";

// Said once a run for each kind of thing refused, on standard error: a book
// that needs what is refused shows why it does not work.
void TellRefused(const std::string& kind, const std::string& what) {
  static std::set<std::string> told;
  if (!told.insert(kind).second) return;
  g_printerr("vellix-viewer: refused %s: %s\n", kind.c_str(), what.c_str());
}

// A view loads its page and nothing else, in no frame, in no new window.
gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer page) {
  const char* pagePath = static_cast<const char*>(page);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      TellRefused("a new window", uri ? uri : "");
      webkit_policy_decision_ignore(decision);
    } else if (uri && engine::IsPage(uri, pagePath)) {
      webkit_policy_decision_use(decision);
    } else {
      TellRefused("a navigation of the page", uri ? uri : "");
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // The response: the page itself, in the top frame; a frame's document
  // never.
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  if (webkit_response_policy_decision_is_main_frame_main_resource(response) && uri &&
      engine::IsPage(uri, pagePath)) {
    webkit_policy_decision_use(decision);
  } else {
    TellRefused("a document in the page", uri ? uri : "");
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* CreateNoWindow(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  TellRefused("a new window", uri ? uri : "");
  return nullptr;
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

std::vector<std::string> EngineFiles::Missing() const {
  std::vector<std::string> missing;
  for (const char* name : kEngineFiles)
    if (!IsFile(folder + "/" + name)) missing.push_back(folder + "/" + name);
  std::ifstream manifest(folder + "/" + kManifest);
  if (!manifest) {
    missing.push_back(folder + "/" + kManifest);
    return missing;
  }
  std::string name;
  while (std::getline(manifest, name)) {
    if (name.empty() || name.find("..") != std::string::npos) continue;
    const std::string path = folder + "/" + name;
    if (!IsFile(path) && std::find(missing.begin(), missing.end(), path) == missing.end()) missing.push_back(path);
  }
  return missing;
}

EngineFiles FindEngineFiles(const std::string& executable) {
  EngineFiles files;
  std::string exe = RealPath(executable);
  if (exe.empty()) exe = executable;
  const std::size_t slash = exe.rfind('/');
  const std::string bin = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  files.folder = RealPath(bin + "/../share/vellix");
  if (files.folder.empty()) files.folder = bin + "/../share/vellix";
  FindKoreanFont(files.fontFile, files.fontFamily);
  return files;
}

RuffleEngine::RuffleEngine(Application& app, EngineFiles files, std::string bookFolder,
                           std::function<std::vector<engine::ServedRoots::Memo>()> memoFolders)
    : app_(app),
      files_(std::move(files)),
      bookFolder_(std::move(bookFolder)),
      memoFolders_(std::move(memoFolders)),
      context_(nullptr),
      policy_(engine::PagePolicy(files_.folder)) {}

std::string RuffleEngine::Page() const { return files_.folder + "/player.html"; }

WebKitWebContext* RuffleEngine::Context() {
  if (context_) return context_;
  // The viewer's own context, its website data (a movie's shared objects
  // among it) in memory only: nothing a book stores outlives the run.
  context_ = webkit_web_context_new_ephemeral();
  // Ruffle asks for the page's language and creates no player without one
  // (under LANG=C there is none).
  const char* languages[] = {"ko-KR", "en-US", nullptr};
  webkit_web_context_set_preferred_languages(context_, languages);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context_, engine::kScheme, &RuffleEngine::Serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, engine::kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, engine::kScheme);
  return context_;
}

RuffleEngine::~RuffleEngine() {
  if (afterEnd_) g_source_remove(afterEnd_);
  DropSpare();
  if (context_) g_object_unref(context_);
}

namespace {

void Release(RuffleEngine::SparePage& page) {
  if (!page.view) return;
  gtk_widget_destroy(GTK_WIDGET(page.view));
  g_object_unref(page.view);
  g_object_unref(page.content);
  page = RuffleEngine::SparePage{};
}

}  // namespace

void RuffleEngine::Park(SparePage page) {
  if (!spare_.view && !lost_ && page.generation == generation_) {
    spare_ = page;
    return;
  }
  Release(page);
}

void RuffleEngine::DropSpare() { Release(spare_); }

bool RuffleEngine::Take(SparePage& page) {
  if (!spare_.view || lost_ || spare_.generation != generation_) return false;
  page = spare_;
  spare_ = SparePage{};
  return true;
}

engine::ServedRoots RuffleEngine::Roots() const {
  engine::ServedRoots roots{files_.folder, bookFolder_, files_.fontFile, {}};
  if (memoFolders_) roots.memos = memoFolders_();
  return roots;
}

void RuffleEngine::Serve(WebKitURISchemeRequest* request, gpointer self) {
  auto* engine = static_cast<RuffleEngine*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string prefix = std::string(engine::kScheme) + "://local/";
  std::string named = uri ? uri : "";
  engine::OpenedFile file = engine::OpenedFile::Refused("the page reads only the viewer's own addresses");
  if (uri && std::string(uri).compare(0, prefix.size(), prefix) == 0) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    file = engine::OpenRequest(path ? path : "", engine->Roots(), named);
  }
  if (!file.ok()) {
    if (!file.refusal().empty())
      g_printerr("vellix-viewer: %s\n", engine::RefusalLine(named, file.refusal()).c_str());
    // Files the page may not read answer as missing ones do.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string type = engine::ContentType(named);
  const gint64 size = static_cast<gint64>(file.size());
  GInputStream* stream = NewBoundedStream(file.Release(), static_cast<guint64>(size));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  // The headers replace the content type given apart, so it goes in both.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", engine->policy_.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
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
  afterEnd_ = g_idle_add_full(G_PRIORITY_DEFAULT, &RuffleEngine::AfterEnd, this, nullptr);
}

gboolean RuffleEngine::AfterEnd(gpointer self) {
  auto* engine = static_cast<RuffleEngine*>(self);
  engine->afterEnd_ = 0;
  const WebKitWebProcessTerminationReason reason = engine->endReason_;
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                          : "was ended";
  // The kept popup page went with the process, and so did the popups'
  // movies: their windows close, and only the book's page starts again, so
  // that one new page at a time asks the new web process for its memory.
  engine->DropSpare();
  if (engine->ClosePopups) RunGuarded(engine->app_, [engine] { engine->ClosePopups(); });
  // The web engine crashes now and then on its own (seen: a fault inside
  // JavaScriptCore, about one start in a few hundred here): the book's movie
  // plays again on a new page, once; a second end stops the book.
  if (reason == WEBKIT_WEB_PROCESS_CRASHED && engine->book_ && engine->book_->StartAgain()) {
    g_printerr("vellix-viewer: the movie player %s; starting it again on a new page\n", why);
    return G_SOURCE_REMOVE;
  }
  engine->EngineLost(why);
  return G_SOURCE_REMOVE;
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
      channel_(*this, std::to_string(number_)) {
  holder_ = GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)));
  if (related_)
    Start();
  else
    engine_.book_ = this;
}

void RuffleFlash::StartWhenShown(GtkWidget* window) {
  shownWindow_ = window;
  // After the window's first paint: idle work runs after drawing.
  g_signal_connect_swapped(window, "map-event", G_CALLBACK(+[](RuffleFlash* flash) -> gboolean {
                             if (!flash->startLater_ || flash->view_) return FALSE;
                             g_source_remove(flash->startLater_);
                             flash->startLater_ = g_idle_add(
                                 [](gpointer self) -> gboolean {
                                   auto* f = static_cast<RuffleFlash*>(self);
                                   f->startLater_ = 0;
                                   f->Start();
                                   return G_SOURCE_REMOVE;
                                 },
                                 flash);
                             return FALSE;
                           }),
                           this);
  startLater_ = g_timeout_add(500, [](gpointer self) -> gboolean {
    auto* f = static_cast<RuffleFlash*>(self);
    f->startLater_ = 0;
    f->Start();
    return G_SOURCE_REMOVE;
  }, this);
}

void RuffleFlash::Start() {
  if (view_ || destroyed_) return;
  RuffleFlash* related = related_;
  RuffleEngine& engine = engine_;
  RuffleEngine::SparePage spare;
  generation_ = engine.Generation();
  if (related && engine.Take(spare)) {
    // The page of a closed popup, its engine loaded and ready.
    view_ = spare.view;
    generation_ = spare.generation;
    content_ = spare.content;
    channel_.AdoptReadyPage();
    Connect();
    Configure();
    Show();
    return;
  }
  content_ = webkit_user_content_manager_new();
  for (const char* channel : kChannels)
    webkit_user_content_manager_register_script_message_handler_in_world(content_, channel, kWorld);
  const std::string pageUrl = engine::LocalUrl(engine.Page());
  const char* const onlyThePage[] = {pageUrl.c_str(), nullptr};
  WebKitUserScript* relay =
      webkit_user_script_new_for_world(kRelay, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, onlyThePage, nullptr);
  webkit_user_content_manager_add_script(content_, relay);
  webkit_user_script_unref(relay);
  WebKitSettings* web = webkit_settings_new();
  webkit_settings_set_enable_javascript(web, TRUE);
  webkit_settings_set_enable_developer_extras(web, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(web, FALSE);
  // Ruffle draws into a canvas; without a GPU, WebKit's compositing only
  // copies it again: measured, a third of the CPU for an animated page at
  // the same frame rate, and less memory.
  webkit_settings_set_hardware_acceleration_policy(web, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Nothing of the page looks up a name on the network.
  g_object_set(web, "enable-dns-prefetching", FALSE, nullptr);
  // Popups share the book's web process.
  gpointer view = related && related->view_
                      ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related->view_, "user-content-manager",
                                     content_, "settings", web, nullptr)
                      : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.Context(), "user-content-manager",
                                     content_, "settings", web, nullptr);
  g_object_unref(web);
  view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(view));
  GdkRGBA black{0, 0, 0, 1};
  webkit_web_view_set_background_color(view_, &black);
  // For the view's whole life, a kept popup page's time included.
  g_signal_connect_data(view_, "decide-policy", G_CALLBACK(&DecidePolicy), g_strdup(engine.Page().c_str()),
                        [](gpointer page, GClosure*) { g_free(page); }, GConnectFlags(0));
  g_signal_connect(view_, "create", G_CALLBACK(&CreateNoWindow), nullptr);
  Connect();
  // The page is configured before it is given what was asked of it so far.
  Configure();
  webkit_web_view_load_uri(view_, pageUrl.c_str());
  Show();
}

void RuffleFlash::Show() {
  gtk_box_pack_start(GTK_BOX(holder_), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_widget_show(GTK_WIDGET(view_));
  if (focusWhenStarted_) gtk_widget_grab_focus(GTK_WIDGET(view_));
  focusWhenStarted_ = false;
}

void RuffleFlash::Connect() {
  g_signal_connect(content_, "script-message-received::fscommand", G_CALLBACK(&RuffleFlash::OnScriptMessage), this);
  g_signal_connect(content_, "script-message-received::engine", G_CALLBACK(&RuffleFlash::OnEngineMessage), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&RuffleFlash::OnTerminated), this);
}

RuffleFlash::~RuffleFlash() {
  if (engine_.book_ == this) engine_.book_ = nullptr;
  Destroy();
  if (content_) g_object_unref(content_);
  g_object_unref(holder_);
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
  // The texts travel as one JSON argument, never as code.
  const std::string body = std::string("vellix.") + engine::VerbName(verb) + "(JSON.parse(json));";
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "json", g_variant_new_string(json.c_str()));
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), -1, g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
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
  if (view_ && !destroyed_) webkit_web_view_reload(view_);
}

engine::MovieLoad RuffleFlash::PlanLoad(const Text& movie, const std::vector<std::pair<Text, Text>>& variables) {
  const std::string path = FileSystemPath(movie);
  // Only a file the page could be served, and only its start.
  const engine::MovieKind kind = engine::CheckMovie(engine::OpenServed(path, engine_.Roots()));
  return engine::PlanMovieLoad(movie, path, kind, variables);
}

bool RuffleFlash::StartAgain() {
  return view_ && !destroyed_ && channel_.StartAgain(engine::PageFailure::kProcessCrashed);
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
  if (!flush_) flush_ = g_idle_add_full(G_PRIORITY_DEFAULT, &RuffleFlash::FlushLater, this, nullptr);
}

gboolean RuffleFlash::FlushLater(gpointer self) {
  auto* flash = static_cast<RuffleFlash*>(self);
  flash->flush_ = 0;
  if (!flash->destroyed_) flash->channel_.FlushMovie();
  return G_SOURCE_REMOVE;
}

void RuffleFlash::SetFocus() {
  if (view_)
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  else
    focusWhenStarted_ = !destroyed_;
}

void RuffleFlash::Destroy() {
  if (destroyed_) return;
  if (flush_) g_source_remove(flush_);
  flush_ = 0;
  if (deliver_) g_source_remove(deliver_);
  deliver_ = 0;
  commands_.clear();
  if (startLater_) g_source_remove(startLater_);
  startLater_ = 0;
  if (shownWindow_) g_signal_handlers_disconnect_by_data(shownWindow_, this);
  shownWindow_ = nullptr;
  channel_.Drop();
  WebKitWebView* view = view_;
  if (view && related_ && channel_.Ready() && !engine_.Lost() && generation_ == engine_.Generation()) {
    // The movie stops; the page stays for the next popup.
    channel_.Blank();
    destroyed_ = true;
    g_signal_handlers_disconnect_by_data(content_, this);
    g_signal_handlers_disconnect_by_data(view, this);
    gtk_container_remove(GTK_CONTAINER(holder_), GTK_WIDGET(view));
    view_ = nullptr;
    engine_.Park(RuffleEngine::SparePage{view, content_, generation_});
    content_ = nullptr;
  } else if (view) {
    destroyed_ = true;
    g_signal_handlers_disconnect_by_data(content_, this);
    for (const char* channel : kChannels)
      webkit_user_content_manager_unregister_script_message_handler_in_world(content_, channel, kWorld);
    g_signal_handlers_disconnect_by_data(view, this);
    view_ = nullptr;
    // The movie stops with its view.
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
  }
  destroyed_ = true;
  gtk_widget_destroy(holder_);
}

Bounds RuffleFlash::ControlBounds() const {
  if (destroyed_) return Bounds{};
  GtkAllocation a;
  gtk_widget_get_allocation(holder_, &a);
  return Bounds{a.x, a.y, a.width, a.height};
}

void RuffleFlash::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* flash = static_cast<RuffleFlash*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!flash->ShowsPage() || !value || !jsc_value_is_array(value)) return;
  const engine::PageMessage message = MessageOf(value);
  if (!flash->channel_.IsMine(message)) return;
  const std::string& command8 = message.first;
  const std::string& args8 = message.second;
  LogFSCommand(flash->number_, command8, args8);
  if (flash->OnEngineEvent) flash->OnEngineEvent(engine::kFirstFSCommandEvent, std::string());
  flash->commands_.emplace_back(FromUtf8(command8), FromUtf8(args8));
  if (!flash->delivering_ && !flash->deliver_) flash->DeliverNext();
}

gboolean RuffleFlash::DeliverLater(gpointer self) {
  auto* flash = static_cast<RuffleFlash*>(self);
  flash->deliver_ = 0;
  flash->DeliverNext();
  return G_SOURCE_REMOVE;
}

void RuffleFlash::DeliverNext() {
  if (commands_.empty() || !view_) return;
  const auto [command, args] = commands_.front();
  commands_.pop_front();
  delivering_ = true;
  RunGuarded(engine_.App(), [&] { RaiseFSCommand(command, args); });
  delivering_ = false;
  // The next one after what the handler posted (a popup's close among it).
  if (!commands_.empty() && view_ && !deliver_)
    deliver_ = g_idle_add_full(G_PRIORITY_DEFAULT, &RuffleFlash::DeliverLater, this, nullptr);
}

void RuffleFlash::OnEngineMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* flash = static_cast<RuffleFlash*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!flash->ShowsPage() || !value || !jsc_value_is_array(value)) return;
  const engine::PageMessage message = MessageOf(value);
  const std::string& detail = message.second;
  const engine::PageChannel::Heard heard = flash->channel_.OnEngineMessage(message);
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
  if (flash->OnEngineEvent) flash->OnEngineEvent(message.first, detail);
}

bool RuffleFlash::ShowsPage() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && engine::IsPage(uri, engine_.Page());
}

void RuffleFlash::OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  static_cast<RuffleFlash*>(self)->engine_.WebProcessEnded(reason);
}

}  // namespace vellix::gtk
