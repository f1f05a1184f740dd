// A map annotation view (MKAnnotationView): a view that shows one image,
// drawn at its centre, with a reuse identifier. The map itself is not part
// of this platform; the view stands alone.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace talvenor::platform {

class AnnotationView : public View {
 public:
  explicit AnnotationView(std::string reuseIdentifier = {}, Rect frame = {});
  static std::shared_ptr<AnnotationView> create(std::string reuseIdentifier = {}) {
    return std::make_shared<AnnotationView>(std::move(reuseIdentifier));
  }

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  std::shared_ptr<Image> image() const { return image_; }
  // Shows the image; the view takes the image's size when it has none.
  void setImage(std::shared_ptr<Image> image);

  void drawRect(const Rect& rect) override;
  void describeForDump(DumpAttributes& attributes) const override;

 private:
  std::string reuseIdentifier_;
  std::shared_ptr<Image> image_;
};

}  // namespace talvenor::platform
