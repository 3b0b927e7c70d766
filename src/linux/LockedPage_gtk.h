#pragma once
// What keeps a view on the viewer's page: the page's messages reach the
// viewer only through a relay of its own in a private script world, the
// view loads that page and nothing else (no navigation, no frame's document,
// no new window), and the web settings of a page that only plays a movie.
// The Content-Security-Policy goes with the page itself (LocalScheme).
#include <string>

#include <webkit2/webkit2.h>

namespace vellix::gtk {

// A content manager with the page's two message channels, in the private
// world, and the relay injected into the top frame of `pageUrl` alone. One
// reference.
WebKitUserContentManager* NewPageContent(const std::string& pageUrl);
// Stops the channels' messages (the view goes).
void CloseChannels(WebKitUserContentManager* content);
// The settings of every view. One reference.
WebKitSettings* NewPageSettings();
// For the view's whole life: navigations and responses other than the page
// at `pagePath` (absolute), frames' documents and new windows are refused.
void LockToPage(WebKitWebView* view, const std::string& pagePath);

// Said once a run for each kind of thing refused, on standard error.
void TellRefused(const std::string& kind, const std::string& what);

}  // namespace vellix::gtk
