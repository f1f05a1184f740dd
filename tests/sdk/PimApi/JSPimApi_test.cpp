// The scripts' "nativeApi" operations on the pending share: its checks,
// its large data, the start of a link's preview download, opening URLs and
// the share run end to end by the built-in package's script.
#include "sdk/PimApi/JSPimApi.h"

#include <gtest/gtest.h>

#include "pim_share_fixture.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "sdk/PimApi/IraveziJSValues.h"
#include "sdk/PimApi/PimApiTask.h"
#include "sdk/PimApi/PimArchiving.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::Value;

// Every byte has the same value, so two buffers from this helper compare equal exactly when their
// lengths match, which the pasteboard checks below rely on.
Data bytes(std::size_t count) {
  return Data(count, 0x5A);
}

// Each row parks one share and asks one kind of check. The limits are 5242880 bytes for data and
// 1048576 for a preview, each tried at the limit and one byte over. A NO must append exactly one
// log line, and a YES must append none. The kind names the check, not the object, so a text object
// fails the image check and an unknown kind passes even an oversized image.
TEST_F(PimShareTest, LargeDataChecksAnswerYesOrNoAndLogTheFault) {
  struct Case {
    const char* name;
    std::shared_ptr<PimApiObject> object;
    const char* kind;
    const char* answer;
    const char* logged;  // "" when nothing is logged
  };
  const Case cases[] = {
      {"image at the limit", PimApiImageObject::objectWithData(bytes(5242880), std::nullopt, {}, {}), "img", "YES", ""},
      {"image one byte over", PimApiImageObject::objectWithData(bytes(5242881), std::nullopt, {}, {}), "img", "NO",
       "param error: image data is too big"},
      {"image without data", PimApiImageObject::objectWithData(std::nullopt, std::nullopt, {}, {}), "img", "NO",
       "param error: image data is nil"},
      {"image with empty data", PimApiImageObject::objectWithData(Data{}, std::nullopt, {}, {}), "img", "NO",
       "param error: image data is nil"},
      {"image preview at the limit", PimApiImageObject::objectWithData(bytes(10), bytes(1048576), {}, {}), "img", "YES",
       ""},
      {"image preview one byte over", PimApiImageObject::objectWithData(bytes(10), bytes(1048577), {}, {}), "img", "NO",
       "param error: preview image data is too big"},
      {"file at the limit", PimApiExtendObject::objectWithData(bytes(5242880), std::nullopt, {}, {}), "file", "YES",
       ""},
      {"file one byte over", PimApiExtendObject::objectWithData(bytes(5242881), std::nullopt, {}, {}), "file", "NO",
       "param error: data is too big"},
      {"file without data", PimApiExtendObject::objectWithData(std::nullopt, std::nullopt, {}, {}), "file", "NO",
       "param error: data is nil"},
      {"file preview one byte over", PimApiExtendObject::objectWithData(bytes(1), bytes(1048577), {}, {}), "file", "NO",
       "param error: preview image data is too big"},
      {"link with a large preview", linkShare("", bytes(1048577))->object(), "url", "NO",
       "param error: preview image data is too big"},
      {"link with a preview at the limit", linkShare("", bytes(1048576))->object(), "url", "YES", ""},
      {"link without a preview", linkShare("")->object(), "url", "YES", ""},
      {"a text for an image check", PimApiTextObject::objectWithText("t"), "img", "NO",
       "param error: image data is nil"},
      {"any other kind", PimApiImageObject::objectWithData(bytes(5242881), std::nullopt, {}, {}), "text", "YES", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The parked message becomes the pending share that js_isLargeDataLengthLegal reads, replacing
    // the previous row's share.
    park(PimApiMessage::messageWithObject(c.object));
    // The count is taken per row, so only lines written by this row's check are compared.
    const std::size_t before = logLines().size();
    EXPECT_EQ(JSPimApi::js_isLargeDataLengthLegal(std::string(c.kind)), c.answer);
    if (std::string(c.logged).empty()) {
      EXPECT_EQ(logLines().size(), before);
    } else {
      // This is an ASSERT rather than an EXPECT, so lastLogLine below is known to be the line this
      // check wrote and not one from an earlier row.
      ASSERT_EQ(logLines().size(), before + 1);
      EXPECT_TRUE(lastLogLine().ends_with(c.logged)) << lastLogLine();
    }
  }
  // No pending share, no kind.
  bridge_->setPoolObject(IVOSDKJSBridge::kShareMessageKey, Value());
  // With the pool entry cleared, the image check still answers NO because there is no data, while
  // a link check and a missing kind both answer YES.
  EXPECT_EQ(JSPimApi::js_isLargeDataLengthLegal(std::string("img")), "NO");
  EXPECT_EQ(JSPimApi::js_isLargeDataLengthLegal(std::string("url")), "YES");
  EXPECT_EQ(JSPimApi::js_isLargeDataLengthLegal(std::nullopt), "YES");
}

// Calls from script return their results as text. Here 123 means no preview download started for
// the parked image share, "(null)" is what String gives for the pasteboard setter, and 5 is the
// illegal-parameter code of openURL.
TEST_F(PimShareTest, TheChecksAreReachedFromScriptWithTheirTypeCodes) {
  park(PimApiMessage::messageWithObject(PimApiImageObject::objectWithData(bytes(5242881), std::nullopt, {}, {})));
  EXPECT_EQ(run("nativeApi.isLargeDataLengthLegal('img')"), "NO");
  EXPECT_EQ(run("nativeApi.isLargeDataLengthLegal('text')"), "YES");
  // The number reaches native code as the text "42", which is no known kind, so the check answers
  // YES like the "text" call above.
  EXPECT_EQ(run("nativeApi.isLargeDataLengthLegal(42)"), "YES") << "a number arrives as its text";
  EXPECT_EQ(run("nativeApi.isRegistScheme()"), "YES");
  EXPECT_EQ(run("nativeApi.getPimScheme()"), kScheme);
  EXPECT_EQ(run("nativeApi.resendUrlObjectSyncShare()"), "123");
  EXPECT_EQ(run("String(nativeApi.setImageObjectPasteBoardDatas())"), "(null)") << "code 9: no value";
  EXPECT_EQ(run("nativeApi.openURL('')"), "5");
  // In this test appCanOpenURL takes its argument as JSON text. Here no pim_.install() call comes
  // before it, and the answer is NO.
  EXPECT_EQ(run("nativeApi.appCanOpenURL('{\"url\":\"mpim://\"}')"), "NO");
  // Only a non-empty dictionary is required, because the answer is parsed from JSON text and its
  // keys are not checked.
  auto info = iravezi_js_values::jsonToDic(run("nativeApi.getSDKInfo()"));
  ASSERT_TRUE(info);
  EXPECT_GT(info->count(), 0u);
}

// A return of 7 means a preview download was started and its task took the single running slot. A
// return of 123 means no download was started, either because the slot is busy or because the
// share is already associated with a finished task.
TEST_F(PimShareTest, APreviewDownloadStartsOnlyWhenItTakesTheRunningSlot) {
  auto first = linkShare(url("/previews/link.png"));
  park(first);
  EXPECT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 7);
  EXPECT_NE(PimApiTask::runningTask(), nullptr);
  // The same share again, and another share, while the task holds the slot.
  EXPECT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 123);
  park(linkShare(url("/previews/link.png")));
  EXPECT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 123);

  // Once the first has re-sent its share, it is associated: 123 for it,
  // while a new share starts its own download.
  park(first);
  // The first share is parked again, then the test waits until its task has finished and marked it
  // associated. The ASSERT ends the test if that never happens within runUntil.
  ASSERT_TRUE(runUntil([&] { return first->isAssociatedWithTask() && !PimApiTask::runningTask(); }));
  EXPECT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 123);
  park(linkShare(url("/previews/link.png")));
  EXPECT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 7);
  // Waiting for the second download to finish leaves the running slot empty when the test ends.
  ASSERT_TRUE(runUntil([] { return !PimApiTask::runningTask(); }));
}

// Each row lacks something a download needs: a preview URL, the absence of preview bytes, a link
// object, any object, or any share. Every row answers 123 and leaves the slot empty.
TEST_F(PimShareTest, NoDownloadForAShareThatNeedsNone) {
  struct Case {
    const char* name;
    std::shared_ptr<PimApiMessage> message;
  };
  const Case cases[] = {
      {"no preview URL", linkShare("")},
      {"preview bytes already", linkShare(url("/previews/link.png"), bytes(3))},
      {"not a link", PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("t"))},
      {"no object", PimApiMessage::messageWithObject(nullptr)},
      {"no share", nullptr},
  };
  for (const Case& c : cases) {
    // Parking nullptr leaves no pending share at all, which covers the "no share" row.
    park(c.message);
    EXPECT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 123) << c.name;
    EXPECT_EQ(PimApiTask::runningTask(), nullptr) << c.name;
  }
}

// Each setter writes the pending share's large data into the datastore under fixed keys, chosen by
// the object's kind. The image setter uses file_data, previewimagedata and image_data_list, the
// link setter writes only previewimagedata, and common content writes one archived dictionary.
TEST_F(PimShareTest, LargeDataIsLaidOnThePasteboardsByKind) {
  auto image = PimApiImageObject::objectWithData(bytes(4), std::nullopt, {}, {},
                                                 platform::Array::make({Value(bytes(1)), Value(bytes(5))}));
  image->setPreviewImageData(bytes(2));
  park(PimApiMessage::messageWithObject(image));
  JSPimApi::setImageObjectPasteBoardDatas();
  auto large = PimApiDatastore::instance().getApiLargeData();
  ASSERT_TRUE(large);
  EXPECT_EQ(*large->objectForKey("file_data").asData(), bytes(4));
  EXPECT_EQ(*large->objectForKey("previewimagedata").asData(), bytes(2));
  // The list holds the two images given at construction, of one and five bytes, so its count is 2.
  EXPECT_EQ(large->objectForKey("image_data_list").asArray()->count(), 2u);

  auto link = linkShare("", bytes(7));
  park(link);
  JSPimApi::setURLObjectPasteBoardDatas();
  large = PimApiDatastore::instance().getApiLargeData();
  ASSERT_TRUE(large);
  EXPECT_EQ(*large->objectForKey("previewimagedata").asData(), bytes(7));
  EXPECT_FALSE(large->objectForKey("file_data"));
  // The link stays parked, so the image setter finds no image and leaves the link's large data in
  // the store.
  JSPimApi::setImageObjectPasteBoardDatas();  // a link is no image: nothing changes
  // This dereferences without a check because the link's entry written just above is still stored.
  EXPECT_FALSE(PimApiDatastore::instance().getApiLargeData()->objectForKey("file_data"));

  auto content =
      PimApiCommonContentObject::objectWithLayoutType(2, platform::Array::make({Value("line")}), nullptr, bytes(3));
  park(PimApiMessage::messageWithObject(content));
  JSPimApi::setCommonObjectPasteBoardDatas();
  large = PimApiDatastore::instance().getApiLargeData();
  ASSERT_TRUE(large);
  EXPECT_EQ(large->count(), 1u) << "the archive of the content, nothing else";
  // The archive is unarchived and compared with the object's own dictionary, which shows that the
  // content is stored whole and not field by field.
  auto archived = pim_archiving::unarchive(*large->objectForKey("file_data").asData()).asDictionary();
  ASSERT_TRUE(archived);
  EXPECT_TRUE(archived->isEqualToDictionary(*content->toDictionary()));
}

// openURL answers 0 when a URL is opened, -1 when no installed app takes it (logging the URL), and
// 5 when the text is empty, not a URL, or missing. openH5PimToShare answers 1 both for an unknown
// scheme and when the device lacks multitasking.
TEST_F(PimShareTest, OpeningURLsAnswersTheirCodes) {
  pim_.install();
  EXPECT_EQ(JSPimApi::js_openURL(std::string("mpim://open")), 0);
  EXPECT_EQ(JSPimApi::js_openURL(std::string("unknownapp://x")), -1);
  EXPECT_TRUE(lastLogLine().ends_with("unable to open url:unknownapp://x")) << lastLogLine();
  for (const std::optional<std::string>& illegal :
       {std::optional<std::string>(""), std::optional<std::string>("not a url"), std::optional<std::string>()}) {
    EXPECT_EQ(JSPimApi::js_openURL(illegal), 5);
    EXPECT_TRUE(lastLogLine().ends_with("param error: illegal object param")) << lastLogLine();
  }
  EXPECT_EQ(JSPimApi::js_openH5PimToShare(std::string("mpim://h5")), 0);
  EXPECT_EQ(JSPimApi::js_openH5PimToShare(std::string("unknownapp://h5")), 1);
  platform::Device::currentDevice().setMultitaskingSupported(false);
  EXPECT_EQ(JSPimApi::js_openH5PimToShare(std::string("mpim://h5")), 1);
  // Multitasking is switched back on so the device setting does not carry over into later tests.
  platform::Device::currentDevice().setMultitaskingSupported(true);

  EXPECT_EQ(JSPimApi::js_isPimAppSatisfy(std::string("mpimapi://")), "YES");
  EXPECT_EQ(JSPimApi::js_isPimAppSatisfy(std::string("zzz://")), "NO");
  EXPECT_EQ(JSPimApi::js_isPimInstalled(), "YES");
  EXPECT_EQ(JSPimApi::js_appCanOpenURL(platform::Dictionary::make({{"url", "mpimwpa://"}})), "YES");
  // The count before the call lets the test check that exactly one URL is opened.
  const auto before = platform::Application::sharedApplication()->openedURLs().size();
  EXPECT_EQ(JSPimApi::js_handleWPAMessageShare(std::string("zzz://wpa")), 0);
  const auto& opened = platform::Application::sharedApplication()->openedURLs();
  ASSERT_EQ(opened.size(), before + 1) << "a URL nothing takes is not opened";
  // When nothing takes the WPA URL, the call still answers 0 but opens the Pim install page
  // instead.
  EXPECT_EQ(opened.back().absoluteString(), JSPimApi::js_getPimInstallURL()) << "the store page after a failure";
}

// A pure integer may have surrounding spaces and one sign, but needs at least one digit and
// nothing else, so "", "-", "1.5", "12a" and "a1" are all rejected.
TEST_F(PimShareTest, PureIntegersAndTheApplicationsName) {
  struct Case {
    const char* text;
    bool pure;
  };
  const Case cases[] = {{"12", true},   {" -7 ", true}, {"+0", true}, {"", false},
                        {"1.5", false}, {"12a", false}, {"-", false}, {"a1", false}};
  for (const Case& c : cases) EXPECT_EQ(JSPimApi::isPureInt(c.text), c.pure) << c.text;

  useInfo("<key>CFBundleDisplayName</key><string>Exam</string>");
  EXPECT_EQ(JSPimApi::js_getAPPName(), "Exam");
  useInfo("<key>CFBundleName</key><string>Other</string>");
  // Without CFBundleDisplayName the name falls back to a fixed text and does not use CFBundleName.
  EXPECT_EQ(JSPimApi::js_getAPPName(), "返回");
  PimApiDatastore::instance().setScheme(std::string());
  EXPECT_EQ(JSPimApi::js_isRegistScheme(), "NO");
}

// The whole share runs through the script, from the bridge call to the Pim app reading the large
// data back. The first Pim is installed with default schemes, so it reads the general pasteboard.
TEST_F(PimShareTest, TheScriptSharesThroughNativeApiAndPimReadsTheLargeData) {
  pim_.install();
  auto image = PimApiImageObject::objectWithData(bytes(64), bytes(8), std::string("Pic"), {});
  EXPECT_EQ(bridge_->shareMessageToPim(PimApiMessage::messageWithObject(image)), "0");
  ASSERT_TRUE(runUntil([&] { return !pim_.receivedShares().empty(); }));
  const auto& share = pim_.receivedShares().back();
  EXPECT_TRUE(share.fromGeneralPasteboard) << "Pim reads the general pasteboard when it has mpimopensdkapiV2";
  ASSERT_TRUE(share.largeData);
  EXPECT_EQ(*share.largeData->objectForKey("file_data").asData(), bytes(64));
  EXPECT_EQ(*share.largeData->objectForKey("previewimagedata").asData(), bytes(8));
  // The share URL carries the object's class name, its title and the host app's own scheme as
  // src_scheme.
  EXPECT_EQ(share.url.absoluteString(),
            "mpimapi://share?object_type=PimApiImageObject&title=Pic&src_scheme=" + std::string(kScheme));

  // A Pim without the general pasteboard finds it on the named one; a
  // share that fails its check is not sent.
  pim_.remove();
  // This Pim registers only mpim and mpimapi, so it lacks the general-pasteboard scheme and reads
  // the named pasteboard instead.
  pim_.install({"mpim", "mpimapi"});
  EXPECT_EQ(bridge_->shareMessageToPim(PimApiMessage::messageWithObject(
                PimApiExtendObject::objectWithData(bytes(5), std::nullopt, std::string("Doc"), {}))),
            "0");
  ASSERT_TRUE(runUntil([&] { return pim_.receivedShares().size() == 2; }));
  EXPECT_FALSE(pim_.receivedShares().back().fromGeneralPasteboard);
  EXPECT_EQ(*pim_.receivedShares().back().largeData->objectForKey("file_data").asData(), bytes(5));
  // An image one byte over the 5242880 limit fails its check before anything is sent, so the
  // bridge answers "-2" and logs the image fault.
  EXPECT_EQ(bridge_->shareMessageToPim(PimApiMessage::messageWithObject(
                PimApiImageObject::objectWithData(bytes(5242881), std::nullopt, {}, {}))),
            "-2");
  EXPECT_TRUE(lastLogLine().ends_with("param error: image data is too big"));
}

}  // namespace
}  // namespace talvenor::testing
