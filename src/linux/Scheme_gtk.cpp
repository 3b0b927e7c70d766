#include "linux/Scheme_gtk.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "linux/MovieRequests.h"

namespace vellix::gtk {

namespace {

// A stream of an open file's first `size` bytes, read on GIO's worker
// threads, so that a large file never holds up the windows; a file that
// grows while it is read is cut where it stood.
struct BoundedStream {
  // The parent instance comes first, so a GInputStream pointer can be cast to this struct.
  GInputStream parent;
  int fd;
  // The bytes still to be handed out. No read asks for more than this, so the stream never goes
  // past the size it was opened with.
  guint64 left;
};

struct BoundedStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(BoundedStream, bounded_stream, G_TYPE_INPUT_STREAM)

gssize BoundedRead(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                   GError** error) noexcept {
  auto* self = reinterpret_cast<BoundedStream*>(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  // With 100 bytes left and count 64, the first read takes 64 and leaves 36. The second asks for
  // 36, and the third asks for 0.
  const gsize want = static_cast<gsize>(std::min<guint64>(count, self->left));
  // Zero bytes read tells GIO the stream has ended.
  if (!want) return 0;
  ssize_t n;
  do n = read(self->fd, buffer, want);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    // errno is copied before g_strerror and g_set_error, which could change it.
    const int code = errno;
    g_set_error(error, G_IO_ERROR, g_io_error_from_errno(code), "%s", g_strerror(code));
    return -1;
  }
  self->left -= static_cast<guint64>(n);
  return n;
}

gboolean BoundedClose(GInputStream* stream, GCancellable*, GError**) noexcept {
  auto* self = reinterpret_cast<BoundedStream*>(stream);
  // Setting fd to -1 keeps a later close or finalize from closing the descriptor a second time.
  if (self->fd >= 0) close(self->fd);
  self->fd = -1;
  return TRUE;
}

void BoundedFinalize(GObject* object) noexcept {
  // A stream released without being closed still closes its descriptor here.
  BoundedClose(G_INPUT_STREAM(object), nullptr, nullptr);
  G_OBJECT_CLASS(bounded_stream_parent_class)->finalize(object);
}

void bounded_stream_class_init(BoundedStreamClass* type) {
  G_OBJECT_CLASS(type)->finalize = BoundedFinalize;
  G_INPUT_STREAM_CLASS(type)->read_fn = BoundedRead;
  G_INPUT_STREAM_CLASS(type)->close_fn = BoundedClose;
}

// A stream that never got a descriptor closes nothing when it is finalized.
void bounded_stream_init(BoundedStream* self) { self->fd = -1; }

// Takes the descriptor.
GInputStream* NewBoundedStream(int fd, guint64 size) {
  auto* stream = static_cast<BoundedStream*>(g_object_new(bounded_stream_get_type(), nullptr));
  stream->fd = fd;
  stream->left = size;
  return G_INPUT_STREAM(stream);
}

}  // namespace

LocalScheme::LocalScheme(const std::string& engineFolder, std::function<engine::ServedRoots()> roots)
    : roots_(std::move(roots)), policy_(engine::PagePolicy(engineFolder)) {}

void LocalScheme::Register(WebKitWebContext* context) {
  // `this` is the handler's data, with no destroy function, so this object must outlive the
  // context.
  webkit_web_context_register_uri_scheme(context, engine::kScheme, &LocalScheme::Serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, engine::kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, engine::kScheme);
}

void LocalScheme::Serve(WebKitURISchemeRequest* request, gpointer self) noexcept {
  try {
    static_cast<LocalScheme*>(self)->Answer(request);
  } catch (...) {
    // A request left unanswered would hold the page's load for ever.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "not served");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

void LocalScheme::Answer(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string prefix = std::string(engine::kScheme) + "://local/";
  // Until OpenRequest sets it to a file system path, `named` holds the raw address, so a refused
  // address is logged as it was asked for.
  std::string named = uri ? uri : "";
  // An address without the prefix keeps this refusal and takes the not-found branch below.
  engine::OpenedFile file = engine::OpenedFile::Refused("the page reads only the viewer's own addresses");
  if (uri && std::string(uri).compare(0, prefix.size(), prefix) == 0) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    file = engine::OpenRequest(path ? path : "", roots_(), named);
  }
  if (!file.ok()) {
    // An empty refusal means the file is simply not there or cannot be read, which is not logged.
    if (!file.refusal().empty())
      g_printerr("vellix-viewer: %s\n", engine::RefusalLine(named, file.refusal()).c_str());
    // Files the page may not read answer as missing ones do.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string type = engine::ContentType(named);
  const gint64 size = static_cast<gint64>(file.size());
  // Release gives the descriptor to the stream, so `file` no longer closes it.
  GInputStream* stream = NewBoundedStream(file.Release(), static_cast<guint64>(size));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  // The headers replace the content type given apart, so it goes in both.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy_.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Both local references are dropped only after the request has been finished with the response.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace vellix::gtk
