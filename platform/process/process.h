// Child processes: started by name through the search path or by path, with
// chosen standard streams; waited for, or left to run on their own and reaped.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace proc {

// Where the child's standard output and standard error go. Standard input, the
// environment and the working directory are always the caller's.
enum class Output { INHERIT, DISCARD };

// How a waited-for child ended.
struct Ending {
  std::optional<int> exit_status;  // none when it ended some other way (a signal)
  bool succeeded() const { return exit_status == 0; }
};

// A failure of the system: `message()` is the system's own error text.
using Result = std::expected<void, std::error_code>;

// Starts `program` and waits for it to end. Argument 0 is `program` itself;
// `args` are the ones after it. A program without "/" is looked up on PATH, as
// execvp does; one with "/" is a path. The child starts with no signal blocked,
// every signal at its default action, and no descriptor of ours above 2.
std::expected<Ending, std::error_code> run_and_wait(std::string_view program,
                                                    std::span<const std::string> args,
                                                    Output output);

// Starts `program` like `run_and_wait` but returns at once. The child is reaped
// on the default GLib main context once it ends, so the caller must run that
// context (a GTK program does); the caller must not wait for it by any other means.
Result spawn_detached(std::string_view program, std::span<const std::string> args, Output output);

// The absolute path of the running executable.
std::expected<std::string, std::error_code> own_executable_path();

}  // namespace proc
