// The command table: each command's name, its arguments in reading order, and
// whether it runs at once on the calling thread or as a task on the runtime.
#include "src/main/dispatcher.h"

#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "runtime/runtime.h"
#include "src/main/command_args.h"

namespace lumvo {
namespace {

struct Call {
  const shell::CommandRequest& request;
  const CommandBodies& bodies;
};

// The argument kinds. The page supplies those with a key.
struct Str {
  std::string_view key;
  // The payload's own text: the request outlives the body it is handed to.
  ArgResult<std::reference_wrapper<const std::string>> read(const Call& c) const {
    return shell::read_string_ref(c.request.payload, c.request.name, key);
  }
};
struct OptStr {
  std::string_view key;
  ArgResult<std::optional<std::string>> read(const Call& c) const {
    return read_optional_string(c.request.payload, c.request.name, key);
  }
};
struct OptU64 {
  std::string_view key;
  ArgResult<std::optional<std::uint64_t>> read(const Call& c) const {
    return read_optional_u64(c.request.payload, c.request.name, key);
  }
};
struct OptFloat {
  std::string_view key;
  ArgResult<std::optional<double>> read(const Call& c) const {
    return read_optional_float(c.request.payload, c.request.name, key);
  }
};
struct Rate {
  std::string_view key;
  ArgResult<float> read(const Call& c) const {
    return read_rate(c.request.payload, c.request.name, key);
  }
};
struct CallingWindow {
  auto read(const Call& c) const { return read_calling_window(c.request); }
};
struct AppHandle {
  auto read(const Call& c) const { return read_app_handle(c.request); }
};
struct Slot {
  auto read(const Call& c) const { return read_update_slot(c.request); }
};

// Reads the kinds in order and calls `body` with their values. The first argument
// that cannot be read ends the call; the later ones are not read.
template <class Body>
CommandResult read_then(const Call&, Body&& body) {
  return body();
}

template <class Body, class Kind, class... Rest>
CommandResult read_then(const Call& call, Body&& body, const Kind& kind, const Rest&... rest) {
  auto value = kind.read(call);
  if (!value) return std::unexpected(std::move(value.error()));
  return read_then(
      call, [&](auto&&... later) { return body(*value, std::forward<decltype(later)>(later)...); },
      rest...);
}

enum class Runs { AT_ONCE, TASK };

struct Command {
  std::string_view name;
  Runs runs;
  CommandResult (*run)(const Call&);
};

constexpr Command COMMANDS[] = {
    {"tts_stop", Runs::AT_ONCE, [](const Call& c) { return read_then(c, c.bodies.tts_stop); }},
    {"tts_speak", Runs::AT_ONCE,
     [](const Call& c) {
       return read_then(c, c.bodies.tts_speak, Str{"text"}, OptStr{"lang"}, Rate{"rate"});
     }},
    {"tts_available", Runs::AT_ONCE,
     [](const Call& c) { return read_then(c, c.bodies.tts_available); }},
    {"lumvo_gate_open", Runs::AT_ONCE,
     [](const Call& c) { return read_then(c, c.bodies.lumvo_gate_open, CallingWindow{}); }},
    {"lumvo_gate_show", Runs::AT_ONCE,
     [](const Call& c) { return read_then(c, c.bodies.lumvo_gate_show, CallingWindow{}); }},
    {"lumvo_app_ready", Runs::AT_ONCE,
     [](const Call& c) { return read_then(c, c.bodies.lumvo_app_ready, CallingWindow{}); }},
    {"lumvo_window_ctl", Runs::TASK,
     [](const Call& c) {
       return read_then(c, c.bodies.lumvo_window_ctl, CallingWindow{}, Str{"op"}, OptFloat{"width"},
                        OptFloat{"height"});
     }},
    {"lumvo_open_window", Runs::TASK,
     [](const Call& c) {
       auto body = [&](shell::App& app, std::string url, std::optional<double> width,
                       std::optional<double> height, std::optional<std::string> label,
                       std::optional<std::string> title) {
         return c.bodies.lumvo_open_window(app, OpenWindowArgs{std::move(url), width, height,
                                                               std::move(label), std::move(title)});
       };
       return read_then(c, body, AppHandle{}, Str{"url"}, OptFloat{"width"}, OptFloat{"height"},
                        OptStr{"label"}, OptStr{"title"});
     }},
    {"lumvo_open_app_window", Runs::AT_ONCE,
     [](const Call& c) { return read_then(c, c.bodies.lumvo_open_app_window, Str{"url"}); }},
    {"lumvo_update_begin", Runs::AT_ONCE,
     [](const Call& c) {
       return read_then(c, c.bodies.lumvo_update_begin, Slot{}, Str{"filename"}, OptU64{"total"});
     }},
    {"lumvo_update_chunk", Runs::AT_ONCE,
     [](const Call& c) {
       return read_then(c, c.bodies.lumvo_update_chunk, AppHandle{}, Slot{}, Str{"data"});
     }},
    {"lumvo_update_install", Runs::AT_ONCE,
     [](const Call& c) {
       return read_then(c, c.bodies.lumvo_update_install, AppHandle{}, Slot{});
     }},
    {"lumvo_signin_state", Runs::AT_ONCE,
     [](const Call& c) { return read_then(c, c.bodies.lumvo_signin_state, CallingWindow{}); }},
    {"lumvo_signin_mint", Runs::TASK,
     [](const Call& c) {
       return read_then(c, c.bodies.lumvo_signin_mint, CallingWindow{}, Str{"access"});
     }},
    {"lumvo_signin_share", Runs::TASK,
     [](const Call& c) {
       return read_then(c, c.bodies.lumvo_signin_share, CallingWindow{}, Str{"ticket"});
     }},
    {"lumvo_signin_forget", Runs::TASK,
     [](const Call& c) { return read_then(c, c.bodies.lumvo_signin_forget); }},
    {"lumvo_signin_forget_here", Runs::TASK,
     [](const Call& c) {
       return read_then(c, c.bodies.lumvo_signin_forget_here, CallingWindow{});
     }},
};

const Command* find_command(std::string_view name) {
  for (const Command& command : COMMANDS) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// Reads the arguments, runs the body and answers the reply. Nothing a body
// throws may leave the reply unanswered or escape into the caller.
void run_and_answer(const Command& command, const shell::CommandRequest& request,
                    const CommandBodies& bodies) {
  shell::ReplyValue value;
  try {
    CommandResult result = command.run(Call{request, bodies});
    value = result ? shell::ReplyValue::json(*result) : shell::ReplyValue::error(result.error());
  } catch (const std::exception& e) {
    value = shell::ReplyValue::error(e.what());
  }
  request.reply(std::move(value));
}

}  // namespace

bool handle_invoke(shell::CommandRequest&& request) { return dispatch_command(std::move(request)); }

bool dispatch_command(shell::CommandRequest&& request) {
  static const CommandBodies bodies;
  return dispatch_command(std::move(request), bodies);
}

bool dispatch_command(shell::CommandRequest&& request, const CommandBodies& bodies) {
  const Command* command = find_command(request.name);
  if (command == nullptr) return false;
  if (command->runs == Runs::AT_ONCE) {
    run_and_answer(*command, request, bodies);
    return true;
  }
  // The task owns the request from here on and reads the arguments itself.
  auto owned = std::make_shared<shell::CommandRequest>(std::move(request));
  rt::spawn([command, owned, &bodies] { run_and_answer(*command, *owned, bodies); });
  return true;
}

}  // namespace lumvo
