// The assets library: the application's way into the photo library
// (photo_library.h). Groups of the types asked for are handed out on later
// turns of the main loop, one call per group and a last call without one;
// a group's assets are enumerated at once, one call per asset and a last
// call without one. An asset is fetched again by its URL on a later turn,
// after the time the library gives its fetches. Refused access and a
// failing enumeration reach the failure callback instead, with an error of
// kAssetsLibraryErrorDomain.
//
// The saved-photos group carries its type (kAssetsGroupSavedPhotos) and a
// name in the device's language; albums carry kAssetsGroupAlbum.
//
// A library makes its assets' images with the picture reader it was given
// (photo_library.h): the application's decoder for outside images.
//
// Thread safety: main thread only; every callback runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/ui/image.h"
#include "platform/ui/photo_library.h"

namespace talvenor::platform {

enum AssetsGroupType : unsigned {
  kAssetsGroupLibrary = 1u << 0,
  kAssetsGroupAlbum = 1u << 1,
  kAssetsGroupEvent = 1u << 2,
  kAssetsGroupFaces = 1u << 3,
  kAssetsGroupSavedPhotos = 1u << 4,
  kAssetsGroupPhotoStream = 1u << 5,
  kAssetsGroupAll = 0xFFFFFFFFu,
};

inline constexpr const char* kAssetTypePhoto = "ALAssetTypePhoto";
inline constexpr const char* kAssetTypeVideo = "ALAssetTypeVideo";
inline constexpr const char* kAssetsLibraryErrorDomain = "ALAssetsLibraryErrorDomain";
inline constexpr long kAssetsLibraryUnknownError = -1;
inline constexpr long kAssetsLibraryAccessUserDeniedError = -3311;

class Asset final : public Object {
 public:
  // `read` makes the full-screen image of the asset's picture.
  Asset(std::string type, std::optional<Date> date, URL url, PictureReader read)
      : type_(std::move(type)), date_(date), url_(std::move(url)), read_(std::move(read)) {}

  // kAssetTypePhoto or kAssetTypeVideo.
  const std::string& type() const { return type_; }
  // When it was taken; absent when the asset has no date.
  const std::optional<Date>& date() const { return date_; }
  const URL& url() const { return url_; }
  // The picture scaled down to fit the main screen's pixels (never
  // enlarged), read when asked; nullptr when the asset has no picture or
  // the reader refuses it.
  std::shared_ptr<Image> fullScreenImage() const;

  std::string className() const override { return "ALAsset"; }

 private:
  std::string type_;
  std::optional<Date> date_;
  URL url_;
  PictureReader read_;
};

class AssetsGroup final : public Object {
 public:
  AssetsGroup(std::string name, unsigned type, std::vector<std::shared_ptr<Asset>> assets)
      : name_(std::move(name)), type_(type), assets_(std::move(assets)) {}

  const std::string& name() const { return name_; }
  // One AssetsGroupType bit.
  unsigned type() const { return type_; }
  std::size_t numberOfAssets() const { return assets_.size(); }
  // Calls fn with each asset and its index, oldest first, until it sets
  // *stop, then (unless stopped) once more with nullptr.
  void enumerateAssetsUsingBlock(
      const std::function<void(const std::shared_ptr<Asset>& asset, std::size_t index, bool* stop)>& fn) const;

  std::string className() const override { return "ALAssetsGroup"; }

 private:
  std::string name_;
  unsigned type_;
  std::vector<std::shared_ptr<Asset>> assets_;
};

class AssetsLibrary final : public std::enable_shared_from_this<AssetsLibrary> {
 public:
  using GroupBlock = std::function<void(const std::shared_ptr<AssetsGroup>& group, bool* stop)>;
  using AssetBlock = std::function<void(const std::shared_ptr<Asset>& asset)>;
  using FailureBlock = std::function<void(const ErrorRef& error)>;

  // `read` makes the images of the assets this library hands out.
  explicit AssetsLibrary(PictureReader read) : read_(std::move(read)) {}

  // Groups whose type is among `types`: the saved-photos group first
  // (present even when empty), then the albums in the order their first
  // pictures were added; after the last one (or a stop) nothing more.
  // The last call passes nullptr unless stopped.
  void enumerateGroupsWithTypes(unsigned types, GroupBlock groups, FailureBlock failure);
  // The asset with that URL, or nullptr when the library holds none.
  void assetForURL(const URL& url, AssetBlock result, FailureBlock failure);

 private:
  PictureReader read_;
};

}  // namespace talvenor::platform
