// The path plugin: the desktop's well-known directories, and path texts taken
// apart and put together by POSIX rules. Every command is pure: it answers from
// the text it gets and the process's environment, and no file is created. The
// one file read is the desktop's user-dirs configuration, the way GLib reads it.
//
// resolve_directory {directory, path?}  -> the directory, a text
//   directory: a BaseDirectory number of the page API (1 Audio ... 23 Template).
//   Home       HOME, else the account's home
//   Config     XDG_CONFIG_HOME, else ~/.config
//   Data, LocalData  XDG_DATA_HOME, else ~/.local/share
//   Cache      XDG_CACHE_HOME, else ~/.cache
//   Executable XDG_BIN_HOME, else ~/.local/bin
//   Runtime    XDG_RUNTIME_DIR, else an error
//   Font       the data directory + "/fonts"
//   Temp       TMPDIR, else "/tmp"
//   Resource   the directory of the running executable
//   AppConfig, AppData, AppLocalData, AppCache: that base directory + "/" + the
//              app identifier; AppLog: the data directory + "/" + identifier + "/logs"
//   Desktop, Document, Download, Audio (music), Picture, Public, Template, Video:
//              the entry of $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME/..." or an
//              absolute path); without one, Desktop is ~/Desktop and the others
//              are an error that names the missing entry.
//   A variable counts only when it holds an absolute path (the XDG rule). A
//   result has no trailing slash. A number outside 1-23 is "unknown base
//   directory N".
//   path: joined below the directory, with "." segments and repeated slashes
//   dropped and no trailing slash; "" gives the directory itself. An absolute
//   path or one with a ".." segment (even one that would come back inside) is
//   refused with an error, so that no answer names a place outside the
//   directory; so is a NUL. Links inside the directory are not followed.
//
// The text commands, as a POSIX path module answers (each text is a path):
//   normalize {path}    "." and empty segments dropped, ".." applied; ".." above
//                       the root is dropped ("/.." -> "/"), a relative path keeps
//                       the ones it cannot apply ("a/../.." -> ".."); a trailing
//                       slash is kept ("a/b/" -> "a/b/", "a/../" -> "./");
//                       "" -> ".", "//" -> "/".
//   join {paths}        the non-empty parts joined with "/", then normalized
//                       (so a trailing slash stays); no parts or only "" -> ".".
//   resolve {paths}     from the last part back to the first absolute one, else
//                       from the current working directory; normalized, never
//                       with a trailing slash; "" parts are skipped, so no parts
//                       is the working directory. An unreadable working
//                       directory is an error.
//   dirname {path}      trailing slashes ignored, the last name and the slashes
//                       before it cut off: "a/b/" -> "a", "/a//b" -> "/a",
//                       "/a" -> "/", "//a" -> "/", "a" -> ".", "" -> ".",
//                       "/" -> "/". Inner segments are not normalized.
//   basename {path, ext?}  the last name, trailing slashes ignored: "/a/b/" -> "b",
//                       "/" -> "", "" -> ""; `ext` (null or absent: none) is cut
//                       off when the name ends with it and is longer than it:
//                       ("a.txt", ".txt") -> "a", (".txt", ".txt") -> ".txt".
//   extname {path}      the last name from its last "." on: "a.tar.gz" -> ".gz",
//                       "a." -> ".", "b.c/" -> ".c"; the dots that begin a name
//                       belong to it, so ".bashrc", "..bashrc", ".." and "..."
//                       have "" and ".a.b" has ".b".
//   is_absolute {path}  true when the path begins with "/" ("" is false).
// Texts are taken byte for byte; nothing checks that a name exists.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace shell {

std::unique_ptr<Plugin> make_path_plugin();

}  // namespace shell
