/*
 * Serves files from a list of folder roots. A request path is first checked to be a plain relative
 * path. It is then tried under each root in turn, and the first regular file found becomes a reply
 * whose content type comes from the extension, with range support on. The cover endpoint builds
 * its path from a numeric id, and the no-picture endpoints map fixed GIF paths to PNG files; both
 * go through fileReply and answer a 404 HTML page when no root holds the file.
 */
#include "standin/static_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace talvenor::standin {

namespace {

namespace fs = std::filesystem;

bool isServablePath(const std::string& path) {
  // The path needs a slash plus at least one more character, so "/" alone, "" and "images/a.png"
  // are all refused.
  if (path.size() < 2 || path.front() != '/' || path.find('\0') != std::string::npos) return false;
  if (path.find('\\') != std::string::npos) return false;
  std::stringstream segments(path.substr(1));
  std::string segment;
  while (std::getline(segments, segment, '/')) {
    // Checking every segment keeps the path below each root: "/a//b", "/./a" and "/images/../x"
    // all fail here.
    if (segment.empty() || segment == "." || segment == "..") return false;
  }
  // A trailing slash names a folder, which is never served.
  return path.back() != '/';
}

std::string contentTypeFor(const std::string& path) {
  const auto dot = path.rfind('.');
  // Only the text after the last dot counts, so "/a.tar.zip" is a zip. Matching is case-sensitive,
  // so ".PNG" falls through to octet-stream.
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  if (ext == "zip") return "application/zip";
  if (ext == "png") return "image/png";
  if (ext == "html") return "text/html; charset=utf-8";
  if (ext == "xml") return "text/xml; charset=utf-8";
  if (ext == "txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

std::optional<Reply> fileReply(const std::vector<std::string>& roots, const std::string& path) {
  if (!isServablePath(path)) return std::nullopt;
  for (const std::string& root : roots) {
    // substr(1) drops the leading slash; an absolute right-hand side would replace root under
    // operator/.
    const fs::path file = fs::path(root) / path.substr(1);
    std::error_code ec;
    // Missing files, folders and stat errors (reported through ec, not thrown) all move on to the
    // next root.
    if (!fs::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    Reply reply;
    reply.contentType = contentTypeFor(path);
    reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    reply.servesRanges = true;
    return reply;
  }
  return std::nullopt;
}

void addCoverEndpoint(Routes& routes, std::vector<std::string> webRoots) {
  routes.add("GET", "/app/GetImgUrl.ashx", [webRoots = std::move(webRoots)](const Exchange& exchange) {
    const std::string id = exchange.request.field("id").value_or("");
    // Only digits are accepted, so "12" becomes "/images/covers/12.png", while "1a" or an empty id
    // answers 404 without touching the disk.
    const bool plainId = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
    auto cover = plainId ? fileReply(webRoots, "/images/covers/" + id + ".png") : std::nullopt;
    if (!cover) return Reply{404, "text/html; charset=utf-8", "<html><body><h1>404 Not Found</h1></body></html>\n"};
    return *cover;
  });
}

void addNoPictureEndpoints(Routes& routes, std::vector<std::string> webRoots) {
  const std::pair<const char*, const char*> pictures[] = {{"/Images/nopic.gif", "/images/nopic.png"},
                                                          {"/Images/nopic_big.gif", "/images/nopic_big.png"}};
  for (const auto& [path, file] : pictures) {
    // Each route captures its own copy of the roots and its own file path.
    routes.add("GET", path, [webRoots, file = file](const Exchange&) {
      auto picture = fileReply(webRoots, file);
      if (!picture) return Reply{404, "text/html; charset=utf-8", "<html><body><h1>404 Not Found</h1></body></html>\n"};
      return *picture;
    });
  }
}

}  // namespace talvenor::standin
