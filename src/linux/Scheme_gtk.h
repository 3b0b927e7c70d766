#pragma once
// The URI scheme vellix://local/<path> through which the viewer's page
// reads the viewer's own files, the book's files, the Korean font and the
// memos, and nothing else.
#include <functional>
#include <string>

#include <webkit2/webkit2.h>

#include "linux/ServedFiles.h"

namespace vellix::gtk {

// Answers each request from the roots given at that moment (ServedFiles
// decides what may be read), as a stream of the file's bytes with the
// page's Content-Security-Policy; everything else answers as a missing
// file does.
class LocalScheme {
 public:
  // `engineFolder`: the viewer's own files, the only scripts the page runs.
  LocalScheme(const std::string& engineFolder, std::function<engine::ServedRoots()> roots);
  LocalScheme(const LocalScheme&) = delete;
  LocalScheme& operator=(const LocalScheme&) = delete;

  // Serves the scheme in `context`, as a secure origin that may read its own
  // files. The scheme outlives the context: their owner releases the
  // context first.
  void Register(WebKitWebContext* context);

 private:
  static void Serve(WebKitURISchemeRequest* request, gpointer self) noexcept;
  void Answer(WebKitURISchemeRequest* request);

  std::function<engine::ServedRoots()> roots_;
  // The Content-Security-Policy sent with everything served.
  std::string policy_;
};

}  // namespace vellix::gtk
