#include "linux/SparePage_gtk.h"

namespace vellix::gtk {

void Release(SparePage& page) {
  if (!page.view) return;
  gtk_widget_destroy(GTK_WIDGET(page.view));
  g_object_unref(page.view);
  g_object_unref(page.content);
  page = SparePage{};
}

void SparePages::Park(SparePage page, unsigned generation) {
  if (!kept_.view && page.generation == generation) {
    kept_ = page;
    return;
  }
  Release(page);
}

bool SparePages::Take(unsigned generation, SparePage& page) {
  if (!kept_.view || kept_.generation != generation) return false;
  page = kept_;
  kept_ = SparePage{};
  return true;
}

}  // namespace vellix::gtk
