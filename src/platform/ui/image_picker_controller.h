// The image picker: a controller presented modally that shows the photo
// library's photos (photo_library.h) in a grid, oldest first, with a
// "Cancel" button. Choosing one (a tap on it, or pickPicture from tests and
// the runner) hands the delegate the picture as the picker's reader makes
// it; cancelling tells the delegate, whose default answer dismisses the
// picker.
//
// The grid holds thumbnails: each picture is read once, scaled down to its
// cell's pixels and let go, so a grid of large photos holds no photo at
// full size. A cell whose picture the reader refuses stays empty.
//
// Only the photo-library and saved-photos sources exist, and only while the
// library's setting makes them available; no device here has a camera.
//
// Thread safety: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/ui/image.h"
#include "platform/ui/photo_library.h"
#include "platform/ui/view_controller.h"

namespace talvenor::platform {

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

class ImagePickerController;

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  // A picture was chosen; editingInfo is empty (pictures are not edited).
  // The image is nullptr when the picker's reader refused the chosen
  // picture, so that the application can say why nothing came.
  virtual void imagePickerControllerDidFinishPickingImage(ImagePickerController& picker,
                                                           const std::shared_ptr<Image>& image,
                                                           const DictionaryRef& editingInfo) = 0;
  // By default dismisses the picker, animated.
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

class ImagePickerController final : public ViewController {
 public:
  static bool isSourceTypeAvailable(ImagePickerSourceType type);

  // `read` makes the images of the library's pictures, for the grid and
  // for the delegate.
  explicit ImagePickerController(PictureReader read) : read_(std::move(read)) {}

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
  // Not retained.
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& delegate) { delegate_ = delegate; }

  void loadView() override;

  // The photos on offer, in grid order (read when the view loads).
  const std::vector<StoredAsset>& photos() const { return photos_; }
  // Chooses photo `number` (from 1) of the grid; false when there is no
  // such photo or it has no picture file.
  bool pickPicture(std::size_t number);
  void cancel();

  // The picker presented over the key window, if one is.
  static std::shared_ptr<ImagePickerController> presentedPicker();

  std::string className() const override { return "UIImagePickerController"; }

 private:
  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  PictureReader read_;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  std::vector<StoredAsset> photos_;
};

}  // namespace talvenor::platform
