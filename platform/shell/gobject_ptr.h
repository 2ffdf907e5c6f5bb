// Owning smart pointers for GLib, GObject and libsoup values, so that no path
// can forget an unref.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace shell {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using gobject_ptr = std::unique_ptr<T, GObjectUnref>;

// Takes a reference of its own on `p` (for objects handed to us "transfer none").
template <class T>
gobject_ptr<T> gobject_ref(T* p) {
  if (p) g_object_ref(p);
  return gobject_ptr<T>(p);
}

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using gerror_ptr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using gchar_ptr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
  void operator()(GBytes* b) const {
    if (b) g_bytes_unref(b);
  }
};
using gbytes_ptr = std::unique_ptr<GBytes, GBytesUnref>;

}  // namespace shell
