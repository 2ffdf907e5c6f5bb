// The window plugin: what a page may ask of its own window or of another one
// named by its label (title, sizes and positions, states, monitors, theme),
// and the maximize toggle of the drag regions.
#pragma once

#include <memory>
#include <string_view>

#include "shell/command_args.h"
#include "shell/plugin.h"

typedef struct _GtkWindow GtkWindow;

namespace shell {

std::unique_ptr<Plugin> make_window_plugin();

// A window that a command works on, alive on the main thread.
struct WindowTarget {
  std::shared_ptr<Window> window;
  GtkWindow* gtk = nullptr;
};

// The window named by the request's `label`, or the calling one when the
// label is absent or null; "{kind} not found: {label}" for a label that no
// live window carries. Main thread only.
ArgResult<WindowTarget> read_labelled_window(const CommandRequest& request, std::string_view kind);

// "dark" when GTK is asked to prefer a dark variant or the theme's name says
// it is one ("Adwaita:dark", "Arc-Dark"), else "light".
std::string_view window_theme(bool prefer_dark, std::string_view theme_name);

}  // namespace shell
