// Configuration of the Pim share API, read from the process environment:
//
//   TALVENOR_PIM_REPLY_HOST_NAME  the host name of the Pim platform's
//                                 authorisation pages as it appears in their
//                                 reply URLs ("iravezi<app id>://<host>...");
//                                 a host name, not an origin
//   TALVENOR_PIM_STORE_PAGE_URL   the web address of the Pim application's
//                                 store page
//   TALVENOR_PIM_REDIRECT_URI     the web sign-in page's default redirect
//                                 address (its scheme, when written, is cut
//                                 off by the page); no blank, "?" or "#"
//   TALVENOR_PIM_SCRIPT_HOST      the origin of the Pim vendor's script host,
//                                 whose "/jssdk.js" the SDK answers from its
//                                 resource bundle
//
// Each has a parser, which the launch check (LaunchSettings) shares: a value
// of the wrong form (a host name with a scheme, port, path or blank; a store
// page that is no http or https URL, a script host that is no http origin)
// stops the launch; read here all the same, it is passed over and the
// default used. Schemes and host names mean the same in any case and are
// kept in lower case.
//
// Thread safety: the readers read the environment on every call
// (REQUIRES: nothing changes the environment while another thread reads it);
// the parsers are pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvenor {

class PimApiSettings final {
 public:
  static constexpr const char* kReplyHostNameVariable = "TALVENOR_PIM_REPLY_HOST_NAME";
  static constexpr const char* kDefaultReplyHostName = "openmobile.pim.local";
  static constexpr const char* kStorePageURLVariable = "TALVENOR_PIM_STORE_PAGE_URL";
  static constexpr const char* kDefaultStorePageURL = "http://127.0.0.1:18931/pim/download";

  static constexpr const char* kScriptHostVariable = "TALVENOR_PIM_SCRIPT_HOST";
  static constexpr const char* kDefaultScriptHost = "http://127.0.0.1:18931";

  static constexpr const char* kRedirectURIVariable = "TALVENOR_PIM_REDIRECT_URI";
  static constexpr const char* kDefaultRedirectURI = "auth://www.pim.local";

  static std::string replyHostName();
  static std::string redirectURI();
  static std::string storePageURL();
  // The script URL the SDK serves itself: the script host and "/jssdk.js".
  static std::string scriptURL();

  // The usable form of each setting's value; nullopt when it has the wrong
  // form.
  // Letters, digits, "-" and "." only, in lower case.
  static std::optional<std::string> parseReplyHostName(std::string_view text);
  // Printable ASCII without blank, "?" or "#", as written.
  static std::optional<std::string> parseRedirectURI(std::string_view text);
  // An http or https URL with a host; scheme and host in lower case.
  static std::optional<std::string> parseStorePageURL(std::string_view text);
  // An http origin, as ServiceHosts::normalizedOrigin gives it.
  static std::optional<std::string> parseScriptHost(std::string_view text);
};

}  // namespace talvenor
