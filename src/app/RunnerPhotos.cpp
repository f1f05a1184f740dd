/*
 * Turns the runner's photo and picker commands into calls on the platform photo library and on the
 * image picker on screen. Each command splits its argument into words and checks their form and
 * any number first. A bad argument is answered with a wrong-argument outcome carrying the usage,
 * before the library or picker is touched. A photo add creates a generated picture dated back by
 * the given seconds and prints its URL; picker either cancels or picks a photo by its number
 * counted from 1.
 */
#include "app/RunnerPhotos.h"

#include <climits>
#include <vector>

#include "Tools/share/StrictNumber.h"
#include "app/RunnerUsage.h"
#include "app/RunnerWords.h"
#include "platform/foundation/date.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/photo_library.h"

namespace talvenor {

namespace {

// The size of the pictures the runner adds, in pixels: a screenshot of
// the default screen at scale 1, small enough to keep steps quick.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 568;
// The oldest picture the runner adds, in seconds ago: a century.
constexpr double kOldestPictureSeconds = 100 * 366.0 * 24 * 3600;

}  // namespace

RunnerOutcome RunnerPhotos::photo(const std::string& argument, std::ostream& out) {
  const std::vector<std::string> parts = words(argument);
  // Fails on no words, on a first word other than add, or on more than two words; for example "add
  // 5 6" reports too many words and "remove" reports photo takes add.
  if (parts.empty() || parts[0] != "add" || parts.size() > 2) {
    return RunnerOutcome::wrongArgument(parts.size() > 2 ? "too many words" : "photo takes add",
                                        runner_usage::kPhoto);
  }
  double secondsAgo = 0;
  if (parts.size() == 2) {
    const auto age = readNumber(parts[1], "seconds ago", 0, kOldestPictureSeconds);
    if (!age.value) return RunnerOutcome::wrongArgument(age.refusal, runner_usage::kPhoto);
    secondsAgo = *age.value;
  }
  // The seed is one more than the library's current asset count, for example 4 when three assets
  // are already there.
  const auto seed = static_cast<unsigned>(platform::PhotoLibrary::assets().size() + 1);
  // The negative interval moves back from now, so an age of 60 dates the picture one minute
  // earlier.
  const platform::URL url = platform::PhotoLibrary::addPicture(
      platform::PhotoLibrary::generatedPicture(kPictureWidth, kPictureHeight, seed),
      platform::Date::now().dateByAddingTimeInterval(-secondsAgo));
  out << "  added " << url.absoluteString() << "\n";
  return RunnerOutcome::done();
}

RunnerOutcome RunnerPhotos::picker(const std::string& argument) {
  const std::vector<std::string> parts = words(argument);
  const bool cancels = parts.size() == 1 && parts[0] == "cancel";
  if (!cancels && (parts.size() != 2 || parts[0] != "pick")) {
    return RunnerOutcome::wrongArgument("picker takes pick N or cancel", runner_usage::kPicker);
  }
  // A cancel gets an empty reading that is never dereferenced; a pick reads a number from 1
  // upward.
  const auto number = cancels ? StrictReading<long long>{} : readWholeNumber(parts[1], "photo number", 1, LLONG_MAX);
  if (!cancels && !number.value) return RunnerOutcome::wrongArgument(number.refusal, runner_usage::kPicker);
  auto picker = platform::ImagePickerController::presentedPicker();
  // Arguments are checked before the picker is looked up, so a malformed command is reported as
  // such even with no picker showing.
  if (!picker) return RunnerOutcome::failed("no image picker is showing");
  if (cancels) {
    picker->cancel();
    return RunnerOutcome::done();
  }
  if (!picker->pickPicture(static_cast<std::size_t>(*number.value))) {
    return RunnerOutcome::failed("the picker has no photo " + parts[1] + " to choose (it shows " +
                                 std::to_string(picker->photos().size()) + ")");
  }
  return RunnerOutcome::done();
}

}  // namespace talvenor
