// Path texts taken apart and put together by POSIX rules, on the text alone:
// nothing here looks at the file system, so a symbolic link is a name like any
// other and ".." is applied to the text.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace shell::posix_path {

// "." and empty segments dropped, ".." applied (above the root it is dropped,
// in a relative path it is kept); a trailing slash is kept. "" is ".".
std::string normalize(std::string_view path);

// The non-empty parts joined with "/", then normalized; "." when every part is empty.
std::string join(std::span<const std::string> parts);

// The parts from the last to the first, each prepended until the path is
// absolute, then `cwd` (an absolute path) when none was; normalized, without a
// trailing slash. Empty parts are skipped.
std::string resolve(std::span<const std::string> parts, std::string_view cwd);

// Everything before the last name, trailing slashes ignored: "/" for a name at
// the root or a path of slashes, "." for a name without a slash or "".
std::string dirname(std::string_view path);

// The last name, trailing slashes ignored ("" for "" and "/"); `suffix` is cut
// off when the name ends with it and is longer than it.
std::string basename(std::string_view path, std::string_view suffix = {});

// The last name's extension: from its last "." to the end. Dots that begin the
// name are part of the stem, so ".bashrc", ".." and "..." have none.
std::string extname(std::string_view path);

bool is_absolute(std::string_view path);

}  // namespace shell::posix_path
