// The application's built-in pages: constant entries stored Brotli-compressed and
// decompressed afresh on every lookup, served by the shell's app-asset scheme.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"

namespace lumvo::manifest {

class PageAssets final : public shell::Assets {
 public:
  // `entries` maps a path that begins with "/" to its Brotli-compressed bytes;
  // the bytes are borrowed and must outlive the assets (they are program constants).
  explicit PageAssets(std::map<std::string_view, std::string_view> entries);

  // Exact byte-for-byte path match. Stored bytes that do not decompress abort the
  // process: they are built into the program, so that can only be a build defect.
  std::optional<std::string> get(std::string_view path) const override;
  std::vector<std::string> csp_hashes(std::string_view html_path) const override;
  void for_each(
      const std::function<void(std::string_view path, std::string_view stored)>& f) const override;

 private:
  std::map<std::string_view, std::string_view> entries_;
  std::vector<std::string> global_csp_hashes_;
  std::map<std::string_view, std::vector<std::string>> page_csp_hashes_;
};

// The pages built into this program: the placeholder "/index.html".
std::unique_ptr<const shell::Assets> make_page_assets();

}  // namespace lumvo::manifest
