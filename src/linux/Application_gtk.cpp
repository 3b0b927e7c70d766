/*
 * Runs the GTK main loop, feeds its work queue from a GLib idle source, and shows modal message
 * boxes over the current dialog parent. Post puts work in the queue, whose wake-up schedules
 * RunQueued once. RunQueued runs one batch and clears the idle source, and Run and the destructor
 * drain whatever is still queued.
 */
#include "linux/Application_gtk.h"

#include <utility>

#include "os/Exception.h"

namespace vellix::gtk {

Application::Application(Text title)
    : title_(std::move(title)), queue_(*this, [this] {
        // idle_ is nonzero while a run is pending, so many posts schedule only one idle call.
        if (!idle_) idle_ = g_idle_add_full(G_PRIORITY_DEFAULT, &Application::RunQueued, this, nullptr);
        return true;
      }) {}

Application::~Application() {
  // The pending idle source is removed first, so RunQueued cannot run on a destroyed object.
  if (idle_) g_source_remove(idle_);
  idle_ = 0;
  queue_.Drain();
}

void Application::Run() {
  running_ = true;
  gtk_main();
  running_ = false;
  queue_.Drain();
}

void Application::Quit() {
  // gtk_main_quit is called only inside a running main loop; a Quit before Run just clears the
  // flag.
  if (running_ && gtk_main_level() > 0) gtk_main_quit();
  running_ = false;
}

void Application::Post(std::function<void()> work) { queue_.Post(std::move(work)); }

gboolean Application::RunQueued(gpointer self) {
  auto* app = static_cast<Application*>(self);
  // Cleared before the batch because G_SOURCE_REMOVE ends this source, so work posted during the
  // batch schedules a new one.
  app->idle_ = 0;
  app->queue_.RunBatch();
  return G_SOURCE_REMOVE;
}

GtkWindow* Application::DialogParent() const {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* active = nullptr;
  for (GList* w = windows; w; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    // When several visible windows are active, the last one listed wins.
    if (gtk_window_is_active(window) && gtk_widget_get_visible(GTK_WIDGET(window))) active = window;
  }
  g_list_free(windows);
  return DialogOwner(active, mainWindow_ && gtk_widget_get_visible(GTK_WIDGET(mainWindow_)) ? mainWindow_ : nullptr);
}

void Application::Box(const Text& text, GtkMessageType type) {
  const std::string shown = ToUtf8(text);
  GtkWidget* box = gtk_message_dialog_new(DialogParent(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                          GTK_BUTTONS_OK, "%s", shown.c_str());
  gtk_window_set_title(GTK_WINDOW(box), ToUtf8(title_).c_str());
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

void Application::ShowException(const Text& message) { Box(DisplayMessage(message), GTK_MESSAGE_ERROR); }

void Application::ShowMessage(const Text& text) { Box(text, GTK_MESSAGE_OTHER); }

Size Application::ScreenSize() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Size{};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Without a primary monitor the first one is used; no monitor at all gives an empty size.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return Size{};
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return Size{area.width, area.height};
}

}  // namespace vellix::gtk
