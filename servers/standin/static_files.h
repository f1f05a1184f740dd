// Files the package host and the web host serve: the first of several
// folders that holds the requested path answers it, with a content type
// from the extension and Range support.
//
// Thread safety: pure functions; the file system is only read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/routes.h"

namespace talvenor::standin {

// The reply for the decoded request path, or nullopt when no folder holds
// it. Paths with "..", "." or empty segments, or a NUL, are never served.
std::optional<Reply> fileReply(const std::vector<std::string>& roots, const std::string& path);

// The question-bank service's cover by bank id ("/app/GetImgUrl.ashx?id="),
// the web host's "images/covers/<id>.png"; 404 for an unknown id.
void addCoverEndpoint(Routes& routes, std::vector<std::string> webRoots);

// The web host's pictures for banks without covers, "/Images/nopic.gif" and
// "/Images/nopic_big.gif" (PNG pictures; readers go by the content).
void addNoPictureEndpoints(Routes& routes, std::vector<std::string> webRoots);

}  // namespace talvenor::standin
