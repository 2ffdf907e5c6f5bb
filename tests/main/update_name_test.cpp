// What is kept of the page's installer name, and how each kind is started.
#include <gtest/gtest.h>

#include <string>

#include "src/main/update_name.h"

namespace lumvo {
namespace {

std::string shown(const std::expected<std::string, std::string>& name) {
  return name ? "name " + *name : "error " + name.error();
}

TEST(CleanInstallerName, KeepsTheLastComponentsSafeCharacters) {
  const std::string a124(124, 'a');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lumvo-2.0_x64.AppImage", "name lumvo-2.0_x64.AppImage"},
      // Windows folders, an upper-case ending kept as it is.
      {"C:\\Users\\me\\Downloads\\Lumvo Setup 2.0.EXE", "name LumvoSetup2.0.EXE"},
      {"a/b\\c/d.msi", "name d.msi"},
      // Climbing components: only the last name is left.
      {"../../../etc/cron.d/lumvo.deb", "name lumvo.deb"},
      {"..\\..\\lumvo.deb", "name lumvo.deb"},
      {"..lumvo.deb..", "name lumvo.deb"},
      // The limit counts what is left after cleaning: 128 bytes pass, 129 do not.
      {a124 + ".deb", "name " + a124 + ".deb"},
      {"a" + a124 + ".deb", "error bad installer name"},
      {" " + a124 + ".deb", "name " + a124 + ".deb"},
      {"." + a124 + ".deb.", "name " + a124 + ".deb"},
      {"", "error bad installer name"},
      {"...", "error bad installer name"},
      {"dir/", "error bad installer name"},
      {"\xd9\x84\xdb\x8c\xd9\x88\xd9\x85\xd9\x88", "error bad installer name"},
      // Look-alike letters of other scripts are dropped, and the ending with them.
      {"lumvo.\xd0\xb0ppimage", "error unsupported installer kind"},           // Cyrillic a
      {"setup.\xd0\xb5\xd1\x85\xd0\xb5", "error unsupported installer kind"},  // Cyrillic e, h, e
      {"setup.\xef\xbd\x85xe", "error unsupported installer kind"},            // full-width e
      {"setup.exe.txt", "error unsupported installer kind"},
      {"lumvo.tar.gz", "error unsupported installer kind"},
      {".deb", "error unsupported installer kind"},
      {"setup.ex e", "name setup.exe"},
  };
  for (const auto& [filename, expected] : cases) {
    SCOPED_TRACE(filename);
    EXPECT_EQ(shown(clean_installer_name(filename)), expected);
  }
}

TEST(InstallerKind, GoesByTheLowerCasedEnding) {
  const std::vector<std::pair<std::string, InstallerKind>> cases = {
      {"Setup.EXE", InstallerKind::SETUP_PROGRAM},  {"setup.Msi", InstallerKind::SETUP_PROGRAM},
      {"Lumvo.AppImage", InstallerKind::APP_IMAGE}, {"lumvo.deb", InstallerKind::DESKTOP_OPENER},
      {"lumvo.DEB", InstallerKind::DESKTOP_OPENER},
  };
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(installer_kind(name), kind);
  }
}

}  // namespace
}  // namespace lumvo
