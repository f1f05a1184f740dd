// BankFileList: a bank's file list ("update.xml"), the parts of its package
// in order, each with its version. The root element's name is not read;
// each `file` element under it gives one part by the position of its
// attributes: the first is the version (compared as text), the second the
// part's path, in which every "\" becomes "/".
//
// The list comes from the package host, so it is read defensively: only
// `file` elements count (comments and other elements between them shift
// nothing), an element with fewer than two attributes is skipped, and a
// path that could leave the bank's folder (a "." or ".." segment, a NUL)
// or names no file (an empty last segment) is skipped.
//
// Thread safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/collections.h"

namespace talvenor {

struct BankFileEntry {
  std::string version;
  std::string path;  // "/images/a.png"
  bool operator==(const BankFileEntry&) const = default;
};

class BankFileList final {
 public:
  BankFileList() = delete;

  // The entries of the text; none when it has no root element (it does not
  // parse).
  static std::optional<std::vector<BankFileEntry>> read(std::string_view text);

  static std::vector<std::string> versionsOf(const std::vector<BankFileEntry>& entries);
  static std::vector<std::string> pathsOf(const std::vector<BankFileEntry>& entries);
  // The paths as an array of strings, as the downloader takes them.
  static platform::ArrayRef pathArray(const std::vector<std::string>& paths);

  // The paths of `fetched` to fetch again over `stored`: each path that
  // `stored` does not list, or lists with another version, once, in the
  // order of `fetched`. Paths only `stored` lists mark nothing.
  static std::vector<std::string> changedPaths(const std::vector<BankFileEntry>& stored,
                                               const std::vector<BankFileEntry>& fetched);
};

}  // namespace talvenor
