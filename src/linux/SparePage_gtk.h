#pragma once
// A popup's page, its player removed, kept for the next popup: a page that
// is closed leaves its engine's memory to the web process until a
// collection that may never come, while a page used again has the engine
// ready and reuses that memory.
#include <webkit2/webkit2.h>

#include "linux/GObjectPtr.h"

namespace vellix::gtk {

// A web view out of any window with its content manager, and the web
// process it plays in (counted by the engine). Destroys the view when it
// goes without having been handed on.
struct SparePage {
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<WebKitUserContentManager> content;
  unsigned generation = 0;

  SparePage() = default;
  SparePage(GObjectPtr<WebKitWebView> v, GObjectPtr<WebKitUserContentManager> c, unsigned g)
      : view(std::move(v)), content(std::move(c)), generation(g) {}
  ~SparePage() { Release(); }
  SparePage(SparePage&& other) noexcept = default;
  SparePage& operator=(SparePage&& other) noexcept {
    if (this != &other) {
      Release();
      view = std::move(other.view);
      content = std::move(other.content);
      generation = other.generation;
    }
    return *this;
  }
  // The view is destroyed (its page goes), then both references.
  void Release() {
    if (view) gtk_widget_destroy(GTK_WIDGET(view.get()));
    view.reset();
    content.reset();
  }
};

// Keeps one spare page at most, of the web process that plays now.
class SparePages {
 public:
  // Keeps `page` when none is kept and it plays in the web process
  // `generation`; releases it otherwise.
  void Park(SparePage page, unsigned generation);
  // Hands the kept page over when it plays in the web process `generation`.
  bool Take(unsigned generation, SparePage& page);
  // Lets the kept page go (its web process ended).
  void Drop() { kept_.Release(); }

 private:
  SparePage kept_;
};

}  // namespace vellix::gtk
