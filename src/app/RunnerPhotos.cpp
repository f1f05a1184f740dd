#include "app/RunnerPhotos.h"

#include <sstream>

#include "platform/foundation/date.h"
#include "platform/foundation/lenient_number.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/photo_library.h"

namespace talvenor {

namespace {

// The size of the pictures the runner adds, in pixels: a screenshot of
// the default screen at scale 1, small enough to keep steps quick.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 568;

}  // namespace

bool RunnerPhotos::photo(const std::string& argument, std::ostream& out) {
  std::istringstream words(argument);
  std::string verb, age;
  words >> verb >> age;
  if (verb != "add") return false;
  const double secondsAgo = age.empty() ? 0 : platform::lenientDouble(age);
  if (!(secondsAgo >= 0)) return false;
  const auto seed = static_cast<unsigned>(platform::PhotoLibrary::assets().size() + 1);
  const platform::URL url = platform::PhotoLibrary::addPicture(
      platform::PhotoLibrary::generatedPicture(kPictureWidth, kPictureHeight, seed),
      platform::Date::now().dateByAddingTimeInterval(-secondsAgo));
  out << "  added " << url.absoluteString() << "\n";
  return true;
}

bool RunnerPhotos::picker(const std::string& argument, std::ostream& out) {
  auto picker = platform::ImagePickerController::presentedPicker();
  if (!picker) {
    out << "  no image picker shows\n";
    return false;
  }
  std::istringstream words(argument);
  std::string verb, number;
  words >> verb >> number;
  if (verb == "cancel") {
    picker->cancel();
    return true;
  }
  if (verb != "pick") return false;
  const long n = platform::lenientInt(number);
  return n >= 1 && picker->pickPicture(static_cast<std::size_t>(n));
}

}  // namespace talvenor
