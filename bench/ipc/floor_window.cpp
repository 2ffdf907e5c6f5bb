// The floor of the channel benchmark: a WebKitGTK window whose custom scheme "bench" answers every
// request at once, without reading it. A page's fetch to it costs what any channel over a custom
// scheme costs at least in this WebKit. Run by ipc.py (see bench/README.md).
//
//   bench_ipc_floor URL
//
//   bench://localhost/ping      the JSON text null
//   bench://localhost/read      the JSON text null, after reading the request's body
//   bench://localhost/channel   the JSON text null with the channel's reply headers, after
//                               taking WebKit's header map, the channel's headers and the body
//   bench://localhost/reply/N   a JSON string of N bytes in all, quotes included
//   bench://localhost/bytes/N   N bytes as application/octet-stream
//   bench://localhost/eval/N    null, after handing such a string to the page's
//                               window.__benchDeliver by evaluating a script (the way a native
//                               side delivers an event)
//
// The update benchmark (bench/update/update.py) uses it as the floor of a streamed download: the
// least a shell must do with each base64 chunk.
//
//   bench://localhost/write/begin   empties $TMPDIR/bench-update-floor.bin; null
//   bench://localhost/write/chunk   reads the body (base64 text), decodes it with the program's
//                                   own decoder and appends it to that file; the byte count so far
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "src/main/base64.h"

namespace {

constexpr std::string_view SCHEME = "bench";

// Replies are built once per size and shared, so that a reply costs the engine's work alone.
GBytes* json_string_of_size(std::size_t size) {
  static std::map<std::size_t, GBytes*> cache;
  auto [it, fresh] = cache.try_emplace(size, nullptr);
  if (fresh) {
    std::string text = size < 2 ? std::string("null") : std::string(size, 'x');
    if (size >= 2) text.front() = text.back() = '"';
    it->second = g_bytes_new(text.data(), text.size());
  }
  return it->second;
}

GBytes* bytes_of_size(std::size_t size) {
  static std::map<std::size_t, GBytes*> cache;
  auto [it, fresh] = cache.try_emplace(size, nullptr);
  if (fresh) {
    const std::string bytes(size, 'x');
    it->second = g_bytes_new(bytes.data(), bytes.size());
  }
  return it->second;
}

const std::string& delivery_script(std::size_t size) {
  static std::map<std::size_t, std::string> cache;
  auto [it, fresh] = cache.try_emplace(size);
  if (fresh) {
    GBytes* text = json_string_of_size(size);
    it->second = "window.__benchDeliver(";
    it->second.append(static_cast<const char*>(g_bytes_get_data(text, nullptr)),
                      g_bytes_get_size(text));
    it->second += ")";
  }
  return it->second;
}

// The whole body of a request, read in large steps.
std::string body_of(WebKitURISchemeRequest* request) {
  std::string text;
  if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
    constexpr gsize STEP = 1 << 20;
    for (;;) {
      const std::size_t at = text.size();
      text.resize(at + STEP);
      const gssize n = g_input_stream_read(in, text.data() + at, STEP, nullptr, nullptr);
      text.resize(at + (n > 0 ? static_cast<std::size_t>(n) : 0));
      if (n <= 0) break;
    }
    g_object_unref(in);
  }
  return text;
}

// A download as a shell keeps it at least: a file that each chunk is appended to, and a count.
// The least that a channel's handler does with a request: WebKit's header map, the
// headers the channel reads, and the whole body.
bool read_as_the_channel_does(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return false;
  for (const char* name :
       {"Content-Type", "Shell-Invoke-Key", "Origin", "Shell-Callback", "Shell-Error"}) {
    if (!soup_message_headers_get_one(headers, name)) return false;
  }
  GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
  if (!in) return false;
  char buffer[4096];
  gssize total = 0;
  for (gssize n; (n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0;) {
    total += n;
  }
  g_object_unref(in);
  return total > 0;
}

struct Download {
  int fd = -1;
  unsigned long long received = 0;
};
Download download;

// A new reply of the step, or none when it failed.
GBytes* write_step(std::string_view step, WebKitURISchemeRequest* request) {
  if (step == "begin") {
    if (download.fd >= 0) close(download.fd);
    const char* tmp = g_get_tmp_dir();
    const std::string file = std::string(tmp) + "/bench-update-floor.bin";
    download.fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    download.received = 0;
    return download.fd < 0 ? nullptr : g_bytes_new("null", 4);
  }
  auto bytes = lumvo::decode_base64(body_of(request));
  if (!bytes || download.fd < 0 ||
      write(download.fd, bytes->data(), bytes->size()) != static_cast<ssize_t>(bytes->size())) {
    return nullptr;
  }
  download.received += bytes->size();
  const std::string count = std::to_string(download.received);
  return g_bytes_new(count.data(), count.size());
}

void answer(WebKitURISchemeRequest* request, gpointer) {
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  GBytes* body = nullptr;
  bool owned = false;
  bool channel_reply = false;
  const char* content_type = "application/json";
  if (path.starts_with("/write/")) {
    body = write_step(path.substr(7), request);
    owned = true;
    if (!body) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "write failed");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
  } else if (path.starts_with("/eval/")) {
    const std::string& script =
        delivery_script(std::strtoull(std::string(path.substr(6)).c_str(), nullptr, 10));
    webkit_web_view_evaluate_javascript(webkit_uri_scheme_request_get_web_view(request),
                                        script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    body = json_string_of_size(0);
  } else if (path == "/ping") {
    body = json_string_of_size(0);
  } else if (path == "/read") {
    // What a channel pays at least to look at a request's body.
    if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
      char buffer[4096];
      while (g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr) > 0) {
      }
      g_object_unref(in);
    }
    body = json_string_of_size(0);
  } else if (path == "/channel") {
    if (!read_as_the_channel_does(request)) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "channel headers missing");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    body = json_string_of_size(0);
    channel_reply = true;
  } else if (path.starts_with("/reply/")) {
    body = json_string_of_size(std::strtoull(std::string(path.substr(7)).c_str(), nullptr, 10));
  } else if (path.starts_with("/bytes/")) {
    body = bytes_of_size(std::strtoull(std::string(path.substr(7)).c_str(), nullptr, 10));
    content_type = "application/octet-stream";
  } else {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such bench path");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  if (channel_reply) {
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Shell-Response");
    soup_message_headers_append(headers, "Shell-Response", "ok");
  }
  webkit_uri_scheme_response_set_content_type(response, content_type);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  if (owned) g_bytes_unref(body);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  // Secure, as an https page may not fetch it otherwise; CORS-enabled like a channel scheme.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, SCHEME.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, SCHEME.data());
  webkit_web_context_register_uri_scheme(context, SCHEME.data(), answer, nullptr, nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_window_maximize(GTK_WINDOW(window));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argc > 1 ? argv[1] : "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
