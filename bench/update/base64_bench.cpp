// The update chunk decoder on a chunk of 1 MiB of data: plain base64 as a page's btoa writes it,
// the same broken into lines of 76 characters (the slower path around white space), and a chunk
// with a bad byte at its end (all of it is read before it fails).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "src/main/base64.h"

namespace {

constexpr std::size_t CHUNK = 1 << 20;

std::string encoded_chunk() {
  static constexpr char ALPHABET[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(1);
  std::string out;
  out.reserve(CHUNK / 3 * 4 + 4);
  for (std::size_t i = 0; i < CHUNK; i += 3) {
    const std::uint32_t v = random() & 0xFFFFFF;
    for (int shift = 18; shift >= 0; shift -= 6) out += ALPHABET[v >> shift & 63];
  }
  return out;
}

std::string with_line_breaks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 76) out += text.substr(i, 76) + "\r\n";
  return out;
}

void run(benchmark::State& state, const std::string& text, bool succeeds) {
  const std::size_t bytes = encoded_chunk().size() / 4 * 3;
  for (auto _ : state) {
    auto decoded = lumvo::decode_base64(text);
    if (decoded.has_value() != succeeds) state.SkipWithError("unexpected outcome");
    benchmark::DoNotOptimize(decoded);
  }
  // Throughput in decoded bytes, the unit of the whole-program figures.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_DecodePlain(benchmark::State& state) {
  static const std::string text = encoded_chunk();
  run(state, text, true);
}
void BM_DecodeLines(benchmark::State& state) {
  static const std::string text = with_line_breaks(encoded_chunk());
  run(state, text, true);
}
void BM_DecodeBadAtEnd(benchmark::State& state) {
  static const std::string text = encoded_chunk() + "*";
  run(state, text, false);
}

}  // namespace

BENCHMARK(BM_DecodePlain);
BENCHMARK(BM_DecodeLines);
BENCHMARK(BM_DecodeBadAtEnd);
BENCHMARK_MAIN();
