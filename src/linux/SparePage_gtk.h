#pragma once
// A popup's page, its player removed, kept for the next popup: a page that
// is closed leaves its engine's memory to the web process until a
// collection that may never come, while a page used again has the engine
// ready and reuses that memory.
#include <webkit2/webkit2.h>

namespace vellix::gtk {

// A web view out of any window, with its content manager, and the web
// process it plays in (counted by the engine).
struct SparePage {
  WebKitWebView* view = nullptr;  // one reference
  WebKitUserContentManager* content = nullptr;  // one reference
  unsigned generation = 0;
};

// Destroys the page's view and lets both references go.
void Release(SparePage& page);

// Keeps one spare page at most, of the web process that plays now.
class SparePages {
 public:
  SparePages() = default;
  ~SparePages() { Drop(); }
  SparePages(const SparePages&) = delete;
  SparePages& operator=(const SparePages&) = delete;

  // Keeps `page` when none is kept and it plays in the web process
  // `generation`; releases it otherwise.
  void Park(SparePage page, unsigned generation);
  // Hands the kept page over when it plays in the web process `generation`.
  bool Take(unsigned generation, SparePage& page);
  // Lets the kept page go (its web process ended).
  void Drop() { Release(kept_); }

 private:
  SparePage kept_;
};

}  // namespace vellix::gtk
