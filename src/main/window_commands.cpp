// The page's commands for its own window: the gate and ready checks of the main
// page, and window control. Each window operation is carried to the main thread
// by the shell and awaited there, one after another.
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "shell/window.h"
#include "src/main/commands.h"
#include "src/main/own_page.h"
#include "src/main/window_size.h"

namespace lumvo {
namespace {

// A failed window operation reaches the page with the shell's own text.
CommandResult answer(const std::expected<void, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  return nullptr;
}

// The `op` of lumvo_window_ctl, matched exactly and case-sensitively.
enum class WindowOp { Size, Close, Front, Framed, Frameless, Maximize, Fullscreen };

CommandResult show_own_main_page(shell::Window& window) {
  if (!is_own_main_page(window)) return std::unexpected("gate: not the application's own page");
  return answer(window.show());
}

constexpr std::array<std::pair<std::string_view, WindowOp>, 7> OPS = {{
    {"size", WindowOp::Size},
    {"close", WindowOp::Close},
    {"front", WindowOp::Front},
    {"framed", WindowOp::Framed},
    {"frameless", WindowOp::Frameless},
    {"maximize", WindowOp::Maximize},
    {"fullscreen", WindowOp::Fullscreen},
}};

std::optional<WindowOp> parse_window_op(std::string_view text) {
  for (const auto& [name, op] : OPS) {
    if (name == text) return op;
  }
  return std::nullopt;
}

}  // namespace

CommandResult lumvo_gate_open(shell::Window& window) { return show_own_main_page(window); }
CommandResult lumvo_gate_show(shell::Window& window) { return show_own_main_page(window); }

CommandResult lumvo_app_ready(shell::Window& window) {
  if (!is_own_main_page(window)) return std::unexpected("ready: not the application's own page");
  return nullptr;
}

CommandResult lumvo_window_ctl(shell::Window& window, const std::string& op_text,
                               std::optional<double> width, std::optional<double> height) {
  const std::optional<WindowOp> op = parse_window_op(op_text);
  if (!op) return std::unexpected("lumvo_window_ctl: unknown op");
  switch (*op) {
    case WindowOp::Size: {
      // Leaving full screen and maximized state may fail without harm: the size
      // is what the page asked for, and only its failure is reported.
      (void)window.set_fullscreen(false);
      (void)window.unmaximize();
      const LogicalSize size = WINDOW_CTL_SIZE.clamp(width, height);
      if (auto sized = window.set_size(size.width, size.height); !sized) {
        return std::unexpected(sized.error());
      }
      (void)window.center();
      return nullptr;
    }
    case WindowOp::Close:
      return answer(window.close());
    case WindowOp::Front:
      (void)window.show();
      return answer(window.set_focus());
    case WindowOp::Framed:
      return answer(window.set_decorations(true));
    case WindowOp::Frameless:
      return answer(window.set_decorations(false));
    case WindowOp::Maximize:
      return answer(window.maximize());
    case WindowOp::Fullscreen:
      return answer(window.set_fullscreen(true));
  }
  std::unreachable();
}

}  // namespace lumvo
