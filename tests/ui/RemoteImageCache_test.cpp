/*
 * Exercises the remote image cache against a sandboxed caches folder: naming files from a digest
 * of the key, writing on the I/O queue, answering queries from memory first and disk second, and
 * removing, expiring and measuring files. Writes and deletions are queued on the cache's I/O
 * queue, so every check of disk state comes after drainIO. Files are planted directly with
 * writeFile, which lets the age and size rules be tested with chosen modification dates and byte
 * counts.
 */
#include "ui/RemoteImageCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_path.h"
#include "platform/foundation/thread.h"
#include "platform/ui/application.h"
#include "remote_image_fixtures.h"
#include "ui/RemoteImageFormat.h"
#include "support/run_until.h"
#include "support/sandbox_fixture.h"

namespace talvenor {
namespace {

using platform::Data;
using platform::FileManager;

// gtest builds a new fixture object for each test, so every test starts with its own cache and no
// memory state carries over.
class RemoteImageCacheTest : public testing::SandboxTest {
 protected:
  std::shared_ptr<RemoteImageCache> cache = RemoteImageCache::create();

  // Lets every block queued on the I/O queue so far run.
  void drainIO() { cache->ioQueue()->sync([] {}); }

  // Reads the file the cache would use for key in its own folder. An empty optional means there is
  // no such file, so tests use it both to check existence and to compare bytes.
  std::optional<Data> fileFor(const std::string& key) {
    return FileManager::defaultManager().contentsAtPath(cache->defaultCachePathForKey(key));
  }

  // Plants a file of 'x' bytes directly in the cache folder, bypassing the cache, with its
  // modification date set to modifiedAt seconds since 1970. The folder is created first because
  // the cache makes it only when it writes. The ASSERTs here abort only this helper, not the
  // calling test, as gtest asserts do inside void functions.
  void writeFile(const std::string& name, std::size_t bytes, double modifiedAt) {
    FileManager& files = FileManager::defaultManager();
    files.createDirectoryAtPath(cache->diskCachePath(), true);
    std::string path = platform::stringByAppendingPathComponent(cache->diskCachePath(), name);
    Data contents(bytes, 'x');
    ASSERT_TRUE(files.createFileAtPath(path, &contents));
    auto attributes = platform::Dictionary::make();
    attributes->setObject(platform::Date::dateWithTimeIntervalSince1970(modifiedAt), platform::NSFileModificationDate);
    ASSERT_TRUE(files.setAttributes(attributes, path));
  }

  // Looks a name up directly in the cache folder, so files planted by writeFile, whose names are
  // not key digests, can be found.
  bool fileExists(const std::string& name) {
    return FileManager::defaultManager().fileExistsAtPath(
        platform::stringByAppendingPathComponent(cache->diskCachePath(), name));
  }
};

// Expected names are 32-digit hex digests of the key. A missing key still gets a name, and
// cachePathForKey joins that name to the given folder with one slash.
TEST_F(RemoteImageCacheTest, NamesFilesByTheMD5OfTheKey) {
  EXPECT_EQ(RemoteImageCache::cachedFileNameForKey(std::string("abc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(RemoteImageCache::cachedFileNameForKey(std::nullopt), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(RemoteImageCache::cachePathForKey(std::string("abc"), "/folder"), "/folder/900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(RemoteImageCacheTest, MakesItsFolderUnderCachesOnlyWhenWriting) {
  // Each namespace gets its own folder under caches, made by appending the namespace to a fixed
  // prefix. The memory cache carries the same name without the path.
  EXPECT_EQ(cache->diskCachePath(), sandbox().caches() + "/com.quillbarn.RemoteImageCache.default");
  EXPECT_EQ(RemoteImageCache::initWithNamespace("other")->diskCachePath(),
            sandbox().caches() + "/com.quillbarn.RemoteImageCache.other");
  EXPECT_EQ(cache->memCache().name(), "com.quillbarn.RemoteImageCache.default");
  EXPECT_EQ(cache->maxCacheAge(), 604800);
  // Creating a cache leaves nothing on disk; the folder appears only after the first write has run
  // on the I/O queue.
  EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(cache->diskCachePath()));

  cache->storeImage(testing::solidImage(2, 2), std::string("http://host/a.png"));
  drainIO();
  EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(cache->diskCachePath()));
  EXPECT_TRUE(fileFor("http://host/a.png"));
}

TEST_F(RemoteImageCacheTest, StoresPNGOrJPEGAsTheDataAndFlagSay) {
  Data jpeg = testing::jpegBytes(4, 4);
  Data png = testing::pngBytes(4, 4);
  auto image = testing::solidImage(4, 4);
  // recalculate says whether the image is encoded again from its pixels, data holds the bytes
  // handed in, and the two expectations give the written format and whether the file must equal
  // the input.
  struct Case {
    const char* name;
    bool recalculate;
    std::optional<Data> data;
    bool expectPNG;
    bool expectUnchanged;
  };
  // With no data, or data too short to recognise, PNG is written. JPEG bytes without recalculation
  // are stored as given. With recalculation, JPEG input stays JPEG and PNG input stays PNG. Only
  // the kept case is required to match the input bytes exactly.
  const Case cases[] = {
      {"no data", true, std::nullopt, true, false},
      {"jpeg kept", false, jpeg, false, true},
      {"jpeg recalculated", true, jpeg, false, false},
      {"png recalculated", true, png, true, false},
      {"short data recalculated", true, Data{1, 2, 3}, true, false},
  };
  for (const Case& c : cases) {
    std::string key = std::string("http://host/") + c.name;
    // The final true asks for a disk write as well as the memory entry.
    cache->storeImage(image, c.recalculate, c.data, key, true);
    drainIO();
    auto written = fileFor(key);
    ASSERT_TRUE(written) << c.name;
    EXPECT_EQ(imageDataHasPNGPrefix(*written), c.expectPNG) << c.name;
    if (!c.expectPNG) {
      // JPEG files start with 0xFF, so this confirms that a JPEG was written without decoding it.
      EXPECT_EQ((*written)[0], 0xFF) << c.name;
    }
    if (c.expectUnchanged) {
      EXPECT_EQ(*written, *c.data) << c.name;
    }
  }
}

TEST_F(RemoteImageCacheTest, StoresNothingWithoutImageOrKey) {
  // A null image and a missing key are both ignored: no folder is made and the memory cost stays
  // zero.
  cache->storeImage(nullptr, std::string("k"));
  cache->storeImage(testing::solidImage(1, 1), std::nullopt);
  drainIO();
  EXPECT_FALSE(FileManager::defaultManager().fileExistsAtPath(cache->diskCachePath()));
  EXPECT_EQ(cache->memCache().totalCost(), 0u);
}

TEST_F(RemoteImageCacheTest, AnswersAMemoryHitBeforeTheCallReturns) {
  auto image = testing::solidImage(3, 2);
  // false keeps the image in memory only. Cost is counted in pixels, so a 3 by 2 image costs 6.
  cache->storeImage(image, std::string("key"), false);
  EXPECT_EQ(cache->memCache().totalCost(), 6u);
  bool called = false;
  // A memory hit calls back before the query returns, typed Memory, and gives an empty token
  // because there is no disk work to cancel.
  auto token = cache->queryDiskCacheForKey(std::string("key"), [&](auto found, RemoteImageCacheType type) {
    called = true;
    EXPECT_EQ(found, image);
    EXPECT_EQ(type, RemoteImageCacheType::Memory);
  });
  EXPECT_TRUE(called);
  EXPECT_FALSE(token);
}

TEST_F(RemoteImageCacheTest, ReadsTheDiskThenAnswersFromMemory) {
  // After the write is drained, clearMemory forces the next query to read from the disk.
  cache->storeImage(testing::solidImage(5, 5), std::string("http://host/b@2x.png"));
  drainIO();
  cache->clearMemory();

  std::shared_ptr<platform::Image> found;
  std::optional<RemoteImageCacheType> type;
  auto token = cache->queryDiskCacheForKey(std::string("http://host/b@2x.png"), [&](auto image, auto cacheType) {
    EXPECT_TRUE(platform::Thread::isMainThread());
    found = image;
    type = cacheType;
  });
  // A disk lookup returns a token and answers later on the main thread; runUntil spins until the
  // callback has set type.
  EXPECT_TRUE(token);
  ASSERT_TRUE(testing::runUntil([&] { return type.has_value(); }));
  EXPECT_EQ(*type, RemoteImageCacheType::Disk);
  ASSERT_TRUE(found);
  // The scale comes from the @2x in the key, while the pixel width stays the stored 5.
  EXPECT_EQ(found->scale(), 2);
  EXPECT_EQ(found->pixelWidth(), 5);

  std::optional<RemoteImageCacheType> second;
  // The disk read put the image back into memory, so the second query is answered at once as
  // Memory.
  cache->queryDiskCacheForKey(std::string("http://host/b@2x.png"), [&](auto, auto cacheType) { second = cacheType; });
  EXPECT_EQ(second, RemoteImageCacheType::Memory);
}

TEST_F(RemoteImageCacheTest, ReportsAMissAsADiskAnswerWithoutImage) {
  std::optional<RemoteImageCacheType> type;
  bool gotImage = true;
  // A miss still calls back after the asynchronous lookup, typed Disk and with a null image.
  cache->queryDiskCacheForKey(std::string("absent"), [&](auto image, auto cacheType) {
    gotImage = image != nullptr;
    type = cacheType;
  });
  ASSERT_TRUE(testing::runUntil([&] { return type.has_value(); }));
  EXPECT_EQ(*type, RemoteImageCacheType::Disk);
  EXPECT_FALSE(gotImage);

  std::optional<RemoteImageCacheType> noKey;
  // Without a key the callback runs at once with None and no token is returned. Without a
  // completion no token is returned either.
  EXPECT_FALSE(cache->queryDiskCacheForKey(std::nullopt, [&](auto, auto cacheType) { noKey = cacheType; }));
  EXPECT_EQ(noKey, RemoteImageCacheType::None);
  EXPECT_FALSE(cache->queryDiskCacheForKey(std::string("absent"), nullptr));
}

TEST_F(RemoteImageCacheTest, NeverAnswersACancelledQuery) {
  // Suspending the I/O queue holds both lookups queued, so the first can be cancelled before it
  // runs. The second answer shows that the queue has moved past the first, which makes the missing
  // first answer meaningful.
  cache->ioQueue()->suspend();
  bool cancelledCalled = false;
  auto token = cache->queryDiskCacheForKey(std::string("one"), [&](auto, auto) { cancelledCalled = true; });
  bool laterCalled = false;
  cache->queryDiskCacheForKey(std::string("two"), [&](auto, auto) { laterCalled = true; });
  token->cancel();
  cache->ioQueue()->resume();
  ASSERT_TRUE(testing::runUntil([&] { return laterCalled; }));
  EXPECT_FALSE(cancelledCalled);
}

TEST_F(RemoteImageCacheTest, TellsWhetherAKeysFileExistsFromAnotherThread) {
  // No drainIO comes before the check, so the test expects the check made from a global queue to
  // see the queued write.
  cache->storeImage(testing::solidImage(1, 1), std::string("present"));
  std::atomic<int> answers{0};
  std::atomic<bool> present{false}, absent{true};
  // The results are atomics because a global-queue thread writes them while the main thread polls
  // answers.
  platform::DispatchQueue::global()->async([&] {
    present = cache->diskImageExistsWithKey("present");
    absent = cache->diskImageExistsWithKey("absent");
    ++answers;
  });
  ASSERT_TRUE(testing::runUntil([&] { return answers == 1; }));
  EXPECT_TRUE(present);
  EXPECT_FALSE(absent);
}

TEST_F(RemoteImageCacheTest, FindsFilesInReadOnlyFolders) {
  // A folder outside the cache holds a file named the way the cache would name key "k".
  std::string extra = sandbox().documents() + "/bundled";
  FileManager::defaultManager().createDirectoryAtPath(extra, true);
  Data png = testing::pngBytes(2, 3);
  FileManager::defaultManager().createFileAtPath(RemoteImageCache::cachePathForKey(std::string("k"), extra), &png);
  cache->addReadOnlyCachePath(extra);
  cache->addReadOnlyCachePath(extra);
  // Adding the same path twice leaves a single entry.
  EXPECT_EQ(cache->customPaths().size(), 1u);
  EXPECT_EQ(cache->diskImageDataBySearchingAllPathsForKey("k"), png);
  // Loading from disk also stores the image in memory, as the identical pointer below shows.
  auto image = cache->imageFromDiskCacheForKey("k");
  ASSERT_TRUE(image);
  EXPECT_EQ(cache->imageFromMemoryCacheForKey("k"), image);
}

TEST_F(RemoteImageCacheTest, RemovesFromMemoryAndDisk) {
  cache->storeImage(testing::solidImage(1, 1), std::string("gone"));
  cache->storeImage(testing::solidImage(1, 1), std::string("kept on disk"));
  // By default removal covers memory and disk. false keeps the file, and a missing key is ignored.
  cache->removeImageForKey(std::string("gone"));
  cache->removeImageForKey(std::string("kept on disk"), false);
  cache->removeImageForKey(std::nullopt);
  drainIO();
  EXPECT_FALSE(cache->imageFromMemoryCacheForKey("gone"));
  EXPECT_FALSE(fileFor("gone"));
  EXPECT_FALSE(cache->imageFromMemoryCacheForKey("kept on disk"));
  EXPECT_TRUE(fileFor("kept on disk"));

  // clearDisk empties the folder but leaves it in place, so its file count is zero.
  cache->clearDisk();
  drainIO();
  EXPECT_TRUE(FileManager::defaultManager().fileExistsAtPath(cache->diskCachePath()));
  EXPECT_EQ(cache->getDiskCount(), 0u);
}

TEST_F(RemoteImageCacheTest, CleansFilesOfExactlyTheMaximumAge) {
  // Controls the clock so the age boundary below can be hit to the second.
  testing::VirtualClock clock;
  double now = platform::Clock::now();
  platform::Clock::advance(std::ceil(now) - now);  // whole seconds, as file dates keep them
  now = platform::Clock::now();
  // With a maximum age of 604800, a file exactly 604800 seconds old is removed and one 604799
  // seconds old is kept, so expiry includes the boundary. The dot file is older still but kept,
  // because hidden names are skipped.
  writeFile("expired", 10, now - 604800);
  writeFile("fresh", 10, now - 604799);
  writeFile(".hidden", 10, now - 900000);
  cache->cleanDisk();
  drainIO();
  EXPECT_FALSE(fileExists("expired"));
  EXPECT_TRUE(fileExists("fresh"));
  EXPECT_TRUE(fileExists(".hidden"));
}

TEST_F(RemoteImageCacheTest, CleansTheOldestFilesUntilLessThanHalfTheLimitRemains) {
  double now = platform::Clock::now();
  // 1500 bytes exceed the 1000 limit, so files are removed oldest first until less than half the
  // limit, 500, remains. Dropping oldest leaves 900, dropping middle leaves 400, and newest stays.
  writeFile("oldest", 600, now - 30);
  writeFile("middle", 500, now - 20);
  writeFile("newest", 400, now - 10);
  cache->setMaxCacheSize(1000);
  cache->cleanDisk();
  drainIO();
  EXPECT_FALSE(fileExists("oldest"));
  EXPECT_FALSE(fileExists("middle"));
  EXPECT_TRUE(fileExists("newest"));
}

TEST_F(RemoteImageCacheTest, MeasuresTheFolder) {
  double now = platform::Clock::now();
  writeFile("a", 100, now);
  writeFile("b", 250, now);
  writeFile(".hidden", 50, now);
  // getSize and getDiskCount include the hidden file: 100+250+50 = 400 bytes in 3 files.
  // calculateSize below skips it and reports 2 files and 350 bytes on the main thread.
  EXPECT_EQ(cache->getSize(), 400u);
  EXPECT_EQ(cache->getDiskCount(), 3u);

  std::optional<std::pair<std::size_t, unsigned long long>> measured;
  cache->calculateSizeWithCompletionBlock([&](std::size_t count, unsigned long long total) {
    EXPECT_TRUE(platform::Thread::isMainThread());
    measured = {count, total};
  });
  ASSERT_TRUE(testing::runUntil([&] { return measured.has_value(); }));
  EXPECT_EQ(measured->first, 2u);
  EXPECT_EQ(measured->second, 350u);
}

TEST_F(RemoteImageCacheTest, FollowsTheApplicationsLifeCycle) {
  cache->storeImage(testing::solidImage(1, 1), std::string("in memory"), false);
  // A memory-warning notification empties memory before the post returns, so the check needs no
  // waiting.
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      "UIApplicationDidReceiveMemoryWarningNotification");
  EXPECT_FALSE(cache->imageFromMemoryCacheForKey("in memory"));

  // 700000 seconds is past the maximum age, so the clean started on entering the background should
  // remove this file.
  writeFile("expired", 10, platform::Clock::now() - 700000);
  platform::NotificationCenter::defaultCenter()->postNotificationName(
      platform::kApplicationDidEnterBackgroundNotification);
  // Each poll drains the I/O queue, then waits for the file to be gone and for no background task
  // to remain running.
  ASSERT_TRUE(testing::runUntil([&] {
    drainIO();
    return !fileExists("expired") && platform::Application::sharedApplication()->runningBackgroundTasks().empty();
  }));
}

TEST_F(RemoteImageCacheTest, BoundsMemoryByCost) {
  // Each 2 by 2 image costs 4, so three cost 12, over the limit of 10. Evicting first brings the
  // total to 8, which keeps second and third.
  cache->setMaxMemoryCost(10);
  cache->storeImage(testing::solidImage(2, 2), std::string("first"), false);
  cache->storeImage(testing::solidImage(2, 2), std::string("second"), false);
  cache->storeImage(testing::solidImage(2, 2), std::string("third"), false);
  EXPECT_FALSE(cache->imageFromMemoryCacheForKey("first"));
  EXPECT_TRUE(cache->imageFromMemoryCacheForKey("second"));
  EXPECT_TRUE(cache->imageFromMemoryCacheForKey("third"));
  EXPECT_EQ(cache->maxMemoryCost(), 10u);
}

}  // namespace
}  // namespace talvenor
