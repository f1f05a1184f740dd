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
// A value of the wrong form (a host name with a scheme, port, path or blank;
// a store page that is no http or https URL, a script host that is no
// http origin) is ignored and the default used.
//
// Thread safety: the readers read the environment on every call
// (REQUIRES: nothing changes the environment while another thread reads it).
#pragma once

#include <string>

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
};

}  // namespace talvenor
