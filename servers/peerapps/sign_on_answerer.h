// How the simulated Pim and ZAver applications take the application's
// sign-on requests and answer them.
//
// A request is a URL opened into the peer: "<its scheme>://<host>/<the
// application's scheme>/<pasteboard>[/<command>]?generalpastboard=0|1",
// with the request dictionary archived on the named pasteboard (item type
// "zvappDataType") or on the general pasteboard under the type named in
// the URL. Answering checks the request's "app_id" and "client_id" against
// the Pim data (servers/data/peers/pim.json), puts the answer dictionary
// on the pasteboard the request used, and opens
// "<the application's scheme>://zvapp/oauth/<command>?generalpastboard=0|1"
// into the application: the data's "login" values when the user approves,
// {"user_cancelled": "YES"} when the user cancels or the ids do not match,
// or an archived `APIResponse` under "response_data" for an API or story
// answer.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace talvenor {
class APIResponse;
}  // namespace talvenor

namespace talvenor::peerapps {

class SignOnAnswerer final {
 public:
  // A sign-on request as the peer reads its URL.
  struct Request {
    std::string appScheme;   // the scheme to answer on
    std::string pasteboard;  // the pasteboard's name, or the general type
    bool general = false;
    std::string command;     // "0" for a login (the forms without one)
  };

  // `bundleIdentifier` is the peer the answers come from.
  explicit SignOnAnswerer(std::string bundleIdentifier);

  // The request a URL carries; none for another URL.
  static std::optional<Request> requestOf(const platform::URL& url);
  // The newest sign-on request among `received` from index `from` on.
  static std::optional<Request> newestRequest(const std::vector<platform::URL>& received, size_t from);
  // The request dictionary the application left for `request`; nullptr
  // when there is none or it cannot be read.
  static platform::DictionaryRef payloadOf(const Request& request);

  // Approves or cancels a login request; false (and *error) when the
  // answer cannot be left or opened.
  bool answerLogin(const Request& request, bool approve, std::string* error) const;
  // Answers with an archived response under the request's command (or
  // `command` when given).
  bool answerWithResponse(const Request& request, const APIResponse& response,
                          const std::optional<std::string>& command, std::string* error) const;

 private:
  bool leaveAndOpen(const Request& request, const platform::DictionaryRef& answer, const std::string& command,
                    std::string* error) const;

  std::string bundleIdentifier_;
  platform::DictionaryRef data_;  // pim.json
};

}  // namespace talvenor::peerapps
