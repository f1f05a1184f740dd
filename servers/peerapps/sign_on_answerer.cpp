/*
 * Reads a peer's sign-on request out of an incoming URL, fetches the request dictionary the
 * application left on a pasteboard, and writes the answer back. Requests are parsed by requestOf,
 * and newestRequest lets a caller scan only the URLs it has not yet handled. Either answer entry
 * point ends in leaveAndOpen, which archives the answer dictionary. It then puts that archive on
 * the same pasteboard the request used and opens the reply URL from this peer's bundle identifier.
 * The Pim data is loaded once at construction and drives only the login answer.
 */
#include "peerapps/sign_on_answerer.h"

#include "peers/peer_data.h"
#include "peers/peers_server.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/percent_escape.h"
#include "platform/ui/application.h"
#include "platform/ui/pasteboard.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor::peerapps {

namespace {

constexpr const char* kPasteboardType = "zvappDataType";

// The non-empty segments of a path, unescaped.
std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The "<=" lets the last segment be taken: at start == size, find gives npos, clamped to size,
  // so nothing is pushed and start passes the end.
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Yields only the one character after "generalpastboard=", or an empty string when the key ends
// the query, which requestOf then rejects.
std::optional<std::string> generalFlag(const platform::URL& url) {
  const std::string query = url.query().value_or("");
  constexpr std::string_view kKey = "generalpastboard=";
  const size_t at = query.find(kKey);
  if (at == std::string::npos) return std::nullopt;
  return query.substr(at + kKey.size(), 1);
}

}  // namespace

SignOnAnswerer::SignOnAnswerer(std::string bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier)) {
  std::string error;
  // A load failure is ignored and leaves data_ null, which makes every login answer a cancel.
  data_ = peers::PeerData::loadPim(peers::defaultPeerDataDir(), &error);
}

std::optional<SignOnAnswerer::Request> SignOnAnswerer::requestOf(const platform::URL& url) {
  const auto flag = generalFlag(url);
  // Only the path is parsed; the URL's host plays no part.
  const std::vector<std::string> parts = segments(url.path());
  if (!flag || (*flag != "0" && *flag != "1") || parts.size() < 2 || parts.size() > 3) return std::nullopt;
  // For "?generalpastboard=1" with path "/myapp/board", this gives {"myapp", "board", true, "0"},
  // since a two-segment path is a login.
  Request request{parts[0], parts[1], *flag == "1", parts.size() == 3 ? parts[2] : "0"};
  return request;
}

std::optional<SignOnAnswerer::Request> SignOnAnswerer::newestRequest(const std::vector<platform::URL>& received,
                                                                     size_t from) {
  // Walks from the newest URL back to index `from`, so a `from` at or past the end finds nothing.
  for (size_t i = received.size(); i > from; --i) {
    if (auto request = requestOf(received[i - 1])) return request;
  }
  return std::nullopt;
}

platform::DictionaryRef SignOnAnswerer::payloadOf(const Request& request) {
  std::optional<platform::Data> data;
  // A general request names an item type on the general pasteboard; any other names a pasteboard,
  // which is looked up without being created and read under kPasteboardType.
  if (request.general) {
    data = platform::Pasteboard::generalPasteboard()->dataForPasteboardType(request.pasteboard);
  } else if (auto board = platform::Pasteboard::pasteboardWithName(request.pasteboard, false)) {
    data = board->dataForPasteboardType(kPasteboardType);
  }
  if (!data) return nullptr;
  return platform::KeyedUnarchiver::unarchiveObjectWithData(*data, platform::UnarchiveOptions{}).asDictionary();
}

bool SignOnAnswerer::answerLogin(const Request& request, bool approve, std::string* error) const {
  const auto payload = payloadOf(request);
  // Both ids must match and both dictionaries must be present; a missing payload or missing Pim
  // data counts as a mismatch.
  const bool idsMatch = payload && data_ && payload->stringForKey("app_id") == data_->stringForKey("app_id") &&
                        payload->stringForKey("client_id") == data_->stringForKey("client_id");
  const auto login = data_ ? data_->objectForKey("login").asDictionary() : nullptr;
  // Approving still cancels unless the ids match and the data has a "login" dictionary.
  const platform::DictionaryRef answer = approve && idsMatch && login
                                             ? login
                                             : platform::Dictionary::make({{"user_cancelled", "YES"}});
  // Login answers always use command "0", the command a login request carries.
  return leaveAndOpen(request, answer, "0", error);
}

bool SignOnAnswerer::answerWithResponse(const Request& request, const APIResponse& response,
                                        const std::optional<std::string>& command, std::string* error) const {
  const auto archive = response.archivedData();
  if (!archive) {
    *error = "the response cannot be archived";
    return false;
  }
  // An explicit `command` replaces the request's own in the reply URL.
  return leaveAndOpen(request, platform::Dictionary::make({{"response_data", *archive}}),
                      command.value_or(request.command), error);
}

bool SignOnAnswerer::leaveAndOpen(const Request& request, const platform::DictionaryRef& answer,
                                  const std::string& command, std::string* error) const {
  const auto archive = platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(answer));
  // Uses the same pasteboard and item type as payloadOf, except that a named pasteboard is created
  // here if it does not yet exist.
  const auto board = request.general ? platform::Pasteboard::generalPasteboard()
                                     : platform::Pasteboard::pasteboardWithName(request.pasteboard, true);
  const std::string type = request.general ? request.pasteboard : kPasteboardType;
  // The pasteboard is written before the URL is built, so an answer can be left even when no URL
  // can be made from the scheme.
  if (!archive || !board || !board->setData(*archive, type)) {
    *error = "the answer cannot be left on the pasteboard";
    return false;
  }
  const auto url = platform::URL::URLWithString(request.appScheme + "://zvapp/oauth/" +
                                                platform::addingPercentEscapes(command, {}, "/?#") +
                                                "?generalpastboard=" + (request.general ? "1" : "0"));
  if (!url) {
    *error = "no answer URL for the scheme " + request.appScheme;
    return false;
  }
  platform::Application::sharedApplication()->openURLFromApplication(*url, bundleIdentifier_);
  return true;
}

}  // namespace talvenor::peerapps
