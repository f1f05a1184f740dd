/*
 * Builds the picker's screen: a title bar with a Cancel button over a four-column grid of
 * thumbnails of the library's photo assets. Those assets are gathered into photos_ when the view
 * loads. Taps on a cell and on Cancel reach pickPicture and cancel through weak references, so the
 * views never keep the controller alive. pickPicture forces the view to load first and hands the
 * delegate the full picture, read again through read_.
 */
#include "platform/ui/image_picker_controller.h"

#include "platform/graphics/color.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/device.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace talvenor::platform {

namespace {

// Points: the bar's height, a square cell's side, and the space between cells.
constexpr double kBarHeight = 64;
constexpr double kCell = 75;
constexpr double kGap = 4;
constexpr int kColumns = 4;

}  // namespace

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
  picker.dismissViewControllerAnimated(true);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  if (type == ImagePickerSourceType::Camera) return false;
  return PhotoLibrary::photoLibrarySourceAvailable();
}

void ImagePickerController::loadView() {
  auto root = View::create(Screen::mainScreen().bounds());
  root->setBackgroundColor(Color::whiteColor());
  const double width = root->bounds().size.width;
  auto title = Label::create(Rect(0, 20, width, kBarHeight - 20));
  title->setText("Photos");
  title->setTextAlignment(TextAlignment::Center);
  root->addSubview(title);
  auto cancelButton = std::make_shared<Button>(ButtonType::System, Rect(width - 70, 20, 64, kBarHeight - 20));
  cancelButton->setTitle("Cancel", kControlStateNormal);
  std::weak_ptr<ImagePickerController> weak = self<ImagePickerController>();
  cancelButton->addTarget(
      cancelButton.get(),
      [weak](Control&) {
        if (auto picker = weak.lock()) picker->cancel();
      },
      kControlEventTouchUpInside);
  root->addSubview(cancelButton);

  photos_.clear();
  // With the camera source the grid stays empty.
  if (sourceType_ != ImagePickerSourceType::Camera) {
    for (const StoredAsset& asset : PhotoLibrary::assets()) {
      if (asset.isPhoto) photos_.push_back(asset);
    }
  }
  const double scale = Screen::mainScreen().scale();
  // Thumbnails are bounded in pixels, not points: at scale 2 a 75-point cell gets a 150 by 150
  // pixel bound.
  const Size thumbnailPixels{kCell * scale, kCell * scale};
  for (std::size_t i = 0; i < photos_.size(); ++i) {
    const double x = kGap + static_cast<double>(i % kColumns) * (kCell + kGap);
    // Row-major placement: index 5 sits in column 1, row 1, at x = 4 + 79 = 83 and y = 64 + 4 + 79
    // = 147.
    const double y = kBarHeight + kGap + static_cast<double>(i / kColumns) * (kCell + kGap);
    auto cell = std::make_shared<ImageView>(Rect(x, y, kCell, kCell));
    cell->setImage(ImageFittedToPixels(PhotoLibrary::pictureOf(photos_[i], read_), thumbnailPixels));
    cell->setUserInteractionEnabled(true);
    cell->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak, i](GestureRecognizer&) {
      // The grid index counts from 0 but pickPicture counts from 1.
      if (auto picker = weak.lock()) picker->pickPicture(i + 1);
    }));
    root->addSubview(cell);
  }
  setView(root);
}

bool ImagePickerController::pickPicture(std::size_t number) {
  // photos_ is only filled in loadView, so without this call a pick before the view loads would
  // find no photos.
  view();  // the grid is read with the view
  // An asset without a picture file is refused before any read. A nullptr picture from the reader
  // still reaches the delegate and counts as a success.
  if (number < 1 || number > photos_.size() || !photos_[number - 1].hasPicture) return false;
  const std::shared_ptr<Image> picture = PhotoLibrary::pictureOf(photos_[number - 1], read_);
  // Without a delegate nothing is delivered, yet the pick still returns true.
  if (auto receiver = delegate()) receiver->imagePickerControllerDidFinishPickingImage(*this, picture, Dictionary::make());
  return true;
}

void ImagePickerController::cancel() {
  if (auto receiver = delegate()) {
    receiver->imagePickerControllerDidCancel(*this);
  } else {
    // Without a delegate the picker dismisses itself, as the default delegate answer would.
    dismissViewControllerAnimated(true);
  }
}

std::shared_ptr<ImagePickerController> ImagePickerController::presentedPicker() {
  auto window = Application::sharedApplication()->keyWindow();
  std::shared_ptr<ViewController> controller = window ? window->rootViewController() : nullptr;
  // Follows the presented chain from the key window's root, root included, and returns the first
  // picker found.
  while (controller) {
    if (auto picker = std::dynamic_pointer_cast<ImagePickerController>(controller)) return picker;
    controller = controller->presentedViewController();
  }
  return nullptr;
}

}  // namespace talvenor::platform
