// Only ASCII survives the cleaning: a name spelled with look-alike letters of
// another script loses them instead of passing for an accepted ending.
#include "src/main/update_name.h"

#include <algorithm>

namespace lumvo {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::expected<std::string, std::string> clean_installer_name(std::string_view filename) {
  if (const auto slash = filename.find_last_of("/\\"); slash != std::string_view::npos) {
    filename.remove_prefix(slash + 1);
  }
  std::string name;
  for (char c : filename) {
    if (is_ascii_alnum(c) || c == '.' || c == '_' || c == '-') name += c;
  }
  const auto first = name.find_first_not_of('.');
  if (first == std::string::npos) return std::unexpected("bad installer name");
  name = name.substr(first, name.find_last_not_of('.') - first + 1);
  if (name.size() > MAX_INSTALLER_NAME) return std::unexpected("bad installer name");
  const std::string lower = ascii_lower(name);
  if (std::ranges::none_of(INSTALLER_EXTENSIONS,
                           [&](std::string_view ending) { return lower.ends_with(ending); })) {
    return std::unexpected("unsupported installer kind");
  }
  return name;
}

InstallerKind installer_kind(std::string_view file_name) {
  const std::string lower = ascii_lower(file_name);
  if (lower.ends_with(".exe") || lower.ends_with(".msi")) return InstallerKind::SETUP_PROGRAM;
  if (lower.ends_with(".appimage")) return InstallerKind::APP_IMAGE;
  return InstallerKind::DESKTOP_OPENER;
}

}  // namespace lumvo
