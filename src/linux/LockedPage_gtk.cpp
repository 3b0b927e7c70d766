#include "linux/LockedPage_gtk.h"

#include <iterator>
#include <set>

#include "linux/Json.h"
#include "linux/MovieRequests.h"
#include "linux/engine/PageChannel.h"

namespace vellix::gtk {

namespace {

// The script world in which the page's messages reach the viewer. Its
// message handlers exist in the top frame of the viewer's page alone, where
// the relay below is injected; the page's scripts (and Ruffle) live in the
// page's own world and hand their messages to the relay as DOM events, which
// a frame of another origin cannot dispatch on this document.
const char kWorld[] = "vellix";
const char* const kChannels[] = {engine::kFSCommandChannel, engine::kEngineChannel};
// The relay, given the channels' names as a JSON array.
const char kRelayStart[] = "(() => {\n  const names = ";
const char kRelayEnd[] = R"js(;
  const handlers = window.webkit.messageHandlers;
  const channels = new Map(names.map((name) => [name, handlers[name]]));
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

// A view loads its page and nothing else, in no frame, in no new window.
gboolean Decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, const char* pagePath) {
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

gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer page) noexcept {
  try {
    return Decide(decision, type, static_cast<const char*>(page));
  } catch (...) {
    // Refused when in doubt; a decision is always made.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

GtkWidget* CreateNoWindow(WebKitWebView*, WebKitNavigationAction* action, gpointer) noexcept {
  try {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    TellRefused("a new window", uri ? uri : "");
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

// Said once a run for each kind of thing refused, on standard error: a book
// that needs what is refused shows why it does not work.
void TellRefused(const std::string& kind, const std::string& what) {
  static std::set<std::string> told;
  if (!told.insert(kind).second) return;
  g_printerr("vellix-viewer: refused %s: %s\n", kind.c_str(), what.c_str());
}

WebKitUserContentManager* NewPageContent(const std::string& pageUrl) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const char* channel : kChannels)
    webkit_user_content_manager_register_script_message_handler_in_world(content, channel, kWorld);
  const char* const onlyThePage[] = {pageUrl.c_str(), nullptr};
  const std::string script =
      kRelayStart + engine::Json::Strings({std::begin(kChannels), std::end(kChannels)}).Text() + kRelayEnd;
  WebKitUserScript* relay =
      webkit_user_script_new_for_world(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, onlyThePage, nullptr);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);
  return content;
}

void CloseChannels(WebKitUserContentManager* content) {
  for (const char* channel : kChannels)
    webkit_user_content_manager_unregister_script_message_handler_in_world(content, channel, kWorld);
}

void LockToPage(WebKitWebView* view, const std::string& pagePath) {
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(&DecidePolicy), g_strdup(pagePath.c_str()),
                        [](gpointer page, GClosure*) { g_free(page); }, GConnectFlags(0));
  g_signal_connect(view, "create", G_CALLBACK(&CreateNoWindow), nullptr);
}

WebKitSettings* NewPageSettings() {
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
  return web;
}

}  // namespace vellix::gtk
