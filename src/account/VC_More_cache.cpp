// The settings tab's cache: measuring the image caches and clearing them
// with the downloaded package archives.
#include <filesystem>

#include "account/VC_More.h"
#include "shell/Unity.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/sandbox.h"
#include "platform/net/http_cookie_storage.h"
#include "platform/net/url_cache.h"
#include "ui/RemoteImageCache.h"

namespace talvenor {

namespace {

constexpr const char* kImageCacheFolder = "com.quillbarn.RemoteImageCache.default";
constexpr const char* kUnusedImageFolder = "ImageCache";

std::string cachesFolder() { return platform::searchPathForDirectory(platform::SearchPathDirectory::Caches); }

}  // namespace

void VC_More::calculateTheCacheSize() {
  if (!isCalculateSizeComplete_) return;  // a measurement is running
  // Set here, on the main thread, so a second press before the block runs
  // finds it taken.
  isCalculateSizeComplete_ = false;
  std::weak_ptr<VC_More> weak = self();
  const std::string caches = cachesFolder();
  platform::DispatchQueue::global()->async([weak, caches] {
    const float megabytes = Unity::folderSizeAtPath(caches + "/" + kImageCacheFolder) +
                            Unity::folderSizeAtPath(caches + "/" + kUnusedImageFolder);
    platform::DispatchQueue::main()->async([weak, megabytes] {
      auto screen = weak.lock();
      if (!screen) return;
      screen->cacheSizeLabel->setText(platform::format("（大小：%.2fM）", static_cast<double>(megabytes)));
      screen->isCalculateSizeComplete_ = true;
    });
  });
}

void VC_More::clearCacheBtnPressed() { Unity::showAlert("提示", "确认清空缓存？", "确定", "取消", self()); }

void VC_More::dialogView(STDialogView&, int button) {
  if (button != 0) return;
  platform::URLCache::sharedURLCache()->removeAllCachedResponses();
  auto& cookies = platform::HTTPCookieStorage::sharedHTTPCookieStorage();
  for (const auto& cookie : cookies.cookies()) cookies.deleteCookie(cookie);
  RemoteImageCache::sharedImageCache()->clearMemory();
  Unity::addLoadingView(nullptr, kOverlayTag, "正在清空缓存，请稍后...");
  std::weak_ptr<VC_More> weak = self();
  const std::string caches = cachesFolder();
  platform::DispatchQueue::global()->async([weak, caches] {
    removeFilesUnderFolderPath(caches + "/" + kImageCacheFolder);
    removeFilesUnderFolderPath(caches + "/" + kUnusedImageFolder);
    removeCacheBooks(caches);
    platform::DispatchQueue::main()->async([weak] {
      Unity::removeLoadingView(nullptr, kOverlayTag);
      if (auto screen = weak.lock()) screen->calculateTheCacheSize();
    });
  });
}

void VC_More::removeFilesUnderFolderPath(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    // A symbolic link is removed itself, never what it points to; a
    // folder (or a link to one) stays with its contents.
    std::error_code ignored;
    if (entry.is_symlink(ignored) ? !std::filesystem::is_directory(entry.path(), ignored) : !entry.is_directory(ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

void VC_More::removeCacheBooks(const std::string& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> archives;
  // Links to folders are not followed, so nothing outside the folder is reached.
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->path().extension() == ".zip") archives.push_back(it->path());
  }
  for (const auto& archive : archives) {
    std::error_code ignored;
    std::filesystem::remove(archive, ignored);
  }
}

}  // namespace talvenor
