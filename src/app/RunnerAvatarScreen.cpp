/*
 * Stands in for the avatar kit's delegate on behalf of the runner. open loads the picture and asks
 * the kit to show its screen, with this object as the delegate. When the screen hands over a
 * finished picture, the runner prints its size, returns a sequence number and schedules answer,
 * which gives the kit a response with ret code 0 and prints any notice the screen then shows. A
 * cancel schedules close instead. The delayed blocks hold only a weak pointer, so they do nothing
 * once the object is gone.
 */
#include "app/RunnerAvatarScreen.h"

#include "platform/foundation/collections.h"
#include "sdk/PimApi/APIResponse.h"
#include "sdk/PimApi/PerformBlockAfterDelay.h"
#include "sdk/PimApi/SetUserHeaderImageUiKit.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {
constexpr const char* kPrefix = "pim avatar-screen: ";
}  // namespace

RunnerAvatarScreen::RunnerAvatarScreen(std::ostream& out, std::string appId)
    : out_(out), kit_(std::make_shared<SetUserHeaderImageUiKit>(std::move(appId))) {}

// Drops the perform requests still pending for this object, so neither a delayed answer nor a
// delayed close outlives it.
RunnerAvatarScreen::~RunnerAvatarScreen() { platform::RunLoop::cancelPreviousPerformRequests(this); }

RunnerOutcome RunnerAvatarScreen::open(const std::string& picturePath, const std::optional<std::string>& nick) {
  auto picture = platform::Image::imageWithContentsOfFile(picturePath);
  if (!picture) return RunnerOutcome::failed("no picture in " + picturePath);
  // weak_from_this is empty unless the object is owned by a shared_ptr, so it must be created that
  // way for the kit to reach its delegate.
  if (!kit_->popSetHeadImageViewWnd(weak_from_this(), picture, std::nullopt, nick)) {
    return RunnerOutcome::failed("an avatar screen is already shown");
  }
  out_ << kPrefix << "shown with a " << picture->pixelWidth() << " x " << picture->pixelHeight() << " picture\n";
  return RunnerOutcome::done();
}

std::optional<std::int32_t> RunnerAvatarScreen::didFinishedSetUserLocalPic(SetHeadImageViewController&,
                                                                          const std::shared_ptr<platform::Image>& image,
                                                                          const std::string& fileName) {
  // Without an image no answer is scheduled, and -1 is returned in place of a sequence.
  if (!image) return -1;
  // std::stoi throws if the sequence string is not a number or does not fit an int.
  const std::int32_t seq = std::stoi(TcApiTool::seq());
  out_ << kPrefix << "handed a " << image->pixelWidth() << " x " << image->pixelHeight() << " square as \"" << fileName
       << "\", sequence " << seq << "\n";
  std::weak_ptr<RunnerAvatarScreen> weakSelf = weak_from_this();
  performBlockAfterDelay(this, [weakSelf] {
    if (auto self = weakSelf.lock()) self->answer();
  }, kAnswerDelay);
  return seq;
}

void RunnerAvatarScreen::answer() {
  auto response = std::make_shared<APIResponse>();
  response->setRetCode(0);
  response->setJsonResponse(platform::Dictionary::make({{"ret", 0}, {"msg", ""}}));
  kit_->setViewControllerResponse(response);
  // The notice is read from the root controller of the kit's window; with no window, or a root of
  // another type, nothing is printed.
  const auto screen = kit_->window()
                          ? std::dynamic_pointer_cast<SetHeadImageViewController>(kit_->window()->rootViewController())
                          : nullptr;
  const auto notice = screen ? screen->notify() : nullptr;
  if (notice) out_ << kPrefix << "notice \"" << notice->text().value_or("") << "\"\n";
}

std::optional<bool> RunnerAvatarScreen::didCancelled(std::int32_t) {
  std::weak_ptr<RunnerAvatarScreen> weakSelf = weak_from_this();
  performBlockAfterDelay(this, [weakSelf] {
    if (auto self = weakSelf.lock()) self->close();
  }, kCloseDelay);
  return true;
}

void RunnerAvatarScreen::close() {
  // A close after the window is already gone does nothing and prints nothing.
  if (!kit_->window()) return;
  kit_->doClose();
  out_ << kPrefix << "closed\n";
}

}  // namespace talvenor
