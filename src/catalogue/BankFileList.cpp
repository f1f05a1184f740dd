/*
 * Reads a bank's file list from XML and compares two lists. `read` keeps each `file` element that
 * has at least two attributes and whose path is safe after backslashes become slashes. The
 * accessors split entries into versions, paths or an array, and `changedPaths` turns a stored and
 * a fetched list into the paths a download must fetch again.
 */
#include "catalogue/BankFileList.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "codec/xml/dom_xml_document.h"
#include "codec/xml/dom_xml_element.h"

namespace talvenor {
namespace {

// Whether a part path stays inside the bank's folder and names a file.
bool isSafePartPath(std::string_view path) {
  // Any path holding a NUL is refused outright, since file system calls would cut it short there.
  if (path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    // When no slash remains, slash is npos and substr takes the rest. Example: "/images/a.png"
    // gives "", "images" and "a.png" and passes; "/images/" ends in an empty segment and fails;
    // "a/../b" fails on "..". An empty leading segment, from a leading slash, is allowed.
    const std::string_view segment = path.substr(start, slash - start);
    if (segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return !segment.empty();
    start = slash + 1;
  }
}

}  // namespace

std::optional<std::vector<BankFileEntry>> BankFileList::read(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto document = DomXMLDocument::initWithXMLString(std::string(text), 0, nullptr);
  DomXMLElementRef root = document ? document->rootElement() : nullptr;
  if (!root) return std::nullopt;
  std::vector<BankFileEntry> entries;
  for (const DomXMLElementRef& file : root->elementsForName("file")) {
    const DomXMLNodeList& attributes = file->attributes();
    if (attributes.size() < 2) continue;
    // An attribute with no string value reads as "".
    BankFileEntry entry{attributes[0]->stringValue().value_or(""), attributes[1]->stringValue().value_or("")};
    std::replace(entry.path.begin(), entry.path.end(), '\\', '/');
    if (!isSafePartPath(entry.path)) continue;
    entries.push_back(std::move(entry));
  }
  // A document that parses but has no usable file elements gives an empty list, not nullopt.
  return entries;
}

std::vector<std::string> BankFileList::versionsOf(const std::vector<BankFileEntry>& entries) {
  std::vector<std::string> versions;
  versions.reserve(entries.size());
  for (const BankFileEntry& entry : entries) versions.push_back(entry.version);
  return versions;
}

std::vector<std::string> BankFileList::pathsOf(const std::vector<BankFileEntry>& entries) {
  std::vector<std::string> paths;
  paths.reserve(entries.size());
  for (const BankFileEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

platform::ArrayRef BankFileList::pathArray(const std::vector<std::string>& paths) {
  auto array = platform::Array::make();
  for (const std::string& path : paths) array->addObject(platform::Value(path));
  return array;
}

std::vector<std::string> BankFileList::changedPaths(const std::vector<BankFileEntry>& stored,
                                                    const std::vector<BankFileEntry>& fetched) {
  // A path listed twice keeps its first version, as a download fetches it
  // once.
  std::unordered_map<std::string_view, std::string_view> storedVersions;
  // emplace keeps the first version of a path listed twice. The map holds views into `stored`,
  // which lives through the call.
  for (const BankFileEntry& entry : stored) storedVersions.emplace(entry.path, entry.version);
  std::vector<std::string> changed;
  std::set<std::string_view> marked;
  for (const BankFileEntry& entry : fetched) {
    const auto found = storedVersions.find(entry.path);
    // Example: stored {a:1, b:1} and fetched {a:1, b:2, c:1, c:3} give {b, c}. a matches; b has
    // another version; c is absent and is listed once.
    if (found != storedVersions.end() && found->second == entry.version) continue;
    if (marked.insert(entry.path).second) changed.push_back(entry.path);
  }
  return changed;
}

}  // namespace talvenor
