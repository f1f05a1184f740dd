// The photo library as applications see it: groups with names and types,
// assets with type, date and URL, fetches answered later on the main loop,
// full-screen images made through the caller's reader, refused access and
// failing enumerations, the library kept in the sandbox; and the image
// picker that presents its photos as thumbnails.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/foundation/locale.h"
#include "platform/ui/assets_library.h"
#include "platform/ui/driver.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/photo_library.h"
#include "support/sandbox_fixture.h"
#include "ui_fixture.h"

namespace talvenor::platform::testing {
namespace {

using talvenor::testing::runFor;
using talvenor::testing::runUntil;

// One group as the enumeration reports it: its name, its type bits and its assets' URLs in walk
// order.
struct SeenGroup {
  std::string name;
  unsigned type;
  std::vector<std::string> urls;
};

class PhotoLibraryTest : public UiTest {
 protected:
  // Tests change the preferred languages; the destructor sets English back so later tests see the
  // English group name.
  ~PhotoLibraryTest() override { Locale::setPreferredLanguages({"en"}); }

  static std::shared_ptr<Image> picture(int width, int height, unsigned seed = 1) {
    return PhotoLibrary::generatedPicture(width, height, seed);
  }

  // The reader the tests hand the library, as an application hands in its
  // decoder for outside images: it decodes within limits of its own, here
  // a mebipixel, and refuses anything larger before decoding it.
  static constexpr std::uint64_t kReaderPixels = 1u << 20;
  // The file is read whole and decoded at scale 1 with both limits at 1 << 20 = 1,048,576 pixels.
  // A 1280 × 640 picture (819,200 pixels) passes, but a 2048 × 1024 one (2,097,152) is refused and
  // yields null.
  static std::shared_ptr<Image> readPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Image::imageWithData(bytes, 1, ImageDecodingLimits{kReaderPixels, kReaderPixels});
  }

  // The groups of `types` as an application enumerates them; the error
  // code when the failure callback ran instead.
  std::vector<SeenGroup> groups(unsigned types, long* failureCode = nullptr) {
    std::vector<SeenGroup> seen;
    bool ended = false;
    AssetsLibrary library(readPicture);
    library.enumerateGroupsWithTypes(
        types,
        [&](const std::shared_ptr<AssetsGroup>& group, bool*) {
          // A null group is the closing call that ends the enumeration.
          if (!group) {
            ended = true;
            return;
          }
          SeenGroup entry{group->name(), group->type(), {}};
          // The assets are walked during this call, since entry is copied into seen right after
          // it; the null closing asset is skipped.
          group->enumerateAssetsUsingBlock([&](const std::shared_ptr<Asset>& asset, std::size_t, bool*) {
            if (asset) entry.urls.push_back(asset->url().absoluteString());
          });
          seen.push_back(entry);
        },
        [&](const ErrorRef& error) {
          // The code is stored only when the caller asked for it.
          if (failureCode) *failureCode = error->code();
          ended = true;
        });
    // Checked straight after the call: groups must arrive on a later turn of the main loop, never
    // during the call itself.
    EXPECT_TRUE(seen.empty()) << "groups were handed out before a later turn";
    // Turns the loop until the closing group or the failure callback sets ended.
    EXPECT_TRUE(runUntil([&] { return ended; }));
    return seen;
  }

  talvenor::testing::ScopedSandbox sandbox_;
};

TEST_F(PhotoLibraryTest, GroupsCarryTheirNamesTypesAndAssetsInOrder) {
  const Date now = Date::now();
  // The first picture is dated 30 seconds before now. The next goes into the album "Holiday", then
  // one marked as video, and last an entry with neither picture nor date.
  const URL first = PhotoLibrary::addPicture(picture(8, 8), now.dateByAddingTimeInterval(-30));
  const URL album = PhotoLibrary::addPicture(picture(8, 8), now, PictureOptions{"Holiday", false, 0});
  const URL video = PhotoLibrary::addPicture(picture(8, 8), now, PictureOptions{"", true, 0});
  const URL undated = PhotoLibrary::addPicture(nullptr, std::nullopt);

  const auto all = groups(kAssetsGroupAll);
  // Two groups. The saved-photos group holds everything outside albums in the order added, the
  // video and the undated entry included, while the album picture appears only in its album group.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "Camera Roll");
  EXPECT_EQ(all[0].type, kAssetsGroupSavedPhotos);
  EXPECT_EQ(all[0].urls, (std::vector<std::string>{first.absoluteString(), video.absoluteString(),
                                                   undated.absoluteString()}));
  EXPECT_EQ(all[1].name, "Holiday");
  EXPECT_EQ(all[1].type, kAssetsGroupAlbum);
  EXPECT_EQ(all[1].urls, (std::vector<std::string>{album.absoluteString()}));
  // Only the types asked for.
  const auto albums = groups(kAssetsGroupAlbum);
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(albums[0].name, "Holiday");

  // The saved-photos group follows the device's language; its type does not.
  struct Case {
    std::vector<std::string> languages;
    const char* name;
  };
  // The first preferred language picks the name. en-GB falls back to English, and so does an empty
  // list.
  const Case cases[] = {{{"zh-Hans", "en"}, "相机胶卷"}, {{"zh-Hant"}, "相機膠卷"}, {{"en-GB"}, "Camera Roll"},
                        {{"ja"}, "カメラロール"}, {{}, "Camera Roll"}};
  for (const Case& c : cases) {
    Locale::setPreferredLanguages(c.languages);
    const auto named = groups(kAssetsGroupSavedPhotos);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].name, c.name);
    EXPECT_EQ(named[0].type, kAssetsGroupSavedPhotos);
  }
}

TEST_F(PhotoLibraryTest, AssetsTellTypeDateAndImageAndAStopEndsTheWalk) {
  const Date taken = Date::now().dateByAddingTimeInterval(-119);
  PhotoLibrary::addPicture(picture(1300, 650), taken);
  PhotoLibrary::addPicture(picture(100, 50), taken, PictureOptions{"", true, 0});
  // A 0 × 0 image with no date: the third asset below has neither an image nor a date.
  PhotoLibrary::addPicture(Image::imageWithPixels(0, 0, {}), std::nullopt);
  PhotoLibrary::addPicture(picture(6, 6), taken);

  std::vector<std::shared_ptr<Asset>> assets;
  bool ended = false;
  AssetsLibrary library(readPicture);
  library.enumerateGroupsWithTypes(
      kAssetsGroupSavedPhotos,
      [&](const std::shared_ptr<AssetsGroup>& group, bool*) {
        if (!group) return;
        // All four assets are counted even though the walk stops after three.
        EXPECT_EQ(group->numberOfAssets(), 4u);
        group->enumerateAssetsUsingBlock([&](const std::shared_ptr<Asset>& asset, std::size_t index, bool* stop) {
          // An ASSERT inside the block returns only from the block, on the null call that must not
          // come.
          ASSERT_TRUE(asset) << "a stopped walk ends without the closing call";
          EXPECT_EQ(index, assets.size());
          assets.push_back(asset);
          // Setting stop at index 2 ends the walk after three assets, with no closing null call.
          if (index == 2) *stop = true;
        });
        // Set after the walk returns, which relies on assets being walked synchronously inside the
        // group callback.
        ended = true;
      },
      {});
  ASSERT_TRUE(runUntil([&] { return ended; }));
  ASSERT_EQ(assets.size(), 3u);
  // A large picture is scaled to fit the screen's 640 x 1136 pixels.
  EXPECT_EQ(assets[0]->type(), kAssetTypePhoto);
  ASSERT_TRUE(assets[0]->date());
  EXPECT_DOUBLE_EQ(assets[0]->date()->timeIntervalSince1970(), taken.timeIntervalSince1970());
  auto full = assets[0]->fullScreenImage();
  ASSERT_TRUE(full);
  // 1300 × 650 fitted to the 640-pixel width scales by 640/1300, so the height is 650 × 640 / 1300
  // = 320.
  EXPECT_EQ(full->pixelWidth(), 640);
  EXPECT_EQ(full->pixelHeight(), 320);
  EXPECT_EQ(assets[1]->type(), kAssetTypeVideo);
  ASSERT_TRUE(assets[1]->fullScreenImage());
  EXPECT_EQ(assets[1]->fullScreenImage()->pixelWidth(), 100) << "a small picture is not enlarged";
  // An empty picture makes an asset without an image; no date either.
  EXPECT_FALSE(assets[2]->fullScreenImage());
  EXPECT_FALSE(assets[2]->date());
}

TEST_F(PhotoLibraryTest, FetchesAnswerLaterInTheOrderOfTheirTimes) {
  // The third option, 0.3 and 0.1 here, sets when each fetch is answered, so quick's answer must
  // come before slow's.
  const URL slow = PhotoLibrary::addPicture(picture(10, 10, 1), Date::now(), PictureOptions{"", false, 0.3});
  const URL quick = PhotoLibrary::addPicture(picture(12, 12, 2), Date::now(), PictureOptions{"", false, 0.1});
  const URL removed = PhotoLibrary::addPicture(picture(14, 14, 3), Date::now());
  std::vector<std::string> answered;
  AssetsLibrary library(readPicture);
  // Five URLs: three stored assets, an assets-library URL with no stored asset, and an http URL.
  // The failure callback must not run for any of them, so each gets an asset or null.
  for (const URL& url : {slow, quick, removed, *URL::URLWithString("assets-library://asset/asset.PNG?id=99&ext=PNG"),
                         *URL::URLWithString("http://example.com/a.png")}) {
    library.assetForURL(
        url,
        [&answered, url](const std::shared_ptr<Asset>& asset) {
          answered.push_back(asset ? asset->url().absoluteString() : "none for " + url.absoluteString());
        },
        [](const ErrorRef&) { ADD_FAILURE() << "a fetch failed"; });
  }
  // Removed before its answer: answered as none.
  EXPECT_TRUE(PhotoLibrary::removeAsset(removed));
  // A second removal of the same asset reports false.
  EXPECT_FALSE(PhotoLibrary::removeAsset(removed));
  EXPECT_TRUE(answered.empty()) << "a fetch was answered at once";
  // Waits until all five fetches are answered.
  ASSERT_TRUE(runUntil([&] { return answered.size() == 5; }));
  // Only positions 0, 3 and 4 are checked. The removed asset is answered first, as none, and the
  // two delayed assets come last in the order of their delays.
  EXPECT_EQ(answered[3], quick.absoluteString());
  EXPECT_EQ(answered[4], slow.absoluteString());
  EXPECT_EQ(answered[0], "none for " + removed.absoluteString());
}

TEST_F(PhotoLibraryTest, RefusedAccessAndFailingEnumerationsReachTheFailureCallback) {
  PhotoLibrary::addPicture(picture(8, 8), Date::now());
  struct Case {
    bool refused;
    bool fails;
    long code;
  };
  // Refused access must report the user-denied code, and a failing enumeration the unknown-error
  // code.
  for (const Case c : {Case{true, false, kAssetsLibraryAccessUserDeniedError},
                       Case{false, true, kAssetsLibraryUnknownError}}) {
    PhotoLibrary::setAccessRefused(c.refused);
    PhotoLibrary::setEnumerationFails(c.fails);
    long code = 0;
    // The group walk gets no groups, only a failure with the expected code.
    EXPECT_TRUE(groups(kAssetsGroupAll, &code).empty());
    EXPECT_EQ(code, c.code);
    ErrorRef fetchError;
    // A fetch of an asset that exists also fails, with an error in the library's error domain.
    AssetsLibrary(readPicture).assetForURL(
        PhotoLibrary::urlOf(PhotoLibrary::assets().front()),
        [](const std::shared_ptr<Asset>&) { ADD_FAILURE() << "answered despite the failure"; },
        [&](const ErrorRef& error) { fetchError = error; });
    ASSERT_TRUE(runUntil([&] { return fetchError != nullptr; }));
    EXPECT_EQ(fetchError->domain(), kAssetsLibraryErrorDomain);
  }
  // Clearing both flags makes the library answer again, with its one asset.
  PhotoLibrary::setAccessRefused(false);
  PhotoLibrary::setEnumerationFails(false);
  EXPECT_EQ(groups(kAssetsGroupAll).front().urls.size(), 1u);
}

TEST_F(PhotoLibraryTest, TheLibraryLivesInTheSandbox) {
  PhotoLibrary::addPicture(picture(8, 8), Date::now());
  // Assets and source availability belong to the sandbox. A nested sandbox sees no assets and the
  // default availability, and leaving it brings both back.
  PhotoLibrary::setPhotoLibrarySourceAvailable(false);
  EXPECT_EQ(PhotoLibrary::assets().size(), 1u);
  {
    talvenor::testing::ScopedSandbox other;
    EXPECT_TRUE(PhotoLibrary::assets().empty());
    EXPECT_TRUE(PhotoLibrary::photoLibrarySourceAvailable());
  }
  EXPECT_EQ(PhotoLibrary::assets().size(), 1u);
  EXPECT_FALSE(PhotoLibrary::photoLibrarySourceAvailable());
}

// A delegate that records the chosen image, which may be null, and dismisses the picker without
// animation.
class PickerReceiver final : public ImagePickerControllerDelegate {
 public:
  void imagePickerControllerDidFinishPickingImage(ImagePickerController& picker, const std::shared_ptr<Image>& image,
                                                  const DictionaryRef&) override {
    picked.push_back(image);
    picker.dismissViewControllerAnimated(false);
  }
  std::vector<std::shared_ptr<Image>> picked;
};

TEST_F(PhotoLibraryTest, ThePickerPresentsThePhotosAndHandsOverTheChosenOne) {
  // The photo library is offered as a source but the camera is not.
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  PhotoLibrary::addPicture(picture(30, 20, 1), Date::now());
  PhotoLibrary::addPicture(picture(30, 20, 2), Date::now(), PictureOptions{"", true, 0});
  PhotoLibrary::addPicture(picture(40, 10, 3), Date::now(), PictureOptions{"Holiday", false, 0});
  // A photo with no picture, which is still counted among the photos.
  PhotoLibrary::addPicture(nullptr, Date::now());

  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto receiver = std::make_shared<PickerReceiver>();
  auto picker = std::make_shared<ImagePickerController>(readPicture);
  picker->setDelegate(receiver);
  root->presentViewController(picker, true);
  // presentedPicker reports the picker currently on screen, and null once it is dismissed.
  EXPECT_EQ(ImagePickerController::presentedPicker(), picker);
  // Photos only, of every group: the video is not offered.
  ASSERT_EQ(picker->photos().size(), 3u);
  // Picks are numbered from 1 to photos().size() in the order added, so 0 and 4 are out of range.
  // Index 2 is the 40 × 10 album picture and index 3 the photo without a picture.
  EXPECT_FALSE(picker->pickPicture(0));
  EXPECT_FALSE(picker->pickPicture(4));
  EXPECT_FALSE(picker->pickPicture(3)) << "a photo without a picture cannot be chosen";
  EXPECT_TRUE(picker->pickPicture(2));
  ASSERT_EQ(receiver->picked.size(), 1u);
  EXPECT_EQ(receiver->picked[0]->pixelWidth(), 40);
  // The delegate's dismissal leaves the root with nothing presented.
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_FALSE(ImagePickerController::presentedPicker());

  // Cancelling: the default answer dismisses the picker.
  auto second = std::make_shared<ImagePickerController>(readPicture);
  second->setDelegate(receiver);
  root->presentViewController(second, false);
  ASSERT_EQ(ImagePickerController::presentedPicker(), second);
  // PickerReceiver has no cancel handler, so the default one dismisses, on a later turn, which is
  // why the test waits.
  second->cancel();
  ASSERT_TRUE(runUntil([&] { return !root->presentedViewController(); }));
  // Cancelling hands no image to the delegate.
  EXPECT_EQ(receiver->picked.size(), 1u);

  // With the source marked unavailable, the picker no longer offers the photo library.
  PhotoLibrary::setPhotoLibrarySourceAvailable(false);
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
}

// "width x height" in pixels; "none" for no image.
std::string pixelSize(const std::shared_ptr<Image>& image) {
  return image ? std::to_string(image->pixelWidth()) + "x" + std::to_string(image->pixelHeight()) : "none";
}

// The picker's grid cells, in order.
std::vector<std::shared_ptr<ImageView>> gridCells(ImagePickerController& picker) {
  std::vector<std::shared_ptr<ImageView>> cells;
  // Only the ImageView subviews of the picker's view count as grid cells, in subview order.
  for (const auto& view : picker.view()->subviews()) {
    if (auto cell = std::dynamic_pointer_cast<ImageView>(view)) cells.push_back(cell);
  }
  return cells;
}

std::vector<std::string> gridImageSizes(ImagePickerController& picker) {
  std::vector<std::string> sizes;
  for (const auto& cell : gridCells(picker)) sizes.push_back(pixelSize(cell->image()));
  return sizes;
}

TEST_F(PhotoLibraryTest, PicturesBecomeImagesThroughTheReaderAndTheGridHoldsOnlyThumbnails) {
  PhotoLibrary::addPicture(picture(1280, 640, 1), Date::now());
  PhotoLibrary::addPicture(picture(100, 50, 2), Date::now());
  PhotoLibrary::addPicture(picture(2048, 1024, 3), Date::now());  // past the reader's limit
  PhotoLibrary::addPicture(nullptr, Date::now());

  // Full-screen images: what the reader refuses is none.
  std::vector<std::shared_ptr<Asset>> assets;
  AssetsLibrary library(readPicture);
  // Every stored asset is fetched by its URL; no failure callback is given.
  for (const StoredAsset& stored : PhotoLibrary::assets()) {
    library.assetForURL(
        PhotoLibrary::urlOf(stored), [&](const std::shared_ptr<Asset>& asset) { assets.push_back(asset); }, {});
  }
  ASSERT_TRUE(runUntil([&] { return assets.size() == 4; }));
  std::vector<std::string> fullScreen;
  for (const auto& asset : assets) fullScreen.push_back(pixelSize(asset->fullScreenImage()));
  // 1280 × 640 fits to 640 × 320 and 100 × 50 is kept as is. The 2,097,152-pixel picture is over
  // the reader's 1,048,576 limit, so it has no image, and the entry without a picture has none
  // either.
  EXPECT_EQ(fullScreen, (std::vector<std::string>{"640x320", "100x50", "none", "none"}));

  // The grid's cells of 75 points, 150 pixels on the scale-2 screen, hold
  // thumbnails fitted to them; a small picture is not enlarged.
  auto root = std::make_shared<ViewController>();
  showInWindow(root);
  auto receiver = std::make_shared<PickerReceiver>();
  // Each call presents a new picker, because a pick makes the receiver dismiss the one shown.
  auto present = [&] {
    auto picker = std::make_shared<ImagePickerController>(readPicture);
    picker->setDelegate(receiver);
    root->presentViewController(picker, false);
    return picker;
  };
  auto picker = present();
  // In 150-pixel cells, 1280 × 640 becomes 150 × 75 and 100 × 50 stays, since small pictures are
  // not enlarged.
  EXPECT_EQ(gridImageSizes(*picker), (std::vector<std::string>{"150x75", "100x50", "none", "none"}));
  Screen::mainScreen().setScale(1);
  auto atScaleOne = std::make_shared<ImagePickerController>(readPicture);
  // At scale 1 the cells are 75 pixels: 1280 × 640 becomes 75 × 37.5 and 100 × 50 becomes 75 ×
  // 37.5, both shown as 37, so the fraction is dropped. The grid exists without presenting this
  // picker.
  EXPECT_EQ(gridImageSizes(*atScaleOne), (std::vector<std::string>{"75x37", "75x37", "none", "none"}));
  // Restores the default screen so the taps below and later tests see scale 2.
  Screen::mainScreen().resetToDefaults();

  // A tap on a photo without a picture chooses nothing; one the reader
  // refuses reaches the delegate as none; a readable one in full.
  ASSERT_TRUE(Driver().tap(gridCells(*picker)[3]));
  // The tap on the photo without a picture calls no delegate, and the picker stays presented.
  EXPECT_TRUE(receiver->picked.empty());
  EXPECT_EQ(ImagePickerController::presentedPicker(), picker);
  ASSERT_TRUE(Driver().tap(gridCells(*picker)[2]));
  ASSERT_EQ(receiver->picked.size(), 1u);
  // The reader refused this picture, so the delegate receives null.
  EXPECT_FALSE(receiver->picked[0]);
  // The previous picker was dismissed by the receiver, so a new one is presented for the next tap.
  picker = present();
  ASSERT_TRUE(Driver().tap(gridCells(*picker)[0]));
  ASSERT_EQ(receiver->picked.size(), 2u);
  ASSERT_TRUE(receiver->picked[1]);
  // The chosen image comes at its full 1280 × 640, not at the thumbnail or full-screen size.
  EXPECT_EQ(receiver->picked[1]->pixelWidth(), 1280);
  EXPECT_EQ(receiver->picked[1]->pixelHeight(), 640);
}

}  // namespace
}  // namespace talvenor::platform::testing
