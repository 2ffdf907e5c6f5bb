// The installer's file name: what is kept of the page's name, and how the file
// is started once downloaded.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace lumvo {

inline constexpr std::array<std::string_view, 4> INSTALLER_EXTENSIONS = {".exe", ".msi",
                                                                         ".appimage", ".deb"};
inline constexpr std::size_t MAX_INSTALLER_NAME = 128;

enum class InstallerKind {
  SETUP_PROGRAM,   // ".exe", ".msi": run with "/S", "/UPDATE", "/R"
  APP_IMAGE,       // ".appimage": made executable and run without arguments
  DESKTOP_OPENER,  // anything else (".deb"): handed to "xdg-open"
};

// The last component of `filename` (after "/" or "\"), reduced to ASCII letters,
// digits, ".", "_" and "-", without "." at either end. Fails with "bad installer
// name" when that is empty or longer than MAX_INSTALLER_NAME bytes, and with
// "unsupported installer kind" when its lower-cased form has no accepted ending.
// The name keeps its case.
std::expected<std::string, std::string> clean_installer_name(std::string_view filename);

// By the lower-cased ending of a file name.
InstallerKind installer_kind(std::string_view file_name);

}  // namespace lumvo
