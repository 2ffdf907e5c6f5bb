// The path plugin's pure parts: POSIX path texts, the desktop's base
// directories from a given environment, and paths kept inside a directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/base_directory.h"
#include "shell/posix_path.h"

namespace shell {
namespace {

namespace pp = posix_path;

struct OnePath {
  // Rows fill these by position, so the order here is the column order of the table. Swapping two
  // of the strings still compiles and silently changes what each column checks.
  std::string path, normalize, dirname, basename, extname;
  bool absolute;
};

// Where POSIX path modules disagree, the row says which answer is ours.
const OnePath ONE_PATH[] = {
    {"", ".", ".", "", "", false},
    {"/", "/", "/", "", "", true},
    {"//", "/", "/", "", "", true},
    {".", ".", ".", ".", "", false},
    {"..", "..", ".", "..", "", false},
    {"./", "./", ".", ".", "", false},
    {"../", "../", ".", "..", "", false},
    {"..//", "../", ".", "..", "", false},
    {"a", "a", ".", "a", "", false},
    {"a/", "a/", ".", "a", "", false},
    {"a//", "a/", ".", "a", "", false},
    {"a/b/", "a/b/", "a", "b", "", false},
    {"./a", "a", ".", "a", "", false},
    {"a/./", "a/", "a", ".", "", false},
    {"/./", "/", "/", ".", "", true},
    {"a/..", ".", "a", "..", "", false},
    {"a/../", "./", "a", "..", "", false},
    {"/..", "/", "/", "..", "", true},
    {"/a/b/../../..", "/", "/a/b/../..", "..", "", true},
    {"a/b/../../..", "..", "a/b/../..", "..", "", false},
    {"../a/../../b", "../../b", "../a/../..", "b", "", false},
    {"a//b/./c/", "a/b/c/", "a//b/.", "c", "", false},
    {"/a//b", "/a/b", "/a", "b", "", true},  // the head without its repeated slash
    {"//a", "/a", "/", "a", "", true},       // "//" is no root of its own here
    {"/a/b/c", "/a/b/c", "/a/b", "c", "", true},
    {"a.tar.gz", "a.tar.gz", ".", "a.tar.gz", ".gz", false},
    {".bashrc", ".bashrc", ".", ".bashrc", "", false},
    {"/x/.bashrc", "/x/.bashrc", "/x", ".bashrc", "", true},
    {"..bashrc", "..bashrc", ".", "..bashrc", "", false},  // leading dots are the stem
    {"...", "...", ".", "...", "", false},
    {".a.b", ".a.b", ".", ".a.b", ".b", false},
    {"a.", "a.", ".", "a.", ".", false},
    {"a..", "a..", ".", "a..", ".", false},
    {"a/b.c/", "a/b.c/", "a", "b.c", ".c", false},
    {"/a.b/c", "/a.b/c", "/a.b", "c", "", true},
    {"a b/c d.e f", "a b/c d.e f", "a b", "c d.e f", ".e f", false},
};

TEST(PosixPath, OnePathCommands) {
  for (const OnePath& row : ONE_PATH) {
    // The five checks share a row and none stops the loop, so the trace names the input. The
    // quotes keep an empty path visible.
    SCOPED_TRACE("path \"" + row.path + "\"");
    // Normalizing keeps one trailing slash ("a//" gives "a/") and drops ".." only at the root.
    // "a/b/../../.." cancels b, then a, and keeps the last ".." because a relative path has
    // nothing left to cancel.
    EXPECT_EQ(pp::normalize(row.path), row.normalize);
    // Unlike normalize, dirname only cuts the last component and resolves nothing: "a/b/../../.."
    // gives "a/b/../..".
    EXPECT_EQ(pp::dirname(row.path), row.dirname);
    EXPECT_EQ(pp::basename(row.path), row.basename);
    // The extension starts at the last dot of the basename, leading dots aside: ".a.b" gives ".b",
    // "..." gives nothing, and "a.." gives a bare ".".
    EXPECT_EQ(pp::extname(row.path), row.extname);
    EXPECT_EQ(pp::is_absolute(row.path), row.absolute);
  }
}

// The suffix is plain text, not an extension, so "txt" cuts "a.txt" to "a.". It is cut once ("aa"
// less "a" is "a"), after trailing slashes are gone, and not at all when it is the whole name.
TEST(PosixPath, BasenameCutsASuffixThatLeavesAName) {
  struct Row {
    std::string path, suffix, expected;
  };
  const Row rows[] = {
      {"a.txt", ".txt", "a"},        {"/d/a.txt/", ".txt", "a"}, {"a.txt", "txt", "a."},
      {".txt", ".txt", ".txt"},      {"/a/b.txt", "b.txt", "b.txt"},
      {"a.txt", "", "a.txt"},        {"a.txt", ".gz", "a.txt"},  {"/", "/", ""},
      {"aa", "a", "a"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pp::basename(row.path, row.suffix), row.expected) << row.path << " " << row.suffix;
  }
}

// The two differ on a later absolute part: for "/a" and "/b", join appends to give "/a/b", while
// resolve starts over and gives "/b". Join also keeps a trailing slash that resolve drops. Empty
// parts add nothing to either.
TEST(PosixPath, JoinAndResolve) {
  using Parts = std::vector<std::string>;
  struct Row {
    Parts parts;
    std::string join, resolve;
  };
  // Two levels deep, so that "a", "..", ".." ends at "/work", one level up, while four ".." run
  // past the top and stop at "/".
  const std::string cwd = "/work/here";
  const Row rows[] = {
      {{}, ".", "/work/here"},
      {{""}, ".", "/work/here"},
      {{"", ""}, ".", "/work/here"},
      {{"", "a", ""}, "a", "/work/here/a"},
      {{"a", "b"}, "a/b", "/work/here/a/b"},
      {{"a/", "b/"}, "a/b/", "/work/here/a/b"},
      {{"a", "/"}, "a/", "/"},
      {{"/a", "/b"}, "/a/b", "/b"},
      {{"/foo/bar", "./baz"}, "/foo/bar/baz", "/foo/bar/baz"},
      {{"/foo/bar", "/tmp/file/"}, "/foo/bar/tmp/file/", "/tmp/file"},
      {{"a", "..", ".."}, "..", "/work"},
      {{"/", ".."}, "/", "/"},
      {{"..", "..", "..", ".."}, "../../../..", "/"},
      {{"/a/", ""}, "/a/", "/a"},
      {{"a//b", ".", "c"}, "a/b/c", "/work/here/a/b/c"},
  };
  for (const Row& row : rows) {
    std::string shown;
    for (const std::string& part : row.parts) shown += "\"" + part + "\" ";
    SCOPED_TRACE("parts " + shown);
    EXPECT_EQ(pp::join(row.parts), row.join);
    EXPECT_EQ(pp::resolve(row.parts, cwd), row.resolve);
  }
  // A root working directory must not yield "//x", and with no parts at all its only slash has to
  // stay.
  EXPECT_EQ(pp::resolve(Parts{"x"}, "/"), "/x");
  EXPECT_EQ(pp::resolve(Parts{}, "/"), "/");
}

// --- base directories ----------------------------------------------------------------------------

constexpr std::string_view ID = "io.example.app";

// Leaving out user_dirs stands for a missing configuration file, since the reader then returns
// nullopt. The account home differs from the HOME values used below, so a result shows which of
// the two was taken.
DirectoryInputs inputs_with(std::map<std::string, std::string, std::less<>> env,
                            std::optional<std::string> user_dirs = std::nullopt) {
  DirectoryInputs inputs;
  inputs.env = std::move(env);
  inputs.account_home = "/var/account";
  inputs.executable = "/opt/app/bin/app";
  // The text is captured by copy because the reader outlives this call; a reference to the
  // parameter would dangle once the inputs are returned.
  inputs.read_text = [user_dirs](const std::string& path) -> std::optional<std::string> {
    // Only the user-dirs configuration of the config directory is ever read.
    EXPECT_TRUE(path.ends_with("/user-dirs.dirs")) << path;
    return user_dirs;
  };
  return inputs;
}

std::string path_of(BaseDirectory directory, const DirectoryInputs& inputs) {
  auto path = base_directory_path(directory, inputs, ID);
  return path ? *path : "error: " + path.error();
}

using Expected = std::vector<std::pair<BaseDirectory, std::string>>;

void expect_paths(const DirectoryInputs& inputs, const Expected& expected) {
  for (const auto& [directory, path] : expected) {
    // The enum is cast because a scoped enum has no stream output, so a failure shows the
    // directory's number.
    EXPECT_EQ(path_of(directory, inputs), path) << static_cast<int>(directory);
  }
}

TEST(BaseDirectories, FromTheXdgVariables) {
  // The variables have distinct values, so a directory read from the wrong one shows up. The slash
  // at the end of "/x/config/" must be gone from the result.
  const auto inputs = inputs_with({{"HOME", "/h"},
                                   {"XDG_CONFIG_HOME", "/x/config/"},
                                   {"XDG_DATA_HOME", "/x/data"},
                                   {"XDG_CACHE_HOME", "/x/cache"},
                                   {"XDG_BIN_HOME", "/x/bin"},
                                   {"XDG_RUNTIME_DIR", "/run/user/7"},
                                   {"TMPDIR", "/scratch"}});
  // Data and LocalData share one root, and logs go below the data directory, not the cache.
  // Resource is the executable's directory: "/opt/app/bin/app" gives "/opt/app/bin".
  expect_paths(inputs, {
      {BaseDirectory::Home, "/h"},
      {BaseDirectory::Config, "/x/config"},
      {BaseDirectory::Data, "/x/data"},
      {BaseDirectory::LocalData, "/x/data"},
      {BaseDirectory::Cache, "/x/cache"},
      {BaseDirectory::Executable, "/x/bin"},
      {BaseDirectory::Runtime, "/run/user/7"},
      {BaseDirectory::Temp, "/scratch"},
      {BaseDirectory::Font, "/x/data/fonts"},
      {BaseDirectory::AppConfig, "/x/config/io.example.app"},
      {BaseDirectory::AppData, "/x/data/io.example.app"},
      {BaseDirectory::AppLocalData, "/x/data/io.example.app"},
      {BaseDirectory::AppCache, "/x/cache/io.example.app"},
      {BaseDirectory::AppLog, "/x/data/io.example.app/logs"},
      {BaseDirectory::Resource, "/opt/app/bin"},
      {BaseDirectory::Desktop, "/h/Desktop"},
  });
}

TEST(BaseDirectories, FallBackUnderTheHomeWhereAVariableIsMissingOrRelative) {
  // An empty or relative value counts as unset: "relative/config" leads to "/h/.config" and TMPDIR
  // "tmp" to "/tmp". Runtime has no fallback and reports an error instead.
  const auto inputs = inputs_with({{"HOME", "/h/"},
                                   {"XDG_CONFIG_HOME", "relative/config"},
                                   {"XDG_DATA_HOME", ""},
                                   {"TMPDIR", "tmp"}});
  expect_paths(inputs, {
      {BaseDirectory::Home, "/h"},
      {BaseDirectory::Config, "/h/.config"},
      {BaseDirectory::Data, "/h/.local/share"},
      {BaseDirectory::Cache, "/h/.cache"},
      {BaseDirectory::Executable, "/h/.local/bin"},
      {BaseDirectory::Font, "/h/.local/share/fonts"},
      {BaseDirectory::AppLog, "/h/.local/share/io.example.app/logs"},
      {BaseDirectory::Temp, "/tmp"},
      {BaseDirectory::Runtime, "error: runtime directory not available: XDG_RUNTIME_DIR is not set"},
  });
  // Without HOME, the account's home; without either, no directory below a home.
  EXPECT_EQ(path_of(BaseDirectory::AppCache, inputs_with({})), "/var/account/.cache/io.example.app");
  auto homeless = inputs_with({});
  // The helper always fills in the account home, so it has to be cleared here to reach the error.
  homeless.account_home.clear();
  EXPECT_EQ(path_of(BaseDirectory::Config, homeless),
            "error: home directory not available: HOME is not set and the account names none");
  // Stripping trailing slashes must spare the root itself, and a directory below it must not begin
  // with "//".
  EXPECT_EQ(path_of(BaseDirectory::Home, inputs_with({{"HOME", "/"}})), "/");
  EXPECT_EQ(path_of(BaseDirectory::Config, inputs_with({{"HOME", "/"}})), "/.config");
}

TEST(BaseDirectories, UserDirectoriesAsTheUserDirsConfigurationNamesThem) {
  // The lines cover indentation, spaces around "=", escaped quotes, a repeated key and an absolute
  // value without $HOME. Three must not count: a relative value, a key that merely begins with a
  // known name, and "$HOMEwards", where $HOME is not followed by a slash.
  const std::string user_dirs =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "  XDG_DOWNLOAD_DIR = \"$HOME/Down loads/\"\n"
      "XDG_MUSIC_DIR=\"/media/music\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Bilder \\\"neu\\\"\"\n"
      "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n"
      "XDG_TEMPLATES_DIR=\"$HOME/old\"\n"
      "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n"
      "XDG_VIDEOS_DIR=\"relative/videos\"\n"
      "XDG_DOCUMENTS_DIRX=\"$HOME/not-this\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOMEwards\"\n";
  const auto inputs = inputs_with({{"HOME", "/h"}}, user_dirs);
  // A rejected line reads the same as an absent one, so Video and Document report their variable
  // as not set.
  expect_paths(inputs, {
      {BaseDirectory::Desktop, "/h/Schreibtisch"},
      {BaseDirectory::Download, "/h/Down loads"},
      {BaseDirectory::Audio, "/media/music"},
      {BaseDirectory::Picture, "/h/Bilder \"neu\""},
      {BaseDirectory::Public, "/h"},
      {BaseDirectory::Template, "/h/Vorlagen"},  // the last line wins
      {BaseDirectory::Video,
       "error: video directory not available: XDG_VIDEOS_DIR is not set in "
       "/h/.config/user-dirs.dirs"},
      {BaseDirectory::Document,
       "error: document directory not available: XDG_DOCUMENTS_DIR is not set in "
       "/h/.config/user-dirs.dirs"},
  });
  // No configuration at all: only the desktop directory has a place of its own.
  const auto bare = inputs_with({{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}});
  EXPECT_EQ(path_of(BaseDirectory::Desktop, bare), "/h/Desktop");
  // The message names the file that was looked up, here below XDG_CONFIG_HOME and not below
  // "/h/.config".
  EXPECT_EQ(path_of(BaseDirectory::Download, bare),
            "error: download directory not available: XDG_DOWNLOAD_DIR is not set in "
            "/c/user-dirs.dirs");
}

// Pins both ends of the accepted range, 1 to 23. The numbers just outside, 0 and 24, give nullopt
// rather than an enum value without a name.
TEST(BaseDirectories, NumbersOfThePageApi) {
  EXPECT_EQ(base_directory_of(1), BaseDirectory::Audio);
  EXPECT_EQ(base_directory_of(23), BaseDirectory::Template);
  EXPECT_EQ(base_directory_of(0), std::nullopt);
  EXPECT_EQ(base_directory_of(24), std::nullopt);
  auto unknown_exe = inputs_with({{"HOME", "/h"}});
  unknown_exe.executable.clear();
  // With the executable path empty, this text becomes the reason in the Resource error.
  unknown_exe.executable_error = "No such file or directory";
  EXPECT_EQ(path_of(BaseDirectory::Resource, unknown_exe),
            "error: resource directory not available: No such file or directory");
}

// A ".." component is refused outright, even in "a/../b", which would end up inside the base.
// Names that merely contain dots, such as "..x" and "y..", pass.
TEST(BaseDirectories, APathStaysInsideItsDirectory) {
  struct Row {
    std::string relative, expected;
  };
  // The last row gives its length, 7, because a plain literal would end at the NUL and leave just
  // "a", a valid path. It also holds "..", yet the NUL is what gets reported.
  const Row rows[] = {
      {"", "/base"},
      {".", "/base"},
      {"a", "/base/a"},
      {"a/b/", "/base/a/b"},
      {"./a//b/.", "/base/a/b"},
      {"..x/y..", "/base/..x/y.."},
      {"/etc/passwd",
       "error: path `/etc/passwd` is absolute, and a path in a base directory must be relative"},
      {"..", "error: path `..` goes up with `..`, which could leave the base directory"},
      {"a/../../etc", "error: path `a/../../etc` goes up with `..`, which could leave the base directory"},
      {"a/../b", "error: path `a/../b` goes up with `..`, which could leave the base directory"},
      {std::string("a\0/../x", 7), "error: path holds a NUL character"},
  };
  for (const Row& row : rows) {
    auto path = path_inside("/base", row.relative);
    EXPECT_EQ(path ? *path : "error: " + path.error(), row.expected) << row.relative;
  }
  // A failure turns into an empty string here and so fails the comparison; a root base must not
  // double the slash.
  EXPECT_EQ(path_inside("/", "a").value_or(""), "/a");
}

}  // namespace
}  // namespace shell
