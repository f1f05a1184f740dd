// The runner's `sdk pim avatar-screen PICTURE [NICK]`: opens the Pim SDK's
// avatar screen in its own window with the picture file (and the
// nickname), with the runner standing for the sign-in facade. Handed a
// square, it prints its size and answers the next sequence number; a
// moment later it passes on an answer with "ret" 0, so the screen shows
// "设置成功" and then asks to be closed, which the runner does 0.1 s later,
// as the facade would. Its lines start "pim avatar-screen: ".
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/RunnerOutcome.h"
#include "sdk/PimApi/SetHeadImageViewController.h"

namespace talvenor {

class SetUserHeaderImageUiKit;

class RunnerAvatarScreen final : public setHeadImageDelegate,
                                 public std::enable_shared_from_this<RunnerAvatarScreen> {
 public:
  // The delay before the upload's answer, and before the screen is closed
  // once it asks.
  static constexpr double kAnswerDelay = 0.3;
  static constexpr double kCloseDelay = 0.1;

  RunnerAvatarScreen(std::ostream& out, std::string appId);
  ~RunnerAvatarScreen() override;

  // Opens the screen; fails (saying why) without a readable picture or
  // while a screen is shown.
  RunnerOutcome open(const std::string& picturePath, const std::optional<std::string>& nick);

  std::optional<std::int32_t> didFinishedSetUserLocalPic(SetHeadImageViewController& screen,
                                                         const std::shared_ptr<platform::Image>& image,
                                                         const std::string& fileName) override;
  std::optional<bool> didCancelled(std::int32_t seq) override;

 private:
  void answer();
  void close();

  std::ostream& out_;
  std::shared_ptr<SetUserHeaderImageUiKit> kit_;
};

}  // namespace talvenor
