#include "app/RunnerSdkScreens.h"

#include <sstream>

#include "sdk/PimApi/IVUiKit.h"

namespace talvenor {

namespace {
// The app id the runner's pages are opened for.
constexpr const char* kRunnerAppId = "100000";
}  // namespace

RunnerSdkScreens::RunnerSdkScreens() = default;

RunnerSdkScreens::~RunnerSdkScreens() = default;

bool RunnerSdkScreens::run(const std::string& arguments, std::ostream& out) {
  std::istringstream words(arguments);
  std::string sdk, screen, url;
  words >> sdk >> screen >> url;
  if (sdk != "pim" || screen != "page" || url.empty()) {
    out << "  usage: sdk pim page URL [TITLE]\n";
    return false;
  }
  std::string title;
  std::getline(words >> std::ws, title);
  if (!pimUiKit_) pimUiKit_ = std::make_unique<IVUiKit>(kRunnerAppId);
  return pimUiKit_->popWebViewWnd(url, title, {});
}

}  // namespace talvenor
