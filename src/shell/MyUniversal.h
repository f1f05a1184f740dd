// MyUniversal: a lazily made single object with file-system and layout
// helpers. Its one field, size, totals every fileSizeForDir call and is
// never reset while the object lives.
//
// Thread safety: main thread only; making the object is not guarded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/view.h"

namespace talvenor {

class MyUniversal final {
 public:
  // The single object, made on first use.
  static std::shared_ptr<MyUniversal> getInstance();
  // Drops it, so the next getInstance makes a new one.
  static void pergeInstance();

  std::uint64_t size() const { return size_; }
  // Adds the sizes of all files below the path (descending into folders)
  // to size and answers size.
  std::uint64_t fileSizeForDir(const std::string& path);
  // Deletes every file below the path; the folders stay.
  void removeAllFilesForDir(const std::string& path);
  // Deletes every item directly inside the path.
  void removeAllContentsForDir(const std::string& path);

  static platform::Size getLabelRealSizeAccordingTextString(std::string_view text, const platform::Font& font,
                                                            platform::Size size);
  // Library/Caches + "/public/" + id, and whether anything is there.
  static std::string getFullSetInfoPathWithBookId(std::string_view bookId);
  static bool isExiteFullSerInfoBooksWithBookId(std::string_view bookId);
  // A 0.2 s push from the top (ease out) on the view's layer.
  static std::shared_ptr<platform::View> addAnimationOpenWithView(const std::shared_ptr<platform::View>& view);
  // A 0.5 s transition (ease in) whose type is the from-bottom constant
  // and whose subtype is from-right, as it was always written.
  static std::shared_ptr<platform::View> addAnimationCloseWithView(const std::shared_ptr<platform::View>& view);

 private:
  std::uint64_t size_ = 0;
};

}  // namespace talvenor
