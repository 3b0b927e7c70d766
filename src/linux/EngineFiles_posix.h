#pragma once
// The viewer's own files beside its executable and a Korean font for the
// movies' device text. No GTK or GLib: fontconfig and the file system.
#include <string>
#include <vector>

namespace vellix::gtk {

// Where the viewer's own files are: the page, its script, Ruffle and the
// bridge movie.
struct EngineFiles {
  std::string folder;        // share/vellix, absolute
  std::string fontFile;      // a Korean font for device text
  std::string fontFamily;
  // The page every view shows, the only document a view loads.
  std::string Page() const;
  // The names that must exist in `folder`; empty when all are there.
  std::vector<std::string> Missing() const;
};

// The viewer's files beside its executable (../share/vellix), and a Korean
// font found with fontconfig.
EngineFiles FindEngineFiles(const std::string& executable);

}  // namespace vellix::gtk
