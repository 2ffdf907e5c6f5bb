// Built-in pages, kept compressed in the program and inflated on demand.
#include "manifest/page_assets.h"

#include <brotli/decode.h>

#include <cstdint>
#include <utility>

#include "lumvo/manifest/page_data.h"
#include "manifest/fatal.h"

namespace lumvo::manifest {
namespace {

// Inflates a whole Brotli stream; nullopt when the bytes are not one complete stream.
std::optional<std::string> brotli_decompress(std::string_view stored) {
  // The destroy function is the pointer's deleter, so each return below frees the decoder.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) fatal("brotli: cannot create a decoder");

  std::string out;
  std::size_t available_in = stored.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(stored.data());
  char chunk[4096];
  // The input pair lives outside the loop because the decoder advances it from call to call; the
  // output pair is reset each round to reuse the chunk. A page of 10000 bytes takes three rounds:
  // 4096, 4096 and 1808.
  while (true) {
    std::size_t available_out = sizeof chunk;
    auto next_out = reinterpret_cast<std::uint8_t*>(chunk);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // available_out now holds the unused room, so a last round that leaves 2288 of 4096 free
    // appends 1808 bytes. This must come before the switch, or the final piece would be lost on
    // success.
    out.append(chunk, sizeof chunk - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the entry is not what was stored.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated: all input was given
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace

PageAssets::PageAssets(std::map<std::string_view, std::string_view> entries)
    : entries_(std::move(entries)) {}

// An empty result means only that the path is unknown.
std::optional<std::string> PageAssets::get(std::string_view path) const {
  const auto it = entries_.find(path);
  if (it == entries_.end()) return std::nullopt;
  auto bytes = brotli_decompress(it->second);
  if (!bytes) fatal("built-in asset " + std::string(path) + " does not decompress");
  return bytes;
}

// Works on a copy, so the shared list stays unchanged. Global hashes come first, then the page's
// own; a path without an entry gets the global ones alone, and duplicates are kept.
std::vector<std::string> PageAssets::csp_hashes(std::string_view html_path) const {
  std::vector<std::string> hashes = global_csp_hashes_;
  if (const auto it = page_csp_hashes_.find(html_path); it != page_csp_hashes_.end()) {
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  }
  return hashes;
}

// Visits entries in ascending path order and passes the bytes still compressed; only get inflates
// them.
void PageAssets::for_each(
    const std::function<void(std::string_view path, std::string_view stored)>& f) const {
  for (const auto& [path, stored] : entries_) f(path, stored);
}

std::unique_ptr<const shell::Assets> make_page_assets() {
  return std::make_unique<const PageAssets>(
      std::map<std::string_view, std::string_view>{{"/index.html", embedded::INDEX_HTML_BR}});
}

}  // namespace lumvo::manifest
