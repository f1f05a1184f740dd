/*
 * Caches decoded images in memory and as files in a per-namespace folder under the platform Caches
 * directory. All writes, removals and cleaning run on one serial I/O queue, so they happen in the
 * order they were asked for; reads can also search extra read-only folders. Each file is named by
 * the lowercase hex MD5 digest of its key. Application notifications clear the memory cache on a
 * memory warning and clean the disk on terminate or on entering the background. Cleaning removes
 * expired files, then the oldest ones until the total is under half the size limit. The settings
 * and the extra folders are guarded by mutex_.
 */
#include "ui/RemoteImageCache.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/thread.h"
#include "platform/security/digest.h"
#include "platform/ui/application.h"
#include "ui/RemoteImageFormat.h"

namespace talvenor {

using platform::Data;
using platform::DispatchQueue;
using platform::FileManager;
using platform::Image;

namespace {

constexpr const char* kNamespacePrefix = "com.quillbarn.RemoteImageCache.";
constexpr const char* kIOQueueLabel = "com.quillbarn.RemoteImageCache";
// The platform posts this on a memory warning; the application layer here
// names no constant for it.

// A file met while cleaning, with what the cleaning decides by.
struct CachedFile {
  std::string path;
  double modified;            // seconds since 1970
  unsigned long long bytes;
};

}  // namespace

std::shared_ptr<RemoteImageCache> RemoteImageCache::sharedImageCache() {
  static platform::DispatchOnce once;
  static std::shared_ptr<RemoteImageCache> shared;
  // Runs create() once for the whole process; every later call returns the same cache.
  once([] { shared = create(); });
  return shared;
}

std::shared_ptr<RemoteImageCache> RemoteImageCache::create() { return initWithNamespace("default"); }

std::shared_ptr<RemoteImageCache> RemoteImageCache::initWithNamespace(const std::string& name) {
  std::shared_ptr<RemoteImageCache> cache(new RemoteImageCache(name));
  // Runs after the shared_ptr owns the cache, because weak_from_this is empty inside the
  // constructor.
  cache->observeApplication();
  return cache;
}

RemoteImageCache::RemoteImageCache(const std::string& name)
    : memCache_(std::make_unique<RemoteImageMemoryCache>()),
      ioQueue_(DispatchQueue::create(kIOQueueLabel, DispatchQueue::Kind::Serial)) {
  // The namespace "default" becomes the prefix followed by "default", and that name is both the
  // memory cache's name and the folder's name under Caches.
  std::string fullNamespace = kNamespacePrefix + name;
  memCache_->setName(fullNamespace);
  diskCachePath_ = platform::stringByAppendingPathComponent(
      platform::searchPathForDirectory(platform::SearchPathDirectory::Caches), fullNamespace);
}

RemoteImageCache::~RemoteImageCache() = default;

void RemoteImageCache::observeApplication() {
  const auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<RemoteImageCache> weak = weak_from_this();
  auto on = [&](const char* name, void (RemoteImageCache::*action)()) {
    // The observers hold only a weak reference, so they do not keep the cache alive; the kept
    // tokens hold the registrations.
    observations_.push_back(center->addObserver(name, nullptr, [weak, action](const platform::Notification&) {
      if (auto self = weak.lock()) ((*self).*action)();
    }));
  };
  on(platform::kApplicationDidReceiveMemoryWarningNotification, &RemoteImageCache::clearMemory);
  on(platform::kApplicationWillTerminateNotification, &RemoteImageCache::cleanDisk);
  on(platform::kApplicationDidEnterBackgroundNotification, &RemoteImageCache::backgroundCleanDisk);
}

// ---- Storing ----

void RemoteImageCache::storeImage(const std::shared_ptr<Image>& image, bool recalculate,
                                  const std::optional<Data>& imageData, const Key& key, bool toDisk) {
  // A null image or an absent key stores nothing.
  if (!image || !key) return;
  // The memory copy is stored at once on the caller's thread; only the disk write is queued.
  memCache_->setObject(*key, image, costForImage(*image));
  if (!toDisk) return;
  auto self = shared_from_this();
  ioQueue_->async([self, image, recalculate, imageData, key] {
    std::optional<Data> bytes = imageData;
    if (recalculate || !imageData) {
      // Encodes as PNG when there are no bytes to look at, fewer than 8 of them, or a PNG prefix;
      // otherwise as full-quality JPEG. Given bytes with recalculate false are written as they
      // are.
      bool asPNG = !imageData || imageData->size() < 8 || imageDataHasPNGPrefix(*imageData);
      bytes = asPNG ? platform::ImagePNGRepresentation(*image) : platform::ImageJPEGRepresentation(*image, 1.0);
    }
    if (!bytes) return;
    FileManager& files = FileManager::defaultManager();
    // The folder is made on first use, and again after clearDisk removes it.
    if (!files.fileExistsAtPath(self->diskCachePath_)) files.createDirectoryAtPath(self->diskCachePath_, true);
    files.createFileAtPath(self->defaultCachePathForKey(key), &*bytes);  // a failed write is ignored
  });
}

void RemoteImageCache::storeImage(const std::shared_ptr<Image>& image, const Key& key) {
  storeImage(image, true, std::nullopt, key, true);
}

void RemoteImageCache::storeImage(const std::shared_ptr<Image>& image, const Key& key, bool toDisk) {
  storeImage(image, true, std::nullopt, key, toDisk);
}

// ---- Reading ----

std::shared_ptr<platform::Operation> RemoteImageCache::queryDiskCacheForKey(const Key& key, QueryCompletion done) {
  // Without a completion nothing is looked up.
  if (!done) return nullptr;
  if (!key) {
    done(nullptr, RemoteImageCacheType::None);
    return nullptr;
  }
  // A memory hit calls the completion at once on the caller's thread and returns no operation to
  // cancel.
  if (auto image = imageFromMemoryCacheForKey(*key)) {
    done(image, RemoteImageCacheType::Memory);
    return nullptr;
  }
  auto token = platform::Operation::create();
  auto self = shared_from_this();
  ioQueue_->async([self, token, key = *key, done = std::move(done)] {
    // Cancelling the returned operation before the queue reaches this block skips the read and the
    // completion.
    if (token->isCancelled()) return;
    auto image = self->diskImageForKey(key);
    if (image) self->memCache_->setObject(key, image, costForImage(*image));
    // The type is Disk even when no file was found, in which case the image is null.
    platform::performOnMainThread([&] { done(image, RemoteImageCacheType::Disk); }, true);
  });
  return token;
}

std::shared_ptr<Image> RemoteImageCache::imageFromMemoryCacheForKey(const std::string& key) const {
  return memCache_->objectForKey(key);
}

// Reads the file on the caller's thread, not on the I/O queue, and puts a found image into memory.
std::shared_ptr<Image> RemoteImageCache::imageFromDiskCacheForKey(const std::string& key) {
  if (auto image = imageFromMemoryCacheForKey(key)) return image;
  auto image = diskImageForKey(key);
  if (image) memCache_->setObject(key, image, costForImage(*image));
  return image;
}

std::shared_ptr<Image> RemoteImageCache::diskImageForKey(const std::string& key) const {
  auto data = diskImageDataBySearchingAllPathsForKey(key);
  if (!data) return nullptr;
  // The bytes are decoded, scaled for the key and then fully decoded, in that order.
  auto image = ri_imageWithData(*data);
  image = scaledImageForKey(key, image);
  return decodedImageWithImage(image);
}

std::optional<Data> RemoteImageCache::diskImageDataBySearchingAllPathsForKey(const std::string& key) const {
  FileManager& files = FileManager::defaultManager();
  // The cache's own folder is searched first, then each added folder in the order added; the first
  // file found wins.
  if (auto data = files.contentsAtPath(defaultCachePathForKey(key))) return data;
  for (const std::string& folder : customPaths()) {
    if (auto data = files.contentsAtPath(cachePathForKey(key, folder))) return data;
  }
  return std::nullopt;
}

std::shared_ptr<Image> RemoteImageCache::scaledImageForKey(const std::string& key,
                                                           const std::shared_ptr<Image>& image) const {
  return imageScaledForKey(key, image);
}

bool RemoteImageCache::diskImageExistsWithKey(const std::string& key) {
  bool exists = false;
  // Runs on the serial queue, so every write or removal queued before it has finished. Only the
  // cache's own folder is checked.
  ioQueue_->sync([&] { exists = FileManager::defaultManager().fileExistsAtPath(defaultCachePathForKey(key)); });
  return exists;
}

void RemoteImageCache::addReadOnlyCachePath(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Adding a folder that is already listed does nothing.
  if (std::find(customPaths_.begin(), customPaths_.end(), path) == customPaths_.end()) customPaths_.push_back(path);
}

// ---- Removing and maintenance ----

void RemoteImageCache::removeImageForKey(const Key& key) { removeImageForKey(key, true); }

void RemoteImageCache::removeImageForKey(const Key& key, bool fromDisk) {
  if (!key) return;
  memCache_->removeObjectForKey(*key);
  if (!fromDisk) return;
  auto self = shared_from_this();
  // Only the file in the cache's own folder is removed; the added read-only folders are left
  // alone.
  ioQueue_->async([self, key] { FileManager::defaultManager().removeItemAtPath(self->defaultCachePathForKey(key)); });
}

void RemoteImageCache::clearMemory() { memCache_->removeAllObjects(); }

void RemoteImageCache::clearDisk() {
  auto self = shared_from_this();
  ioQueue_->async([self] {
    FileManager& files = FileManager::defaultManager();
    // Removes the whole folder and makes it again, empty.
    files.removeItemAtPath(self->diskCachePath_);
    files.createDirectoryAtPath(self->diskCachePath_, true);
  });
}

void RemoteImageCache::cleanDisk() {
  auto self = shared_from_this();
  ioQueue_->async([self] { self->cleanDiskNow(); });
}

void RemoteImageCache::cleanDiskNow() {
  FileManager& files = FileManager::defaultManager();
  // A file last changed at or before now minus the maximum age is expired.
  double expiry = platform::Clock::now() - static_cast<double>(maxCacheAge());
  unsigned long long sizeLimit = maxCacheSize();
  // Hidden files are neither removed nor counted.
  auto walk = files.enumeratorAtPath(diskCachePath_, {.skipsHiddenFiles = true});
  if (!walk) return;
  std::vector<CachedFile> kept;
  unsigned long long total = 0;
  while (auto relative = walk->nextObject()) {
    auto attributes = walk->fileAttributes();
    if (!attributes) continue;
    if (attributes->objectForKey(platform::NSFileType).stringValue() == platform::NSFileTypeDirectory) {
      continue;
    }
    std::string path = platform::stringByAppendingPathComponent(diskCachePath_, *relative);
    const platform::Date* modified = attributes->objectForKey(platform::NSFileModificationDate).asDate();
    // A file with no modification date counts as changed at 0, so it is removed as expired.
    double modifiedAt = modified ? modified->timeIntervalSince1970() : 0;
    if (modifiedAt <= expiry) {
      files.removeItemAtPath(path);
      continue;
    }
    auto bytes = static_cast<unsigned long long>(
        attributes->objectForKey(platform::NSFileSize).longLongValue());
    kept.push_back(CachedFile{path, modifiedAt, bytes});
    total += bytes;
  }
  // A size limit of 0 means no limit, and nothing more is removed.
  if (sizeLimit == 0 || total <= sizeLimit) return;
  std::stable_sort(kept.begin(), kept.end(),
                   [](const CachedFile& a, const CachedFile& b) { return a.modified < b.modified; });
  // With a limit of 100 MB and 130 MB left, the oldest files go until less than 50 MB remains. A
  // removal that fails does not lower the total.
  unsigned long long target = sizeLimit / 2;
  for (const CachedFile& file : kept) {
    if (files.removeItemAtPath(file.path)) total -= file.bytes;
    if (total < target) break;
  }
}

void RemoteImageCache::backgroundCleanDisk() {
  // Background tasks belong to the application, which lives on the main
  // thread; the task is begun and ended there.
  auto self = shared_from_this();
  // Shared between the expiration handler and the end of the work, so both end the same task, and
  // resetting it to invalid lets only the first end it.
  auto task = std::make_shared<platform::BackgroundTaskIdentifier>(platform::kBackgroundTaskInvalid);
  auto endTask = [task] {
    auto application = platform::Application::sharedApplication();
    if (*task != platform::kBackgroundTaskInvalid) application->endBackgroundTask(*task);
    *task = platform::kBackgroundTaskInvalid;
  };
  // The task is begun on the main thread before the cleaning is handed to the global queue.
  platform::performOnMainThread(
      [task, endTask] { *task = platform::Application::sharedApplication()->beginBackgroundTaskWithExpirationHandler(endTask); },
      true);
  DispatchQueue::global(DispatchQueue::Priority::Default)->async([self, endTask] {
    self->cleanDisk();
    platform::performOnMainThread(endTask, false);
  });
}

unsigned long long RemoteImageCache::getSize() const {
  unsigned long long total = 0;
  // Runs on the caller's thread and, unlike calculateSizeWithCompletionBlock, counts hidden files
  // too.
  auto walk = FileManager::defaultManager().enumeratorAtPath(diskCachePath_);
  if (!walk) return 0;
  while (walk->nextObject()) {
    if (auto attributes = walk->fileAttributes()) {
      total += static_cast<unsigned long long>(
          attributes->objectForKey(platform::NSFileSize).longLongValue());
    }
  }
  return total;
}

std::size_t RemoteImageCache::getDiskCount() const {
  auto walk = FileManager::defaultManager().enumeratorAtPath(diskCachePath_);
  // Counts every entry under the folder, hidden files and subfolders included.
  return walk ? walk->allObjects().size() : 0;
}

void RemoteImageCache::calculateSizeWithCompletionBlock(CalculateSizeCompletion done) {
  auto self = shared_from_this();
  ioQueue_->async([self, done = std::move(done)] {
    std::size_t count = 0;
    unsigned long long total = 0;
    if (auto walk = FileManager::defaultManager().enumeratorAtPath(self->diskCachePath_, {.skipsHiddenFiles = true})) {
      while (walk->nextObject()) {
        // Every entry is counted, subfolders included; entries with no attributes count but add no
        // bytes.
        ++count;
        if (auto attributes = walk->fileAttributes()) {
          total += static_cast<unsigned long long>(
              attributes->objectForKey(platform::NSFileSize).longLongValue());
        }
      }
    }
    // The count and byte total come back through the completion on the main thread.
    if (done) platform::performOnMainThread([&] { done(count, total); }, true);
  });
}

// ---- File names ----

std::string RemoteImageCache::cachedFileNameForKey(const Key& key) {
  // The hex digest gives every key a file name of the same length with no path separators from the
  // key; an absent key is hashed as an empty string.
  return platform::digestHex(platform::DigestAlgorithm::MD5, key.value_or(std::string()), platform::HexCase::Lower);
}

std::string RemoteImageCache::cachePathForKey(const Key& key, const std::string& folder) {
  return platform::stringByAppendingPathComponent(folder, cachedFileNameForKey(key));
}

std::string RemoteImageCache::defaultCachePathForKey(const Key& key) const {
  return cachePathForKey(key, diskCachePath_);
}

// ---- Settings ----

long RemoteImageCache::maxCacheAge() const {
  std::lock_guard lock(mutex_);
  return maxCacheAge_;
}

void RemoteImageCache::setMaxCacheAge(long seconds) {
  std::lock_guard lock(mutex_);
  maxCacheAge_ = seconds;
}

unsigned long long RemoteImageCache::maxCacheSize() const {
  std::lock_guard lock(mutex_);
  return maxCacheSize_;
}

void RemoteImageCache::setMaxCacheSize(unsigned long long bytes) {
  std::lock_guard lock(mutex_);
  maxCacheSize_ = bytes;
}

std::size_t RemoteImageCache::maxMemoryCost() const { return memCache_->totalCostLimit(); }

void RemoteImageCache::setMaxMemoryCost(std::size_t cost) { memCache_->setTotalCostLimit(cost); }

std::vector<std::string> RemoteImageCache::customPaths() const {
  std::lock_guard lock(mutex_);
  return customPaths_;
}

std::size_t RemoteImageCache::costForImage(const Image& image) {
  platform::Size size = image.size();
  // A 100 by 50 image at scale 2 costs 10000; a zero or negative product gives 0.
  double cost = size.width * size.height * image.scale();
  return cost > 0 ? static_cast<std::size_t>(cost) : 0;
}

}  // namespace talvenor
