/*
 * Builds the library's groups and assets from the photo library's stored assets and hands them to
 * callbacks on the main run loop. Each group enumeration checks for refusal and rebuilds the
 * groups from PhotoLibrary::assets() when its block runs, not when it is called, so changes made
 * before that turn are seen. Every asset carries the library's picture reader, and fullScreenImage
 * uses it after looking the asset up again by its URL.
 */
#include "platform/ui/assets_library.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "platform/ui/device.h"

namespace talvenor::platform {

namespace {

std::shared_ptr<Asset> assetOf(const StoredAsset& stored, const PictureReader& read) {
  return std::make_shared<Asset>(stored.isPhoto ? kAssetTypePhoto : kAssetTypeVideo, stored.taken,
                                 PhotoLibrary::urlOf(stored), read);
}

// Why the library cannot be read now, if it cannot.
ErrorRef refusal() {
  // Denied access is checked first, so when both conditions hold the error is
  // kAssetsLibraryAccessUserDeniedError.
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
std::vector<std::shared_ptr<AssetsGroup>> currentGroups(const PictureReader& read) {
  std::vector<std::string> albums;
  // Slot 0 holds the saved-photos group; slot i + 1 holds the assets of albums[i].
  std::vector<std::vector<std::shared_ptr<Asset>>> members(1);
  for (const StoredAsset& stored : PhotoLibrary::assets()) {
    std::size_t slot = 0;
    // An asset with no album goes only into the saved-photos group, and an asset in an album is
    // not also put there.
    if (!stored.album.empty()) {
      const auto found = std::find(albums.begin(), albums.end(), stored.album);
      // When the album is not found, found - albums.begin() equals albums.size(). Example: with
      // albums {"A", "B"}, album "B" gives slot 2, and a new album "C" gives slot 3, which the
      // push_back and emplace_back below create before the asset is stored there.
      slot = static_cast<std::size_t>(found - albums.begin()) + 1;
      if (found == albums.end()) {
        albums.push_back(stored.album);
        members.emplace_back();
      }
    }
    members[slot].push_back(assetOf(stored, read));
  }
  std::vector<std::shared_ptr<AssetsGroup>> groups;
  groups.push_back(
      std::make_shared<AssetsGroup>(PhotoLibrary::savedPhotosGroupName(), kAssetsGroupSavedPhotos, members[0]));
  for (std::size_t i = 0; i < albums.size(); ++i) {
    groups.push_back(std::make_shared<AssetsGroup>(albums[i], kAssetsGroupAlbum, members[i + 1]));
  }
  return groups;
}

}  // namespace

std::shared_ptr<Image> Asset::fullScreenImage() const {
  const std::optional<StoredAsset> stored = PhotoLibrary::assetWithURL(url_);
  // An asset removed from the photo library since it was handed out has no image.
  if (!stored) return nullptr;
  return ImageFittedToPixels(PhotoLibrary::pictureOf(*stored, read_), Screen::mainScreen().currentModeSize());
}

void AssetsGroup::enumerateAssetsUsingBlock(
    const std::function<void(const std::shared_ptr<Asset>& asset, std::size_t index, bool* stop)>& fn) const {
  bool stop = false;
  for (std::size_t i = 0; i < assets_.size(); ++i) {
    fn(assets_[i], i, &stop);
    if (stop) return;
  }
  // The final call passes assets_.size() as its index; it is skipped when fn stopped on an asset.
  fn(nullptr, assets_.size(), &stop);
}

void AssetsLibrary::enumerateGroupsWithTypes(unsigned types, GroupBlock groups, FailureBlock failure) {
  RunLoop::main()->perform([types, read = read_, groups = std::move(groups), failure = std::move(failure)] {
    if (ErrorRef error = refusal()) {
      if (failure) failure(error);
      return;
    }
    bool stop = false;
    for (const auto& group : currentGroups(read)) {
      // Each group has a single type bit, so kAssetsGroupAll passes every group, and types of 0
      // pass none, leaving only the final nullptr call.
      if (!(group->type() & types)) continue;
      if (groups) groups(group, &stop);
      if (stop) return;
    }
    if (groups) groups(nullptr, &stop);
  });
}

void AssetsLibrary::assetForURL(const URL& url, AssetBlock result, FailureBlock failure) {
  if (ErrorRef error = refusal()) {
    // Even a refusal is answered on a later turn, never from inside assetForURL.
    RunLoop::main()->perform([error, failure = std::move(failure)] {
      if (failure) failure(error);
    });
    return;
  }
  const std::optional<StoredAsset> stored = PhotoLibrary::assetWithURL(url);
  // An unknown URL is answered after 0 seconds, with nullptr unless an asset with that URL is
  // added before the timer fires.
  const double seconds = stored ? stored->fetchSeconds : 0;
  Timer::scheduledTimer(seconds, false, [url, read = read_, result = std::move(result)](Timer&) {
    // Read when answered: an asset removed meanwhile is answered as none.
    const std::optional<StoredAsset> now = PhotoLibrary::assetWithURL(url);
    if (result) result(now ? assetOf(*now, read) : nullptr);
  });
}

}  // namespace talvenor::platform
