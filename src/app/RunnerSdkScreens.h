// RunnerSdkScreens: the runner's `sdk ...` commands, which reach the SDK
// screens that no application screen opens:
//
//   sdk pim page URL [TITLE]
//       opens the web page through the Pim SDK's kit owner (IVUiKit): the
//       kit's own window with its bar and the close button "关闭" shows
//       over the application, whose windows slide aside.
//
// The owner lives as long as the session, so later pages reuse its kit.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace talvenor {

class IVUiKit;

class RunnerSdkScreens final {
 public:
  RunnerSdkScreens();
  ~RunnerSdkScreens();
  RunnerSdkScreens(const RunnerSdkScreens&) = delete;
  RunnerSdkScreens& operator=(const RunnerSdkScreens&) = delete;

  // Runs `sdk ARGUMENTS`; false (and why) for an unknown command or
  // arguments it cannot use.
  bool run(const std::string& arguments, std::ostream& out);

 private:
  std::unique_ptr<IVUiKit> pimUiKit_;
};

}  // namespace talvenor
