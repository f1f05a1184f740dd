// The device's photo library as it is kept in the sandbox: the pictures
// (PNG files under "Media/DCIM") and an index ("Media/PhotoData/Photos.plist")
// of the assets in the order they were added, each with the group it
// belongs to (the saved-photos group or a named album), its type, the time
// it was taken and how long a fetch of it by URL takes to answer; and the
// library's device settings: access refused, enumeration failing, and
// whether image pickers may use the photo-library source.
//
// Nothing on this machine takes pictures: tests and the runner add them
// here. A kept sandbox keeps the library. Applications read it through
// AssetsLibrary and ImagePickerController, never through this class.
//
// The pictures come from outside the application (the camera, other
// applications, whatever the user saved), so a picture file may be of any
// size and hold any bytes: it becomes an image only through a
// PictureReader that whoever shows it hands in, the application's decoder
// for outside images with that decoder's limits.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/url.h"
#include "platform/ui/image.h"

namespace talvenor::platform {

// One asset of the index.
struct StoredAsset {
  long number = 0;            // unique, from 1, in the order added
  std::string album;          // "" for the saved-photos group
  bool isPhoto = true;        // else a video
  std::optional<Date> taken;  // absent for an asset without a date
  bool hasPicture = false;    // whether a picture file was written for it
  double fetchSeconds = 0;    // how long a fetch by its URL takes to answer
};

// How a picture is added.
struct PictureOptions {
  std::string album;  // "" for the saved-photos group
  bool isVideo = false;
  double fetchSeconds = 0;
};

// Makes an image of the picture file at `path`; nullptr refuses it.
using PictureReader = std::function<std::shared_ptr<Image>(const std::string& path)>;

class PhotoLibrary final {
 public:
  PhotoLibrary() = delete;

  // Adds an asset at the end of its group and answers its URL. A missing
  // or empty picture makes an asset without an image; an absent date one
  // without a date.
  static URL addPicture(const std::shared_ptr<Image>& picture, std::optional<Date> taken,
                        const PictureOptions& options = {});
  // The same with the picture file's bytes given as they are, unchecked:
  // a picture never decoded on its way in (a small file may hold a huge
  // picture). Empty bytes make an asset without an image.
  static URL addPictureFile(const Data& encoded, std::optional<Date> taken, const PictureOptions& options = {});
  // A picture of width x height pixels whose colours follow from `seed`,
  // for callers that need one without a file.
  static std::shared_ptr<Image> generatedPicture(int width, int height, unsigned seed);
  // Deletes the asset and its picture; false when no asset has that URL.
  static bool removeAsset(const URL& url);

  // Every asset, in the order added.
  static std::vector<StoredAsset> assets();
  static std::optional<StoredAsset> assetWithURL(const URL& url);
  // "assets-library://asset/asset.PNG?id=<number>&ext=PNG".
  static URL urlOf(const StoredAsset& asset);
  // The picture as `read` makes it from the asset's file; nullptr when the
  // asset has none or the reader refuses it.
  static std::shared_ptr<Image> pictureOf(const StoredAsset& asset, const PictureReader& read);

  // The saved-photos group's name in the device's first preferred
  // language: "Camera Roll" in English, a localized name otherwise.
  static std::string savedPhotosGroupName();

  // ---- Device settings of the library (defaults: access granted,
  // enumeration working, the photo-library source available) ----
  static bool accessRefused();
  static void setAccessRefused(bool refused);
  static bool enumerationFails();
  static void setEnumerationFails(bool fails);
  static bool photoLibrarySourceAvailable();
  static void setPhotoLibrarySourceAvailable(bool available);
};

}  // namespace talvenor::platform
