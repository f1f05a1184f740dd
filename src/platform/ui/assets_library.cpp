#include "platform/ui/assets_library.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "platform/ui/device.h"
#include "platform/ui/photo_library.h"

namespace talvenor::platform {

namespace {

std::shared_ptr<Asset> assetOf(const StoredAsset& stored) {
  return std::make_shared<Asset>(stored.isPhoto ? kAssetTypePhoto : kAssetTypeVideo, stored.taken,
                                 PhotoLibrary::urlOf(stored));
}

// Why the library cannot be read now, if it cannot.
ErrorRef refusal() {
  if (PhotoLibrary::accessRefused()) {
    return Error::make(kAssetsLibraryErrorDomain, kAssetsLibraryAccessUserDeniedError, "User denied access");
  }
  if (PhotoLibrary::enumerationFails()) {
    return Error::make(kAssetsLibraryErrorDomain, kAssetsLibraryUnknownError, "Unknown error");
  }
  return nullptr;
}

// The groups as the library holds them now: the saved-photos group, then
// the albums in the order their first assets were added.
std::vector<std::shared_ptr<AssetsGroup>> currentGroups() {
  std::vector<std::string> albums;
  std::vector<std::vector<std::shared_ptr<Asset>>> members(1);
  for (const StoredAsset& stored : PhotoLibrary::assets()) {
    std::size_t slot = 0;
    if (!stored.album.empty()) {
      const auto found = std::find(albums.begin(), albums.end(), stored.album);
      slot = static_cast<std::size_t>(found - albums.begin()) + 1;
      if (found == albums.end()) {
        albums.push_back(stored.album);
        members.emplace_back();
      }
    }
    members[slot].push_back(assetOf(stored));
  }
  std::vector<std::shared_ptr<AssetsGroup>> groups;
  groups.push_back(
      std::make_shared<AssetsGroup>(PhotoLibrary::savedPhotosGroupName(), kAssetsGroupSavedPhotos, members[0]));
  for (std::size_t i = 0; i < albums.size(); ++i) {
    groups.push_back(std::make_shared<AssetsGroup>(albums[i], kAssetsGroupAlbum, members[i + 1]));
  }
  return groups;
}

// The picture scaled by the largest factor (at most 1) that fits it in
// `bounds` pixels, nearest pixel.
std::shared_ptr<Image> fitted(const std::shared_ptr<Image>& picture, Size bounds) {
  const int width = picture->pixelWidth();
  const int height = picture->pixelHeight();
  if (width <= 0 || height <= 0) return nullptr;
  const double factor = std::min({1.0, bounds.width / width, bounds.height / height});
  if (factor >= 1.0) return picture;
  const int outWidth = std::max(1, static_cast<int>(std::floor(width * factor)));
  const int outHeight = std::max(1, static_cast<int>(std::floor(height * factor)));
  const std::vector<std::uint8_t>& source = picture->rgba();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4);
  for (int y = 0; y < outHeight; ++y) {
    const int sourceY = std::min(height - 1, static_cast<int>(y / factor));
    for (int x = 0; x < outWidth; ++x) {
      const int sourceX = std::min(width - 1, static_cast<int>(x / factor));
      const std::size_t from = (static_cast<std::size_t>(sourceY) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(sourceX)) * 4;
      std::copy_n(&source[from], 4, &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth) +
                                          static_cast<std::size_t>(x)) * 4]);
    }
  }
  return Image::imageWithPixels(outWidth, outHeight, std::move(out), picture->scale());
}

}  // namespace

std::shared_ptr<Image> Asset::fullScreenImage() const {
  const std::optional<StoredAsset> stored = PhotoLibrary::assetWithURL(url_);
  if (!stored) return nullptr;
  const std::shared_ptr<Image> picture = PhotoLibrary::pictureOf(*stored);
  if (!picture) return nullptr;
  return fitted(picture, Screen::mainScreen().currentModeSize());
}

void AssetsGroup::enumerateAssetsUsingBlock(
    const std::function<void(const std::shared_ptr<Asset>& asset, std::size_t index, bool* stop)>& fn) const {
  bool stop = false;
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    fn(assets_[i], i, &stop);
    if (stop) return;
  }
  fn(nullptr, assets_.size(), &stop);
}

void AssetsLibrary::enumerateGroupsWithTypes(unsigned types, GroupBlock groups, FailureBlock failure) {
  RunLoop::main()->perform([types, groups = std::move(groups), failure = std::move(failure)] {
    if (ErrorRef error = refusal()) {
      if (failure) failure(error);
      return;
    }
    bool stop = false;
    for (const auto& group : currentGroups()) {
      if (!(group->type() & types)) continue;
      if (groups) groups(group, &stop);
      if (stop) return;
    }
    if (groups) groups(nullptr, &stop);
  });
}

void AssetsLibrary::assetForURL(const URL& url, AssetBlock result, FailureBlock failure) {
  if (ErrorRef error = refusal()) {
    RunLoop::main()->perform([error, failure = std::move(failure)] {
      if (failure) failure(error);
    });
    return;
  }
  const std::optional<StoredAsset> stored = PhotoLibrary::assetWithURL(url);
  const double seconds = stored ? stored->fetchSeconds : 0;
  Timer::scheduledTimer(seconds, false, [url, result = std::move(result)](Timer&) {
    // Read when answered: an asset removed meanwhile is answered as none.
    const std::optional<StoredAsset> now = PhotoLibrary::assetWithURL(url);
    if (result) result(now ? assetOf(*now) : nullptr);
  });
}

}  // namespace talvenor::platform
