/*
 * Keeps the single object in a function-local static pointer, so getInstance makes it lazily and
 * pergeInstance clears it. The directory helpers list a folder with the default file manager, use
 * isFolder to tell folders from files, and recurse into folders. The rest are stateless: text
 * measurement that picks an API by system version, a cache path per book, and two layer
 * transitions.
 */
#include "shell/MyUniversal.h"

#include "platform/foundation/file_manager.h"
#include "platform/foundation/format.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/ui/device.h"
#include "platform/ui/string_drawing.h"

namespace talvenor {

using platform::FileManager;

namespace {

// Returning a reference lets getInstance and pergeInstance change the one stored pointer.
std::shared_ptr<MyUniversal>& instance() {
  static std::shared_ptr<MyUniversal> single;
  return single;
}

bool isFolder(const std::string& path) {
  bool folder = false;
  // False both for a missing path and for a plain file.
  return FileManager::defaultManager().fileExistsAtPath(path, &folder) && folder;
}

void addTransition(platform::View& view, const char* type, const char* subtype, double duration, const char* timing) {
  platform::LayerAnimation transition;
  transition.type = type;
  transition.subtype = subtype;
  transition.duration = duration;
  transition.timingFunction = timing;
  view.layer().addAnimation(std::move(transition), "");
}

}  // namespace

std::shared_ptr<MyUniversal> MyUniversal::getInstance() {
  if (!instance()) instance() = std::make_shared<MyUniversal>();
  return instance();
}

void MyUniversal::pergeInstance() {
  instance().reset();
}

std::uint64_t MyUniversal::fileSizeForDir(const std::string& path) {
  const FileManager& files = FileManager::defaultManager();
  for (const std::string& name : files.contentsOfDirectoryAtPath(path)) {
    const std::string item = platform::stringByAppendingPathComponent(path, name);
    if (isFolder(item)) {
      // The return value is not needed, because the nested call adds to the same size_.
      fileSizeForDir(item);
    } else if (auto attributes = files.attributesOfItemAtPath(item)) {
      // An item whose attributes cannot be read adds nothing.
      size_ += static_cast<std::uint64_t>(attributes->objectForKey(platform::NSFileSize).longLongValue());
    }
  }
  // Totals from earlier calls are included. For example, two calls on a folder holding 10 bytes
  // answer 10, then 20.
  return size_;
}

void MyUniversal::removeAllFilesForDir(const std::string& path) {
  const FileManager& files = FileManager::defaultManager();
  for (const std::string& name : files.contentsOfDirectoryAtPath(path)) {
    const std::string item = platform::stringByAppendingPathComponent(path, name);
    if (isFolder(item)) {
      removeAllFilesForDir(item);
    } else {
      // Only files are removed; each folder, emptied of its files, stays in place.
      files.removeItemAtPath(item);
    }
  }
}

void MyUniversal::removeAllContentsForDir(const std::string& path) {
  const FileManager& files = FileManager::defaultManager();
  for (const std::string& name : files.contentsOfDirectoryAtPath(path)) {
    // One call per direct entry removes a folder together with its contents.
    files.removeItemAtPath(platform::stringByAppendingPathComponent(path, name));
  }
}

platform::Size MyUniversal::getLabelRealSizeAccordingTextString(std::string_view text, const platform::Font& font,
                                                                platform::Size size) {
  // From system 7.0, the bounding-rect measurement with line-fragment origin and the font is used;
  // older systems use word-wrapped sizeWithFont.
  if (platform::Device::currentDevice().systemVersionNumber() >= 7.0) {
    platform::TextAttributes attributes;
    attributes.font = font;
    return platform::boundingRectWithSize(text, size, platform::kStringDrawingUsesLineFragmentOrigin, attributes).size;
  }
  return platform::sizeWithFont(text, font, size, platform::LineBreakMode::WordWrap);
}

std::string MyUniversal::getFullSetInfoPathWithBookId(std::string_view bookId) {
  return platform::searchPathForDirectory(platform::SearchPathDirectory::Caches) +
         platform::format("/public/%@", std::string(bookId));
}

bool MyUniversal::isExiteFullSerInfoBooksWithBookId(std::string_view bookId) {
  return FileManager::defaultManager().fileExistsAtPath(getFullSetInfoPathWithBookId(bookId));
}

std::shared_ptr<platform::View> MyUniversal::addAnimationOpenWithView(const std::shared_ptr<platform::View>& view) {
  // A null view is passed back with no animation.
  if (view)
    addTransition(*view, platform::kTransitionPush, platform::kTransitionFromTop, 0.2, platform::kTimingEaseOut);
  return view;
}

std::shared_ptr<platform::View> MyUniversal::addAnimationCloseWithView(const std::shared_ptr<platform::View>& view) {
  if (view) {
    addTransition(*view, platform::kTransitionFromBottom, platform::kTransitionFromRight, 0.5, platform::kTimingEaseIn);
  }
  return view;
}

}  // namespace talvenor
