// The browsers as simulated peer applications: the Pim browser under its
// new scheme "mpimbrowser" or its old one "mvzbrowser", and the system
// browser for "http" and "https". Opened with "<scheme>://url=<address>"
// (the system browser: with the address itself), a browser fetches the
// address; when the answer redirects to an address outside the web (a reply
// scheme), it opens that address into the application, as a browser hands
// such a link to the application that registered its scheme. Any other
// answer stays in the browser as the page shown.
//
// The system browser is the system's own application: installing it here
// gives it this behaviour, removing it gives back the system's plain one.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/url.h"

namespace talvenor::peerapps {

class WebBrowser final {
 public:
  enum class Kind { kNewPimBrowser, kOldPimBrowser, kSystemBrowser };
  static constexpr const char* kNewPimBrowserIdentifier = "com.iravezi.mpimbrowser";
  static constexpr const char* kOldPimBrowserIdentifier = "com.iravezi.mvzbrowser";
  static constexpr const char* kSystemBrowserIdentifier = "com.apple.mobilesafari";

  explicit WebBrowser(Kind kind);
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;
  ~WebBrowser();

  void install();
  void remove();

  // The addresses fetched, oldest first.
  const std::vector<std::string>& fetched() const;
  // The URLs opened into the application, oldest first.
  const std::vector<platform::URL>& opened() const;
  // Whether every fetch has ended.
  bool idle() const;

  struct State;

 private:
  const Kind kind_;
  std::shared_ptr<State> state_;
};

}  // namespace talvenor::peerapps
