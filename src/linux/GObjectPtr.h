#pragma once
// Owners of the GLib things the Linux shell holds: a reference to a
// GObject, a main-loop source, a signal handler. Each moves and never
// copies, and lets go in its destructor.
#include <glib-object.h>

#include <utility>

namespace vellix::gtk {

// One reference to a GObject.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a new object, or one sunk).
  static GObjectPtr Adopt(T* object) { return GObjectPtr(object); }
  // Adds a reference of its own.
  static GObjectPtr Ref(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }
  ~GObjectPtr() { reset(); }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (T* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// A source of the default main context (g_idle_add, g_timeout_add), removed
// when its owner goes. A source that has run and returned G_SOURCE_REMOVE
// calls Fired() first, since its id is no longer valid.
class SourceId {
 public:
  SourceId() = default;
  ~SourceId() { Remove(); }
  SourceId(SourceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SourceId& operator=(SourceId&& other) noexcept {
    if (this != &other) {
      Remove();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;

  // Owns `id`, removing the one owned before.
  void Set(guint id) {
    Remove();
    id_ = id;
  }
  explicit operator bool() const { return id_ != 0; }
  void Fired() { id_ = 0; }
  void Remove() {
    if (guint id = std::exchange(id_, 0)) g_source_remove(id);
  }

 private:
  guint id_ = 0;
};

// A signal handler, disconnected when its owner goes. The instance must
// outlive it: declare the handler after the reference that keeps the
// instance.
class SignalHandler {
 public:
  SignalHandler() = default;
  SignalHandler(gpointer instance, gulong id) : instance_(instance), id_(id) {}
  ~SignalHandler() { Disconnect(); }
  SignalHandler(SignalHandler&& other) noexcept
      : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {}
  SignalHandler& operator=(SignalHandler&& other) noexcept {
    if (this != &other) {
      Disconnect();
      instance_ = std::exchange(other.instance_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalHandler(const SignalHandler&) = delete;
  SignalHandler& operator=(const SignalHandler&) = delete;

  void Disconnect() {
    gpointer instance = std::exchange(instance_, nullptr);
    const gulong id = std::exchange(id_, 0);
    if (instance && id) g_signal_handler_disconnect(instance, id);
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

}  // namespace vellix::gtk
