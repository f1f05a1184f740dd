/*
 * Builds the navigation controller of the web-view pages and, once its view loads, dresses the bar
 * with an image named in the app's resource dictionary. The helper turns that entry into a file
 * path. viewDidLoad then loads the file, stretches it to the bar's current size and applies it in
 * one of two ways, chosen by the system version.
 */
#include "sdk/PimApi/IVWebNavigationController.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "platform/ui/device.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_bar.h"
#include "sdk/PimApi/TcApiTool.h"

namespace talvenor {

namespace {

constexpr double kBackgroundImageSystemVersion = 5.0;

// The file the "NavigationBar" entry names, when it names one.
std::optional<std::string> navigationBarImagePath() {
  const platform::DictionaryRef resources = TcApiTool::getAppDefinePath();
  const std::string* entry = resources ? resources->objectForKey("NavigationBar").asString() : nullptr;
  auto main = platform::Bundle::mainBundle();
  if (!entry || entry->empty() || !main) return std::nullopt;
  // Example: an entry "Res.bundle/bar.png" is joined to the main bundle's resource folder and used
  // only if that file exists; an entry without ".bundle" is looked up as a main-bundle resource
  // with an empty type.
  if (entry->find(".bundle") != std::string::npos) {
    // A path relative to the main bundle's resource folder.
    const std::string path = platform::stringByAppendingPathComponent(main->resourcePath(), *entry);
    return platform::FileManager::defaultManager().fileExistsAtPath(path) ? std::optional<std::string>(path)
                                                                          : std::nullopt;
  }
  return main->pathForResource(*entry, "");
}

}  // namespace

std::shared_ptr<IVWebNavigationController> IVWebNavigationController::create(
    const std::shared_ptr<platform::ViewController>& root) {
  auto navigation = std::make_shared<IVWebNavigationController>();
  // A null root gives a controller with no view controllers.
  if (root) navigation->setViewControllers({root}, false);
  return navigation;
}

void IVWebNavigationController::viewDidLoad() {
  platform::NavigationController::viewDidLoad();
  const std::optional<std::string> path = navigationBarImagePath();
  const auto image = path ? platform::Image::imageWithContentsOfFile(*path) : nullptr;
  if (!image) return;
  auto bar = navigationBar();
  const platform::Rect frame = bar->frame();
  // The caps are the bar's full width and height as read when the view loads, so a later change of
  // the bar's size is not applied again.
  const auto stretchable = image->stretchableImageWithLeftCapWidth(static_cast<int>(frame.width()),
                                                                   static_cast<int>(frame.height()));
  // From version 5.0 up, the image becomes the bar's background; below it, an image view is
  // inserted at index 0, under the bar's other subviews.
  if (platform::Device::currentDevice().systemVersionNumber() >= kBackgroundImageSystemVersion) {
    bar->setBackgroundImage(stretchable);
  } else {
    auto imageView = std::make_shared<platform::ImageView>(stretchable);
    bar->insertSubviewAtIndex(imageView, 0);
  }
}

}  // namespace talvenor
