/*
 * Pure text operations on "/"-separated paths that never touch the disk. Most operations first
 * pass the input through collapsed(), so repeated and trailing separators are gone before the last
 * separator or dot is looked for. The extension operations share extensionDot() to find the dot,
 * so a hidden file's leading dot is never taken as an extension. pathComponents() works on the raw
 * text instead, so it can report a leading root and a trailing separator as "/" components.
 */
#include "platform/foundation/string_path.h"

namespace talvenor::platform {

namespace {

// The path with repeated separators collapsed and a trailing separator
// removed (the root stays "/").
std::string collapsed(std::string_view path) {
  // An empty path stays empty; a run of separators keeps only its first, so "a//b///" becomes
  // "a/b/" before the trailing separator is dropped.
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The position of the dot that starts the extension of the last component
// of a collapsed path, or npos. A leading dot names a hidden file, not an
// extension.
std::size_t extensionDot(const std::string& path) {
  // The last dot is searched across the whole path, so a dot in an earlier component, as in
  // "/a.b/c", lies before nameStart and counts as no extension.
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= nameStart || dot + 1 == path.size()) return std::string::npos;
  return dot;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
  const std::string p = collapsed(path);
  if (p == "/") return p;
  // On a collapsed path "/tmp/" has become "/tmp", so the last separator is at 0 and the component
  // is "tmp".
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string pathExtension(std::string_view path) {
  const std::string p = collapsed(path);
  const std::size_t dot = extensionDot(p);
  return dot == std::string::npos ? std::string() : p.substr(dot + 1);
}

std::string stringByDeletingLastPathComponent(std::string_view path) {
  const std::string p = collapsed(path);
  if (p == "/") return p;
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos) return std::string();
  // The separator at 0 is the root's own, so "/tmp" gives "/" rather than "".
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string stringByDeletingPathExtension(std::string_view path) {
  const std::string p = collapsed(path);
  const std::size_t dot = extensionDot(p);
  return dot == std::string::npos ? p : p.substr(0, dot);
}

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
  if (path.empty()) return collapsed(component);
  if (component.empty()) return collapsed(path);
  // Joining with a separator and collapsing afterwards lets "/" + "a" give "/a" instead of "//a",
  // and "a/" + "/b" give "a/b".
  std::string joined(path);
  joined.push_back('/');
  joined.append(component);
  return collapsed(joined);
}

std::string stringByAppendingPathExtension(std::string_view path, std::string_view extension) {
  if (path.empty()) return std::string();
  std::string p = collapsed(path);
  // The root takes no extension and is returned unchanged.
  if (p == "/") return p;
  p.push_back('.');
  p.append(extension);
  return p;
}

std::vector<std::string> pathComponents(std::string_view path) {
  std::vector<std::string> components;
  if (path.empty()) return components;
  // The raw path is read here, not the collapsed one, so a leading separator becomes a "/"
  // component and each run of separators splits once.
  if (path.front() == '/') components.emplace_back("/");
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i > start) components.emplace_back(path.substr(start, i - start));
  }
  // A trailing separator adds a final "/" only after at least two components, so "/tmp/" gives
  // ["/", "tmp", "/"] but "tmp/" gives ["tmp"].
  if (path.size() > 1 && path.back() == '/' && components.size() > 1) components.emplace_back("/");
  return components;
}

std::string pathWithComponents(const std::vector<std::string>& components) {
  std::string joined;
  for (const auto& component : components) {
    if (component.empty()) continue;
    // After a "/" component the text already ends in a separator, so none is added; collapsed()
    // then removes any separators the components themselves bring.
    if (!joined.empty() && joined.back() != '/') joined.push_back('/');
    joined.append(component);
  }
  return collapsed(joined);
}

// A leading "~" also counts as absolute.
bool isAbsolutePath(std::string_view path) { return !path.empty() && (path.front() == '/' || path.front() == '~'); }

}  // namespace talvenor::platform
