/*
 * Tests the helpers that load a remote image into an image view or button, using the shared
 * manager and a local test HTTP server whose replies can be held at a Gate until the test opens
 * it. Each test routes paths to encoded images, starts loads on fresh views, and polls with
 * runUntil until a condition holds. It then checks the placeholder, the final image, how often the
 * completed block ran, and the downloader's callbacks per URL. The manager, downloader and cache
 * are shared by all tests, so each teardown opens the gate and cancels every load.
 */
#include <gtest/gtest.h>

#include "platform/foundation/sandbox.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "remote_image_fixtures.h"
#include "support/http_server/test_http_server.h"
#include "support/run_until.h"
#include "ui/ButtonRemoteImage.h"
#include "ui/ImageViewRemoteImage.h"
#include "ui/RemoteImageManager.h"

namespace talvenor {
namespace {

using platform::Button;
using platform::Data;
using platform::ErrorRef;
using platform::Image;
using platform::ImageView;
using platform::URL;
using test::Gate;
using test::TestHttpServer;
using test::TestResponse;

// The views load through the process-wide manager and cache, whose folder
// is fixed when the cache is first made: this gives them a sandbox of
// their own for the whole run.
class SharedImageCacheEnvironment final : public ::testing::Environment {
 public:
  // The manager must be created here, before any test calls sharedManager, because its cache
  // folder is fixed on first creation. The previous sandbox is restored at once, so only that
  // creation sees the temporary one.
  void SetUp() override {
    sandbox_ = platform::Sandbox::makeTemporary();
    auto previous = platform::Sandbox::setCurrent(sandbox_);
    RemoteImageManager::sharedManager();
    platform::Sandbox::setCurrent(previous);
  }
  // sandbox_ stays null if SetUp never ran, so the check avoids calling through a null pointer.
  void TearDown() override {
    if (sandbox_) sandbox_->removeFromDisk();
  }

 private:
  std::shared_ptr<platform::Sandbox> sandbox_;
};

// Registering from a namespace-scope initializer runs before main, so googletest owns the
// environment and calls SetUp before the first test; the variable exists only to force that call.
[[maybe_unused]] ::testing::Environment* const kSharedImageCacheEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedImageCacheEnvironment);

// The PNG bytes are sent as the text body. With a gate, the server holds the reply before its
// headers until the gate opens, keeping the download in flight; with null it replies at once.
TestResponse imageResponse(const Data& bytes, Gate* stall = nullptr) {
  TestResponse response;
  response.body = testing::textOf(bytes);
  response.header("Content-Type", "image/png");
  response.stallBeforeHeaders = stall;
  return response;
}

// The final results a view's completed block received.
struct Completions {
  // Each entry is one call's image and error; the cache type is dropped. Tests count entries to
  // show a block ran exactly once or never.
  std::vector<std::pair<std::shared_ptr<Image>, ErrorRef>> all;
  // The block captures this, so a Completions must outlive every load that can call it; teardown's
  // cancelAll ends loads before the stack objects go.
  RemoteImageCompletedBlock block() {
    return [this](std::shared_ptr<Image> image, ErrorRef error, RemoteImageCacheType) {
      all.emplace_back(image, error);
    };
  }
};

class ViewRemoteImageTest : public ::testing::Test {
 protected:
  // Tests dereference the optional where a plain URL is needed, relying on the server giving a
  // well-formed address.
  std::optional<URL> url(const std::string& path) { return URL::URLWithString(server.url(path)); }
  void TearDown() override {
    // Opening first lets any reply stalled at the gate finish. Cancelling then stops this test's
    // loads from reaching views or blocks that are about to be destroyed.
    gate.open();
    RemoteImageManager::sharedManager()->cancelAll();
  }

  Gate gate;
  TestHttpServer server;
  // A 1 x 1 image with red 7, so it differs from every solidImage made with the default red of
  // 200.
  std::shared_ptr<Image> placeholder = testing::solidImage(1, 1, 7);
};

TEST_F(ViewRemoteImageTest, ShowsThePlaceholderUntilTheImageArrives) {
  server.route("GET", "/photo.png", imageResponse(testing::pngBytes(8, 6), &gate));
  auto view = std::make_shared<ImageView>();
  Completions completions;
  setImageWithURL(view, url("/photo.png"), placeholder, completions.block());
  EXPECT_EQ(view->image(), placeholder);
  // Waiting until the request is held at the gate shows the placeholder stays up while the
  // download is in flight, not only before it starts.
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  EXPECT_EQ(view->image(), placeholder);
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return !completions.all.empty(); }));
  ASSERT_TRUE(view->image());
  EXPECT_EQ(view->image()->pixelWidth(), 8);
  // Setting the loaded image marks the view for layout, since its size changed from 1 x 1 to 8 x
  // 6.
  EXPECT_TRUE(view->needsLayout());
  EXPECT_EQ(completions.all.size(), 1u);
  EXPECT_EQ(completions.all[0].first, view->image());
}

TEST_F(ViewRemoteImageTest, ClearsToThePlaceholderWithoutAURL) {
  auto view = std::make_shared<ImageView>();
  view->setImage(testing::solidImage(2, 2));
  Completions completions;
  // With no URL no load starts: the placeholder replaces the old image straight away, and the
  // block is never called.
  setImageWithURL(view, std::nullopt, placeholder, completions.block());
  EXPECT_EQ(view->image(), placeholder);
  setImageWithURL(view, std::nullopt);
  EXPECT_FALSE(view->image());
  EXPECT_TRUE(completions.all.empty());
}

TEST_F(ViewRemoteImageTest, KeepsThePlaceholderWhenTheLoadFails) {
  auto view = std::make_shared<ImageView>();
  Completions completions;
  // /absent.png has no route, so the server answers 404, which the error's code carries.
  setImageWithURL(view, url("/absent.png"), placeholder, completions.block());
  ASSERT_TRUE(testing::runUntil([&] { return !completions.all.empty(); }));
  EXPECT_EQ(view->image(), placeholder);
  ASSERT_TRUE(completions.all[0].second);
  EXPECT_EQ(completions.all[0].second->code(), 404);
}

TEST_F(ViewRemoteImageTest, ANewRequestCancelsTheOneBefore) {
  server.route("GET", "/first.png", imageResponse(testing::pngBytes(3, 3), &gate));
  server.route("GET", "/second.png", imageResponse(testing::pngBytes(5, 5)));
  auto view = std::make_shared<ImageView>();
  Completions first, second;
  setImageWithURL(view, url("/first.png"), first.block());
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  setImageWithURL(view, url("/second.png"), second.block());
  ASSERT_TRUE(testing::runUntil([&] { return !second.all.empty(); }));
  auto downloader = RemoteImageManager::sharedManager()->imageDownloader();
  // The first URL's callbacks must be gone before the gate opens. Otherwise its late 3-pixel reply
  // could still overwrite the 5-pixel image or call the first block.
  ASSERT_TRUE(testing::runUntil([&] { return downloader->callbacksForURL(*url("/first.png")).empty(); }));
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return downloader->currentDownloadCount() == 0; }));
  EXPECT_EQ(view->image()->pixelWidth(), 5);
  EXPECT_TRUE(first.all.empty());
}

// A cached image is shown before the call returns; the load kept for the
// view afterwards is the next one, which a later request still cancels.
TEST_F(ViewRemoteImageTest, ACachedImageShowsAtOnceAndLaterLoadsAreStillCancelled) {
  auto cached = testing::solidImage(4, 4);
  // The key is the URL's absolute string, the same key a lookup by URL uses, so the next call
  // finds it in memory.
  RemoteImageManager::sharedManager()->imageCache()->storeImage(cached, url("/cached.png")->absoluteString(), false);
  server.route("GET", "/slow.png", imageResponse(testing::pngBytes(3, 3), &gate));
  server.route("GET", "/last.png", imageResponse(testing::pngBytes(5, 5)));
  auto view = std::make_shared<ImageView>();
  Completions hit, slow, last;
  setImageWithURL(view, url("/cached.png"), placeholder, hit.block());
  EXPECT_EQ(view->image(), cached);
  ASSERT_EQ(hit.all.size(), 1u);
  EXPECT_EQ(hit.all[0].first, cached);
  // No download ran for the hit, and the call returned with the block already called once.
  EXPECT_FALSE(RemoteImageManager::sharedManager()->isRunning());

  setImageWithURL(view, url("/slow.png"), slow.block());
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  setImageWithURL(view, url("/last.png"), last.block());
  ASSERT_TRUE(testing::runUntil([&] { return !last.all.empty(); }));
  auto downloader = RemoteImageManager::sharedManager()->imageDownloader();
  ASSERT_TRUE(testing::runUntil([&] { return downloader->callbacksForURL(*url("/slow.png")).empty(); }));
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return downloader->currentDownloadCount() == 0; }));
  EXPECT_EQ(view->image()->pixelWidth(), 5);
  EXPECT_TRUE(slow.all.empty());
  // The hit's block is not called again by the later loads on the same view.
  EXPECT_EQ(hit.all.size(), 1u);
}

TEST_F(ViewRemoteImageTest, CancellingTheViewThatStartedADownloadCancelsItForEveryView) {
  server.route("GET", "/shared.png", imageResponse(testing::pngBytes(4, 4), &gate));
  server.route("GET", "/elsewhere.png", imageResponse(testing::pngBytes(2, 2)));
  auto starter = std::make_shared<ImageView>();
  auto joiner = std::make_shared<ImageView>();
  Completions joined, moved;
  setImageWithURL(starter, url("/shared.png"));
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  setImageWithURL(joiner, url("/shared.png"), placeholder, joined.block());
  auto downloader = RemoteImageManager::sharedManager()->imageDownloader();
  // Two callbacks on one URL mean the joiner attached to the starter's download instead of
  // starting its own.
  ASSERT_TRUE(testing::runUntil([&] { return downloader->callbacksForURL(*url("/shared.png")).size() == 2; }));

  // Moving the starter cancels the download it began, and with it the joiner's callback, so the
  // joiner keeps its placeholder.
  setImageWithURL(starter, url("/elsewhere.png"), moved.block());
  // The cancellation reaches the download on its own thread.
  ASSERT_TRUE(testing::runUntil([&] { return downloader->callbacksForURL(*url("/shared.png")).empty(); }));
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return !moved.all.empty() && downloader->currentDownloadCount() == 0; }));
  EXPECT_EQ(starter->image()->pixelWidth(), 2);
  EXPECT_EQ(joiner->image(), placeholder);
  EXPECT_TRUE(joined.all.empty());
}

TEST_F(ViewRemoteImageTest, CancellingAViewThatJoinedADownloadLetsItGoOn) {
  server.route("GET", "/kept.png", imageResponse(testing::pngBytes(6, 2), &gate));
  server.route("GET", "/other.png", imageResponse(testing::pngBytes(2, 2)));
  auto starter = std::make_shared<ImageView>();
  auto joiner = std::make_shared<ImageView>();
  Completions started;
  setImageWithURL(starter, url("/kept.png"), started.block());
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  setImageWithURL(joiner, url("/kept.png"));
  auto downloader = RemoteImageManager::sharedManager()->imageDownloader();
  ASSERT_TRUE(testing::runUntil([&] { return downloader->callbacksForURL(*url("/kept.png")).size() == 2; }));
  // Only the joiner's callback is dropped; the starter's download goes on and delivers the 6 x 2
  // image once the gate opens.
  setImageWithURL(joiner, url("/other.png"));
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return !started.all.empty(); }));
  ASSERT_TRUE(starter->image());
  EXPECT_EQ(starter->image()->pixelWidth(), 6);
  ASSERT_TRUE(testing::runUntil([&] { return joiner->image() != nullptr; }));
  EXPECT_EQ(joiner->image()->pixelWidth(), 2);
}

TEST_F(ViewRemoteImageTest, CallsTheViewsBlockOnceForAProgressiveLoad) {
  Data png = testing::pngBytes(7, 7);
  TestResponse response = imageResponse(png);
  // Sixteen zero bytes follow the PNG, and the server stalls after png.size() bytes. The view thus
  // gets a complete, decodable PNG while the download is still unfinished.
  response.body += std::string(16, '\0');
  response.stallDuringBody = &gate;
  response.stallAfterBodyBytes = png.size();
  server.route("GET", "/progressive.png", response);
  auto view = std::make_shared<ImageView>();
  Completions completions;
  setImageWithURL(view, url("/progressive.png"), placeholder, RemoteImageOptions::ProgressiveDownload,
                  completions.block());
  // The partial image replaces the placeholder, but the block waits until the whole body has
  // arrived.
  ASSERT_TRUE(testing::runUntil([&] { return view->image() != placeholder; }));
  EXPECT_EQ(view->image()->pixelWidth(), 7);  // the partial image
  EXPECT_TRUE(completions.all.empty());
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return !completions.all.empty(); }));
  EXPECT_EQ(completions.all.size(), 1u);
  EXPECT_EQ(completions.all[0].first, view->image());
}

TEST_F(ViewRemoteImageTest, LoadsAnimationFramesApartFromTheSingleImage) {
  server.route("GET", "/frame1.png", imageResponse(testing::pngBytes(2, 2)));
  server.route("GET", "/frame2.png", imageResponse(testing::pngBytes(2, 2)));
  server.route("GET", "/still.png", imageResponse(testing::pngBytes(3, 3), &gate));
  auto view = std::make_shared<ImageView>();
  Completions still;
  setImageWithURL(view, url("/still.png"), still.block());
  // The frames load on their own, apart from the still image, and are not gated, so both arrive
  // while still.png is held.
  setAnimationImagesWithURLs(view, {*url("/frame1.png"), *url("/frame2.png")});
  ASSERT_TRUE(testing::runUntil([&] { return view->animationImages().size() == 2; }));
  EXPECT_TRUE(view->isAnimating());

  // The still image held at the gate is not cancelled, so after the gate opens the view shows the
  // 3 x 3 image.
  cancelCurrentArrayLoad(*view);  // leaves the single load alone
  gate.open();
  ASSERT_TRUE(testing::runUntil([&] { return !still.all.empty(); }));
  EXPECT_EQ(view->image()->pixelWidth(), 3);
}

TEST_F(ViewRemoteImageTest, LoadsButtonImagesPerStateWithOneLoadPerButton) {
  server.route("GET", "/normal.png", imageResponse(testing::pngBytes(4, 4)));
  server.route("GET", "/stalled.png", imageResponse(testing::pngBytes(9, 9), &gate));
  server.route("GET", "/background.png", imageResponse(testing::pngBytes(6, 6)));
  auto button = std::make_shared<Button>();
  Completions normal;
  setImageWithURL(button, url("/normal.png"), platform::kControlStateNormal, placeholder, normal.block());
  EXPECT_EQ(button->imageForState(platform::kControlStateNormal), placeholder);
  ASSERT_TRUE(testing::runUntil([&] { return !normal.all.empty(); }));
  EXPECT_EQ(button->imageForState(platform::kControlStateNormal)->pixelWidth(), 4);

  Completions stalled, background;
  // No placeholder is given, so the selected state keeps no image of its own while the load is
  // held.
  setImageWithURL(button, url("/stalled.png"), platform::kControlStateSelected, stalled.block());
  ASSERT_TRUE(testing::runUntil([&] { return gate.hasWaiters(); }));
  // Starting a load on the same button, even for another state and the background, ends the held
  // selected load, so its block is never called.
  setBackgroundImageWithURL(button, url("/background.png"), platform::kControlStateHighlighted, placeholder,
                            background.block());
  EXPECT_EQ(button->backgroundImageForState(platform::kControlStateHighlighted), placeholder);
  ASSERT_TRUE(testing::runUntil([&] { return !background.all.empty(); }));
  EXPECT_EQ(button->backgroundImageForState(platform::kControlStateHighlighted)->pixelWidth(), 6);
  gate.open();
  auto downloader = RemoteImageManager::sharedManager()->imageDownloader();
  // Waiting until no download is left makes sure the held reply, once released, has had its chance
  // to call the block.
  ASSERT_TRUE(testing::runUntil([&] { return downloader->currentDownloadCount() == 0; }));
  EXPECT_TRUE(stalled.all.empty());
  EXPECT_NE(button->imageForState(platform::kControlStateSelected), nullptr);  // falls back to the normal image
  EXPECT_EQ(button->imageForState(platform::kControlStateSelected)->pixelWidth(), 4);
}

}  // namespace
}  // namespace talvenor
