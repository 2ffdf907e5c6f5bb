/*
 * Takes the process from its raw arguments to the event loop. shell_main first validates the
 * arguments and gives the headless modes their chance to end the process, then fixes the
 * environment, works out the title and start address, and builds the application from a context
 * made on a separate thread. setup_app is reached through the callback registered on the builder.
 * Failures detected here go through fail_startup, which prints to stderr and aborts.
 */
#include "src/main/startup.h"

#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "lumvo/product.h"
#include "manifest/app_context.h"
#include "manifest/page_assets.h"
#include "shell/app.h"
#include "src/main/dispatcher.h"
#include "src/main/headless_modes.h"
#include "src/main/setup.h"

namespace lumvo {

namespace {

[[noreturn]] void fail_startup(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

std::vector<std::string> collect_arguments(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Checked before anything else reads the arguments, so later steps can treat them as UTF-8
    // text.
    if (!is_valid_utf8(arg)) fail_startup("argument " + std::to_string(i) + " is not valid UTF-8");
    args.emplace_back(arg);
  }
  return args;
}

struct ManifestJob {
  std::unique_ptr<const shell::Assets> assets;
  std::optional<shell::AppContext> context;
};

void* manifest_thread_main(void* data) {
  auto* job = static_cast<ManifestJob*>(data);
  job->context = manifest::build_app_context(std::move(job->assets));
  return nullptr;
}

// The job lives in this stack frame and is shared with the thread without a lock; that works
// because the join comes before the context is read and before the frame goes away.
shell::AppContext run_manifest_thread(std::unique_ptr<const shell::Assets> assets) {
  static constexpr std::size_t STACK_SIZE = 8 * 1024 * 1024;
  ManifestJob job{std::move(assets), std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, STACK_SIZE) != 0 ||
      pthread_create(&thread, &attr, manifest_thread_main, &job) != 0) {
    fail_startup("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return std::move(*job.context);
}

}  // namespace

void set_env_default_one(const char* name) {
  // The last argument makes setenv replace an existing value; keeping one is left to the getenv
  // test in set_webkit_env_defaults.
  if (setenv(name, "1", 1) != 0) {
    fail_startup(std::string("failed to set the environment variable ") + name + ": " +
                 std::strerror(errno));
  }
}

void set_webkit_env_defaults() {
  for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    if (std::getenv(name) == nullptr) set_env_default_one(name);
  }
}

void shell_main(int argc, char** argv) {
  std::vector<std::string> args = collect_arguments(argc, argv);
  run_headless_modes(args);  // ends the process when a headless flag is given

  // Written while this is the only thread, before the webview library starts.
  set_webkit_env_defaults();

  StartupParams params{window_title_for_locale(), choose_start_url(args)};

  shell::Builder builder;  // makes the invoke key
  builder.invoke_handler(handle_invoke);
  // mutable lets the callback move params out, so it can supply them only once.
  builder.setup([params = std::move(params)](shell::App& app) mutable {
    return setup_app(app, std::move(params));
  });
  // The panel and the sign-in hand-off both load from the platform host.
  builder.prefetch_dns(std::string(product::PLATFORM_HOST));

  shell::AppContext context = run_manifest_thread(manifest::make_page_assets());

  auto app = builder.build(std::move(context));
  if (!app) fail_startup("error while running lumvo desktop shell: " + app.error());
  (*app)->run();
}

}  // namespace lumvo
