// The remote image cache: decoded images in memory and their encoded bytes
// in a folder under Library/Caches, both keyed by a string (the image
// manager uses the URL's absolute text).
//
// The folder is Caches/"com.quillbarn.RemoteImageCache.<namespace>"; it
// holds one file per key, named by the lower-case hexadecimal MD5 digest of
// the key, holding the encoded image and nothing else. The settings screen
// deletes that folder by path, so its name and layout are an interface.
// The folder is made when the first file is written. Files older than
// maxCacheAge (7 days) go when the disk is cleaned: when the application
// terminates or enters the background.
//
// Thread safety: every member may be called from any thread. Disk writes,
// deletions, cleaning and asynchronous queries run in order on one serial
// I/O queue; query and size-calculation results are handed to the main
// thread, the I/O queue waiting until they have run. Because of that wait,
// diskImageExistsWithKey (which waits for the I/O queue) must not be called
// on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/operation.h"
#include "platform/foundation/value.h"
#include "platform/ui/image.h"
#include "ui/RemoteImageMemoryCache.h"

namespace talvenor {

// Where a reported image came from.
enum class RemoteImageCacheType { None = 0, Disk = 1, Memory = 2 };

class RemoteImageCache final : public std::enable_shared_from_this<RemoteImageCache> {
 public:
  using Key = std::optional<std::string>;  // nullopt: no key
  using QueryCompletion = std::function<void(std::shared_ptr<platform::Image> image, RemoteImageCacheType cacheType)>;
  using CalculateSizeCompletion = std::function<void(std::size_t fileCount, unsigned long long totalSize)>;

  // The process-wide cache (namespace "default"), made on first use.
  static std::shared_ptr<RemoteImageCache> sharedImageCache();
  // A cache of the namespace "default".
  static std::shared_ptr<RemoteImageCache> create();
  // A cache of its own namespace: its own memory and its own folder.
  static std::shared_ptr<RemoteImageCache> initWithNamespace(const std::string& name);

  ~RemoteImageCache();
  RemoteImageCache(const RemoteImageCache&) = delete;
  RemoteImageCache& operator=(const RemoteImageCache&) = delete;

  // ---- Storing ----
  // Puts the image into memory at once and, with toDisk, writes bytes on the
  // I/O queue: the given data as it is, or, with recalculate or without
  // data, the image re-encoded (PNG when the data is missing, shorter than 8
  // bytes or PNG-signed; else JPEG of quality 1.0). Nothing happens without
  // an image and a key.
  void storeImage(const std::shared_ptr<platform::Image>& image, bool recalculate,
                  const std::optional<platform::Data>& imageData, const Key& key, bool toDisk);
  void storeImage(const std::shared_ptr<platform::Image>& image, const Key& key);
  void storeImage(const std::shared_ptr<platform::Image>& image, const Key& key, bool toDisk);

  // ---- Reading ----
  // Looks in memory, then on disk. A memory hit calls done(image, Memory)
  // before returning and returns nullptr; otherwise the returned token
  // cancels the disk read, whose result (image or nullptr, Disk) reaches
  // done on the main thread. Without a key: done(nullptr, None) at once.
  // Without done: nothing.
  std::shared_ptr<platform::Operation> queryDiskCacheForKey(const Key& key, QueryCompletion done);
  std::shared_ptr<platform::Image> imageFromMemoryCacheForKey(const std::string& key) const;
  // The memory entry, or the disk file read on the calling thread (and then
  // put into memory).
  std::shared_ptr<platform::Image> imageFromDiskCacheForKey(const std::string& key);
  // The key's file decoded, scaled for the key and decoded for display.
  std::shared_ptr<platform::Image> diskImageForKey(const std::string& key) const;
  // The key's file in the cache folder, else in the read-only folders in
  // the order they were added.
  std::optional<platform::Data> diskImageDataBySearchingAllPathsForKey(const std::string& key) const;
  std::shared_ptr<platform::Image> scaledImageForKey(const std::string& key,
                                                     const std::shared_ptr<platform::Image>& image) const;
  // Whether the key's file is in the cache folder, tested on the I/O queue.
  // REQUIRES: not on the main thread (see the header comment).
  bool diskImageExistsWithKey(const std::string& key);
  // A further folder searched (read only) for files; added once.
  void addReadOnlyCachePath(const std::string& path);

  // ---- Removing and maintenance ----
  void removeImageForKey(const Key& key);
  // Removes the memory entry and, with fromDisk, the file (on the I/O queue).
  void removeImageForKey(const Key& key, bool fromDisk);
  void clearMemory();
  // Deletes the folder and makes it again, on the I/O queue.
  void clearDisk();
  // On the I/O queue: deletes files not modified after now - maxCacheAge;
  // then, with a size limit, the oldest files until less than half of it
  // remains.
  void cleanDisk();
  // cleanDisk under a background task of the application.
  void backgroundCleanDisk();
  // The sizes and the number of every entry below the folder, hidden ones
  // included, read on the calling thread.
  unsigned long long getSize() const;
  std::size_t getDiskCount() const;
  // On the I/O queue, the number and total size of the entries that are not
  // hidden; done gets them on the main thread.
  void calculateSizeWithCompletionBlock(CalculateSizeCompletion done);

  // ---- File names ----
  // 32 lower-case hexadecimal digits of the key's MD5 digest (no key
  // digests the empty text).
  static std::string cachedFileNameForKey(const Key& key);
  static std::string cachePathForKey(const Key& key, const std::string& folder);
  std::string defaultCachePathForKey(const Key& key) const;

  // ---- Settings ----
  long maxCacheAge() const;  // seconds; 604800 (7 days) unless set
  void setMaxCacheAge(long seconds);
  unsigned long long maxCacheSize() const;  // bytes; 0: no limit
  void setMaxCacheSize(unsigned long long bytes);
  std::size_t maxMemoryCost() const;  // the memory level's cost limit; 0: none
  void setMaxMemoryCost(std::size_t cost);
  RemoteImageMemoryCache& memCache() const { return *memCache_; }
  const std::string& diskCachePath() const { return diskCachePath_; }
  std::vector<std::string> customPaths() const;
  const std::shared_ptr<platform::DispatchQueue>& ioQueue() const { return ioQueue_; }

  // The memory cost of an image: width x height x scale, in points.
  static std::size_t costForImage(const platform::Image& image);

 private:
  explicit RemoteImageCache(const std::string& name);
  // Registers for the application notifications that clean up.
  void observeApplication();
  // The cleaning itself. REQUIRES: running on the I/O queue.
  void cleanDiskNow();

  mutable std::mutex mutex_;           // guards the settings and customPaths_
  long maxCacheAge_ = 604800;          // seconds
  unsigned long long maxCacheSize_ = 0;  // bytes, 0: no limit
  std::unique_ptr<RemoteImageMemoryCache> memCache_;
  std::string diskCachePath_;
  std::vector<std::string> customPaths_;
  std::shared_ptr<platform::DispatchQueue> ioQueue_;
  std::vector<platform::NotificationToken> observations_;
};

}  // namespace talvenor
