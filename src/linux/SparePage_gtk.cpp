#include "linux/SparePage_gtk.h"

namespace vellix::gtk {

void SparePages::Park(SparePage page, unsigned generation) {
  if (!kept_.view && page.generation == generation) kept_ = std::move(page);
  // Otherwise `page` is released as it goes.
}

bool SparePages::Take(unsigned generation, SparePage& page) {
  if (!kept_.view || kept_.generation != generation) return false;
  page = std::move(kept_);
  return true;
}

}  // namespace vellix::gtk
