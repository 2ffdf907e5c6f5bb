/*
 * Works on path texts alone; even the working directory comes in as an argument. normalize, join
 * and resolve all pass through applied_names and joined, whose result has no slash at either end,
 * so the callers put back the leading one and, where wanted, the trailing one. dirname, basename
 * and extname leave the segments as they are and only look for the last name.
 */
#include "shell/posix_path.h"

#include <vector>

namespace shell::posix_path {
namespace {

// The names of `path` with "." and empty ones dropped and ".." applied to the
// name before it. At the root there is nothing to go up to; a relative path
// keeps the ".." that it cannot apply.
std::vector<std::string_view> applied_names(std::string_view path, bool absolute) {
  // The names are views into the caller's text, which must outlive the vector.
  std::vector<std::string_view> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    // Without the npos case, npos + 1 would wrap to 0 and the loop would read the same last name
    // forever.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      names.push_back(name);
    } else if (!names.empty() && names.back() != "..") {
      // A kept ".." is never taken back by the next one: "a/../../b" gives "../b", while
      // "/a/../../b" gives "b" because the second ".." is dropped at the root.
      names.pop_back();
    } else if (!absolute) {
      names.push_back(name);
    }
  }
  return names;
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += '/';
    out += name;
  }
  return out;
}

// The length of `path` without its trailing slashes.
std::size_t end_of_names(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  return end;
}

}  // namespace

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  const bool trailing = path.ends_with('/');
  std::string body = joined(applied_names(path, absolute));
  if (body.empty()) {
    if (absolute) return "/";
    return trailing ? "./" : ".";
  }
  // The bare root has already returned, so this slash cannot double the leading one.
  if (trailing) body += '/';
  return absolute ? "/" + body : body;
}

std::string join(std::span<const std::string> parts) {
  std::string path;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    // An absolute part does not start afresh here, unlike in resolve: "a" and "/b" make "a//b",
    // then "a/b".
    if (!path.empty()) path += '/';
    path += part;
  }
  return normalize(path);
}

std::string resolve(std::span<const std::string> parts, std::string_view cwd) {
  std::string path;
  bool absolute = false;
  auto prepend = [&](std::string_view part) {
    if (part.empty()) return;
    // {"/x", "a", "../b"} grows from "../b" to "a/../b" to "/x/a/../b", then becomes "/x/b". Parts
    // before the last absolute one are not looked at.
    path = path.empty() ? std::string(part) : std::string(part) + "/" + path;
    absolute = is_absolute(part);
  };
  for (auto part = parts.rbegin(); part != parts.rend() && !absolute; ++part) prepend(*part);
  if (!absolute) prepend(cwd);
  std::string body = joined(applied_names(path, absolute));
  if (absolute) return "/" + body;
  return body.empty() ? "." : body;
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  std::size_t end = end_of_names(path);
  if (end == 0) return "/";
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string_view::npos) return ".";
  // The cut may leave more slashes: "/a//b" is cut at index 3 to "/a/", then shortened to "/a".
  end = end_of_names(path.substr(0, slash));
  if (end == 0) return "/";
  return std::string(path.substr(0, end));
}

std::string basename(std::string_view path, std::string_view suffix) {
  const std::size_t end = end_of_names(path);
  // For "" or only slashes, end - 1 would wrap round; the guard leads to an empty name.
  const std::size_t slash = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view name = path.substr(start, end - start);
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) {
    name.remove_suffix(suffix.size());
  }
  return std::string(name);
}

std::string extname(std::string_view path) {
  const std::string name = basename(path);
  const std::size_t stem = name.find_first_not_of('.');
  const std::size_t dot = name.rfind('.');
  // In "..a.b" the stem begins at 2 and the last dot is at 3, giving ".b"; in ".bashrc" the dot at
  // 0 lies before the stem at 1, so there is no extension.
  if (stem == std::string::npos || dot == std::string::npos || dot < stem) return "";
  return name.substr(dot);
}

}  // namespace shell::posix_path
