// The links of the scheme "IVWebViewKit": a page's way to restyle the bar
// and close itself. Only the operations a page needs are served.
#include <algorithm>
#include <functional>
#include <map>

#include "platform/foundation/percent_escape.h"
#include "platform/foundation/text.h"
#include "sdk/PimApi/IVWebViewKit.h"

namespace talvenor {

namespace {

using Arguments = std::vector<std::optional<std::string>>;
using Operation = std::function<void(IVWebViewKit&, const Arguments&)>;

const std::map<std::string, Operation>& pageOperations() {
  static const std::map<std::string, Operation> operations = {
      {"setLeftNavigationBarButton:bindingJS:",
       [](IVWebViewKit& kit, const Arguments& a) { kit.setLeftNavigationBarButton(a[0], a[1]); }},
      {"setRightNavigationBarButton:bindingJS:",
       [](IVWebViewKit& kit, const Arguments& a) { kit.setRightNavigationBarButton(a[0], a[1]); }},
      {"setNavigationTitle:", [](IVWebViewKit& kit, const Arguments& a) { kit.setNavigationTitle(a[0]); }},
      {"setNavigationBarHidden:animated:",
       [](IVWebViewKit& kit, const Arguments& a) { kit.setNavigationBarHidden(a[0], a[1]); }},
      {"onClickClose", [](IVWebViewKit& kit, const Arguments&) { kit.onClickClose(); }},
  };
  return operations;
}

// The path components after the leading "/", each unescaped as UTF-8;
// one that does not unescape stays unset.
Arguments argumentsOf(const platform::URL& url, std::size_t count) {
  std::vector<std::string> components = platform::componentsSeparatedByString(url.percentEncodedPath(), "/");
  if (!components.empty() && components.front().empty()) components.erase(components.begin());
  Arguments arguments(count);
  for (std::size_t i = 0; i < count && i < components.size(); ++i) {
    arguments[i] = platform::removingPercentEscapes(components[i]);
  }
  return arguments;
}

std::size_t argumentCount(const std::string& selector) {
  return static_cast<std::size_t>(std::count(selector.begin(), selector.end(), ':'));
}

}  // namespace

bool IVWebViewKit::performLink(const platform::URL& url) {
  std::string selector = url.host().value_or("");
  std::replace(selector.begin(), selector.end(), '-', ':');
  const auto operation = pageOperations().find(selector);
  if (operation == pageOperations().end()) return false;
  try {
    operation->second(*this, argumentsOf(url, argumentCount(selector)));
  } catch (const std::exception&) {
    // A page's call that fails changes nothing more.
  }
  return true;
}

}  // namespace talvenor
