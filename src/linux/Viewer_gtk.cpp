/*
 * Builds the GTK side of the viewer's windows: the book's player window with its three file
 * dialogs, and popup windows that belong to the book window and are drawn with the book's
 * RuffleFlash. StartupGtk answers the start-up steps, finding files, setting the application icon
 * and making the player window, and its Run shows the main window and then enters the
 * application's loop.
 */
#include "linux/Viewer_gtk.h"

#include <sys/stat.h>

#include "linux/Timings.h"
#include "os/Exception.h"
#include "os/FileSystemPath.h"

namespace vellix::gtk {

ChildWindowGtk::ChildWindowGtk(Application& app, RuffleEngine& engine, const FormDescription& form,
                               const PanelDescription& backPanel, FormWindowGtk& owner, RuffleFlash& book)
    : form_(app, form, &owner), flash_(engine, FlashSettings{}, &book) {
  // The popup's client area is the back panel, with the Flash control inside it.
  form_.SetContent(MakePanel(backPanel, flash_.Widget()));
}

PlayerWindowGtk::PlayerWindowGtk(Application& app, RuffleEngine& engine, const FormDescription& form)
    : app_(app),
      engine_(engine),
      form_(app, form),
      flash_(engine, FlashSettings{}),
      imgSaveDialog_(app, true),
      fileSaveDialog_(app, true),
      fileOpenDialog_(app, false) {
  form_.SetContent(flash_.Widget());
  app.SetMainWindow(form_.Window());
  // The window goes on the screen first; WebKit starts once it is there.
  flash_.StartWhenShown(GTK_WIDGET(form_.Window()));
  if (TimingsEnabled()) {
    // The unary + turns the capture-free lambda into a plain function pointer for G_CALLBACK;
    // returning FALSE lets the window's other map-event handlers still run.
    g_signal_connect(form_.Window(), "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                       MarkTiming("window-shown");
                       return FALSE;
                     }),
                     nullptr);
    flash_.OnEngineEvent = [](const std::string& event, const std::string&) { MarkTiming(event.c_str()); };
  }
}

std::unique_ptr<ChildWindow> PlayerWindowGtk::CreateChildWindow(const FormDescription& form,
                                                                const PanelDescription& backPanel) {
  return std::make_unique<ChildWindowGtk>(app_, engine_, form, backPanel, form_, flash_);
}

bool StartupGtk::FileExists(const Text& path) {
  struct stat st;
  // Only regular files count, so a folder of that name gives false.
  return stat(FileSystemPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StartupGtk::SetIconFromFile(const Text& iconPath) {
  GError* error = nullptr;
  const bool loaded = gtk_window_set_default_icon_from_file(FileSystemPath(iconPath).c_str(), &error);
  // The error is only freed; the caller learns success from the returned bool alone.
  if (error) g_error_free(error);
  return loaded;
}

void StartupGtk::SetIconOfFileType(const Text&) {
  const std::string own = engine_.Files().folder + "/vellix-viewer.svg";
  // The argument is ignored: the SVG in the engine's folder is tried first, then the theme icon of
  // that name.
  if (!gtk_window_set_default_icon_from_file(own.c_str(), nullptr)) gtk_window_set_default_icon_name("vellix-viewer");
}

std::unique_ptr<PlayerWindow> StartupGtk::CreatePlayerWindow(const FormDescription& form) {
  return std::make_unique<PlayerWindowGtk>(app_, engine_, form);
}

void StartupGtk::Run(FormWindow& mainWindow) {
  mainWindow.Show();
  // Blocks in the application's main loop until it ends.
  app_.Run();
}

}  // namespace vellix::gtk
