// The permission check of one page call against the application's authority: a call
// that two grants admit, a key that the table lacks, and a granted key from a window
// that no grant covers.
#include <benchmark/benchmark.h>

#include <lumvo/product.h>

#include <string>

#include "permission_authority.h"
#include "shell/acl/check_page_call.h"

namespace {

const std::string PAGE = "https://" + std::string(lumvo::product::PLATFORM_HOST) +
                         "/app/vantle?standalone=1&sv=1.0.0.13";

void run(benchmark::State& state, std::string_view key, std::string_view window, bool admit) {
  const auto authority = lumvo::manifest::build_permission_authority();
  const auto page = url::Url::parse(PAGE);
  if (!page) {
    state.SkipWithError("page URL does not parse");
    return;
  }
  for (auto _ : state) {
    auto verdict = shell::acl::check_page_call(*authority, key, *page, window, window);
    if (verdict.has_value() != admit) state.SkipWithError("unexpected verdict");
    benchmark::DoNotOptimize(verdict);
  }
}

void BM_CheckPageCallAdmitted(benchmark::State& state) {
  run(state, "plugin:window|title", "main", true);
}
void BM_CheckPageCallRefusedNoKey(benchmark::State& state) {
  run(state, "plugin:window|start_dragging", "main", false);
}
void BM_CheckPageCallRefusedLabel(benchmark::State& state) {
  run(state, "tts_speak", "lumvo-game", false);
}

BENCHMARK(BM_CheckPageCallAdmitted);
BENCHMARK(BM_CheckPageCallRefusedNoKey);
BENCHMARK(BM_CheckPageCallRefusedLabel);

}  // namespace

BENCHMARK_MAIN();
