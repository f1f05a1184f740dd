// The Pim SDK's tasks: the running slot, a message's task association, the
// link preview download and upload (each re-sending the share once), and
// the presence query with its URL and reply reading.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "peers/peers_server.h"
#include "pim_share_fixture.h"
#include "platform/foundation/background_work.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "sdk/PimApi/PimApi.h"
#include "sdk/PimApi/PimApiPreviewTasks.h"
#include "sdk/PimApi/PimApiTask.h"
#include "sdk/PimApi/PimApiTaskGetPimUinOnlineStatues.h"
#include "sdk/PimApi/PimOpenApiUtility.h"
#include "support/hostile_images.h"

namespace talvenor::testing {
namespace {

using platform::Data;
using platform::Value;

// A task that counts its runs and finishes when told.
class CountingTask final : public PimApiTask {
 public:
  void main() override { ++runs; }
  void finish() { finishRunning(); }
  int runs = 0;
};

TEST(PimApiTaskTest, OneTaskHoldsTheRunningSlotFromItsPostingUntilItFinishes) {
  auto first = std::make_shared<CountingTask>();
  auto second = std::make_shared<CountingTask>();
  ASSERT_TRUE(first->postOnMainThread());
  EXPECT_EQ(PimApiTask::runningTask(), first.get());
  EXPECT_FALSE(second->postOnMainThread()) << "refused while another holds the slot";
  second->internalMain();
  ASSERT_TRUE(runUntil([&] { return first->runs == 1; }));
  EXPECT_EQ(second->runs, 0);

  first->finish();
  EXPECT_EQ(PimApiTask::runningTask(), nullptr);
  ASSERT_TRUE(second->postOnMainThread());
  ASSERT_TRUE(runUntil([&] { return second->runs == 1; }));
  // A task that never finishes frees the slot when it goes.
  second.reset();
  EXPECT_EQ(PimApiTask::runningTask(), nullptr);
  // Run directly, a task takes the empty slot.
  auto direct = std::make_shared<CountingTask>();
  direct->internalMain();
  EXPECT_EQ(direct->runs, 1);
  EXPECT_EQ(PimApiTask::runningTask(), direct.get());
  direct->finish();
}

TEST(PimApiTaskTest, AMessageStaysAssociatedWithoutKeepingItsTask) {
  auto message = PimApiMessage::messageWithObject(PimApiTextObject::objectWithText("t"));
  EXPECT_FALSE(message->isAssociatedWithTask());
  message->setAssociatedTask(nullptr);
  EXPECT_FALSE(message->isAssociatedWithTask());
  auto task = std::make_shared<CountingTask>();
  message->setAssociatedTask(task);
  EXPECT_EQ(message->associatedTask(), task);
  std::weak_ptr<PimApiTask> watch = task;
  task.reset();
  EXPECT_TRUE(watch.expired()) << "the message does not keep its task";
  EXPECT_TRUE(message->isAssociatedWithTask());
}

// The preview tasks against the peer stand-in, with Pim installed to
// receive the share they send again.
class PreviewTaskTest : public PimShareTest {
 protected:
  PreviewTaskTest() { pim_.install(); }

  // The link's preview as Pim found it with the share.
  OptionalBytes previewPimGot() const {
    const auto& large = pim_.receivedShares().back().largeData;
    const Data* preview = large ? large->objectForKey("previewimagedata").asData() : nullptr;
    return preview ? OptionalBytes(*preview) : std::nullopt;
  }
  const std::string& servedPreview() const { return previewBytes_; }

  std::string previewBytes_ = [] {
    std::ifstream in(peers::defaultPeerDataDir() + "/pim/previews/link.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
};

// Virtual time that moves only when the test moves it: while work counts
// as in flight, the idle main loop does not run the clock on.
struct FrozenClock {
  VirtualClock clock;
  platform::BackgroundWork::Scope holdsTime;
};

TEST_F(PreviewTaskTest, ADownloadedPictureBecomesThePreviewAndTheShareIsSentAtOnce) {
  FrozenClock frozen;
  auto& clock = frozen.clock;
  auto message = linkShare(url("/previews/link.png"));
  park(message);
  const double start = platform::Clock::now();
  ASSERT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 7);
  ASSERT_TRUE(runUntil([&] { return !pim_.receivedShares().empty(); }));
  EXPECT_EQ(platform::Clock::now(), start) << "at once, not at the time-out";
  EXPECT_EQ(linkOf(message)->previewImageData(), Data(servedPreview().begin(), servedPreview().end()));
  EXPECT_EQ(previewPimGot(), linkOf(message)->previewImageData());
  EXPECT_TRUE(message->isAssociatedWithTask());
  EXPECT_FALSE(message->associatedTask()) << "no delayed call keeps the task: its time-out was cancelled";
  EXPECT_EQ(PimApiTask::runningTask(), nullptr);

  // The time-out was cancelled: nothing is sent again later.
  clock.advance(10);
  ASSERT_TRUE(settleMainQueue());
  EXPECT_EQ(pim_.receivedShares().size(), 1u);
  EXPECT_EQ(server_->requests().to("/previews/link.png").size(), 1u);
}

TEST_F(PreviewTaskTest, AStalledDownloadIsGivenUpAfterFiveSecondsAndTheShareSentWithoutIt) {
  FrozenClock frozen;
  auto& clock = frozen.clock;
  peers::Knob stall;
  stall.pathPrefix = "/previews/link.png";
  stall.stallAfterBytes = 0;
  server_->knobs().add(stall);
  auto message = linkShare(url("/previews/link.png"));
  park(message);
  ASSERT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 7);
  ASSERT_TRUE(runUntil([&] { return server_->requests().to("/previews/link.png").size() == 1; }));
  clock.advance(4.9);
  ASSERT_TRUE(settleMainQueue());
  EXPECT_NE(PimApiTask::runningTask(), nullptr) << "still waiting";
  EXPECT_TRUE(pim_.receivedShares().empty());
  clock.advance(0.2);
  ASSERT_TRUE(runUntil([&] { return !pim_.receivedShares().empty(); }));
  EXPECT_FALSE(linkOf(message)->previewImageData());
  EXPECT_FALSE(previewPimGot());
  EXPECT_EQ(PimApiTask::runningTask(), nullptr);
  server_->knobs().releaseStalls();
}

TEST_F(PreviewTaskTest, APreviewThatFailsOrIsNoPictureIsLeftOut) {
  peers::Knob notPicture;
  notPicture.pathPrefix = "/previews/text.png";
  notPicture.reply = peers::CannedReply{200, "image/png", "<html>not a picture</html>"};
  server_->knobs().add(notPicture);
  const std::string cases[] = {url("/previews/text.png"), url("/previews/missing.png"), "http://127.0.0.1:1/x.png",
                               url("/previews/hidden.gif")};
  peers::Knob huge;  // a picture whose size is past what is decoded
  huge.pathPrefix = "/previews/hidden.gif";
  const Data gif = gifOnScreen(10000, 10000, 1);
  huge.reply = peers::CannedReply{200, "image/gif", std::string(gif.begin(), gif.end())};
  server_->knobs().add(huge);
  for (const std::string& preview : cases) {
    SCOPED_TRACE(preview);
    const std::size_t before = pim_.receivedShares().size();
    auto message = linkShare(preview);
    park(message);
    ASSERT_EQ(JSPimApi::js_resendUrlObjectSyncShare(), 7);
    ASSERT_TRUE(runUntil([&] { return pim_.receivedShares().size() == before + 1; }));
    EXPECT_FALSE(linkOf(message)->previewImageData());
    EXPECT_EQ(PimApiTask::runningTask(), nullptr);
  }
}

// Pixel (x, y) of the test picture: red x, green y, blue 90.
Data tallPicture() {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 100; ++x)
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y), 90, 255});
  }
  return *platform::ImagePNGRepresentation(*platform::Image::imageWithPixels(100, 300, std::move(rgba)));
}

TEST_F(PreviewTaskTest, AnUploadSendsTheReducedPictureAndTakesTheURLItGets) {
  auto message = linkShare("", tallPicture());
  // Kept alive here after its work: the slot is free all the same.
  auto task = PimApiTaskUploadURLObjectPreviewData::initWithURLMessage(message);
  ASSERT_TRUE(task->postOnMainThread());
  ASSERT_TRUE(runUntil([&] { return !pim_.receivedShares().empty(); }));
  EXPECT_EQ(PimApiTask::runningTask(), nullptr);
  EXPECT_EQ(message->associatedTask(), task);

  const auto uploads = server_->requests().to(PimApiTaskUploadURLObjectPreviewData::kUploadPath);
  ASSERT_EQ(uploads.size(), 1u);
  const auto jpeg = uploads[0].field("share_image");
  ASSERT_TRUE(jpeg);
  ASSERT_EQ(jpeg->substr(0, 2), "\xFF\xD8");
  auto sent = platform::Image::imageWithData(Data(jpeg->begin(), jpeg->end()));
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->pixelWidth(), 100);
  EXPECT_EQ(sent->pixelHeight(), 140);
  // Rows 80 to 219 of the picture (JPEG is lossy: near, not equal).
  for (auto [x, y] : {std::pair{10, 5}, std::pair{50, 70}, std::pair{90, 130}}) {
    const auto* p = sent->rgba().data() + (static_cast<std::size_t>(y) * 100 + x) * 4;
    EXPECT_NEAR(p[0], x * 2, 8) << x << "," << y;
    EXPECT_NEAR(p[1], y + 80, 8) << x << "," << y;
  }
  ASSERT_TRUE(linkOf(message)->previewImageURL());
  EXPECT_EQ(linkOf(message)->previewImageURL()->absoluteString(), url("/previews/uploaded_1.jpg"));
  EXPECT_TRUE(message->isAssociatedWithTask());
  EXPECT_EQ(PimApiTask::runningTask(), nullptr);
}

TEST_F(PreviewTaskTest, AnUploadWithoutAPictureOrAUsableReplySendsTheShareWithoutAURL) {
  peers::Knob notJson;
  notJson.pathPrefix = PimApiTaskUploadURLObjectPreviewData::kUploadPath;
  notJson.reply = peers::CannedReply{200, "text/html", "<html>busy</html>"};
  notJson.times = 1;
  server_->knobs().add(notJson);
  const Data gif = gifOnScreen(10000, 10000, 1);
  struct Case {
    const char* name;
    OptionalBytes preview;
    bool keepsPreview;
    std::size_t uploads;
  };
  const Case cases[] = {
      {"a reply that is not JSON", tallPicture(), true, 1},
      {"bytes that are no picture", Data{1, 2, 3}, false, 0},
      {"a picture too large to decode", gif, false, 0},
  };
  std::size_t uploads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = pim_.receivedShares().size();
    auto message = linkShare("", c.preview);
    ASSERT_TRUE(PimApiTaskUploadURLObjectPreviewData::initWithURLMessage(message)->postOnMainThread());
    ASSERT_TRUE(runUntil([&] { return pim_.receivedShares().size() == before + 1; }));
    uploads += c.uploads;
    EXPECT_EQ(server_->requests().to(PimApiTaskUploadURLObjectPreviewData::kUploadPath).size(), uploads);
    EXPECT_FALSE(linkOf(message)->previewImageURL());
    EXPECT_EQ(linkOf(message)->previewImageData().has_value(), c.keepsPreview);
  }
  // A 1 x 1 picture is within the bounds and sent as it is.
  auto message =
      linkShare("", *platform::ImagePNGRepresentation(*platform::Image::imageWithPixels(1, 1, {1, 2, 3, 255})));
  ASSERT_TRUE(PimApiTaskUploadURLObjectPreviewData::initWithURLMessage(message)->postOnMainThread());
  ASSERT_TRUE(runUntil([&] { return linkOf(message)->previewImageURL().has_value(); }));
}

TEST(PimPresenceTest, TheURLListsEveryNumberAfterTheType) {
  ScopedEnvironment environment;
  environment.set("TALVENOR_PIM_PRESENCE_HOST", "https://online.example");
  EXPECT_EQ(PimOpenApiUtility::urlStringWithPimUinsArray(platform::Array::make({Value("10001"), Value("10002")})),
            "https://online.example/getonline?Type=1&10001:10002:");
  EXPECT_EQ(PimOpenApiUtility::urlStringWithPimUinsArray(platform::Array::make({Value(10003)})),
            "https://online.example/getonline?Type=1&10003:");
  EXPECT_EQ(PimOpenApiUtility::urlStringWithPimUinsArray(nullptr), "https://online.example/getonline?Type=1&");
}

TEST(PimPresenceTest, RepliesAreReadEntryByEntry) {
  const auto numbers = platform::Array::make({Value("10001"), Value("10002"), Value("10003")});
  struct Case {
    const char* reply;
    std::map<std::string, std::string> answer;
  };
  const Case cases[] = {
      {"00000100011;00000100020;", {{"10001", "YES"}, {"10002", "NO"}}},
      {"00000100011;00000100020", {{"10001", "YES"}}},  // the piece after the last ";" is ignored
      {"00000100011", {}},                              // a single entry without ";"
      {"", {}},
      {"00000100012;0000010002x;00000100031;", {{"10003", "YES"}}},  // values other than 0 and 1 add nothing
      {"short;00000100020;", {{"10002", "NO"}}},                     // too short an entry adds nothing
      {"00000100011;00000100021;00000100031;00000100041;", {{"10001", "YES"}, {"10002", "YES"}, {"10003", "YES"}}},
  };
  for (const Case& c : cases) {
    auto answer = PimOpenApiUtility::dictionaryWithReturnString(c.reply, numbers);
    ASSERT_TRUE(answer) << c.reply;
    std::map<std::string, std::string> got;
    answer->forEach(
        [&](const std::string& key, const Value& value) { got[key] = value.asString() ? *value.asString() : "?"; });
    EXPECT_EQ(got, c.answer) << c.reply;
  }
  // Numbers that are not text: a number counts by its text, others add nothing.
  auto odd = PimOpenApiUtility::dictionaryWithReturnString(
      "00000100011;00000100021;", platform::Array::make({Value(10001), Value(platform::Dictionary::make())}));
  EXPECT_EQ(odd->count(), 1u);
  EXPECT_EQ(odd->objectForKey("10001"), Value("YES"));
  EXPECT_EQ(PimOpenApiUtility::dictionaryWithReturnString("00000100011;", nullptr)->count(), 0u);
}

class RecordingPresence final : public PimApiOnlineStatusDelegate {
 public:
  void isOnlineResponse(const platform::DictionaryRef& statuses) override { answers.push_back(statuses); }
  std::vector<platform::DictionaryRef> answers;
};

TEST_F(PimShareTest, PimAskedAboutNumbersAnswersThroughTheDelegate) {
  auto delegate = std::make_shared<RecordingPresence>();
  PimApi::getPimUinOnlineStatues(platform::Array::make({Value("10001"), Value("10002"), Value("10003")}), delegate);
  ASSERT_TRUE(runUntil([&] { return !delegate->answers.empty(); }));
  EXPECT_EQ(server_->requests().to("/getonline").at(0).target, "/getonline?Type=1&10001:10002:10003:");
  const auto& answer = delegate->answers[0];
  EXPECT_EQ(answer->count(), 2u) << "10003's status 2 adds nothing";
  EXPECT_EQ(answer->objectForKey("10001"), Value("YES"));
  EXPECT_EQ(answer->objectForKey("10002"), Value("NO"));
  EXPECT_EQ(PimApiTask::runningTask(), nullptr);

  // A failed query reports nothing, and frees the slot.
  environment_.set("TALVENOR_PIM_PRESENCE_HOST", "http://127.0.0.1:1");
  PimApi::getPimUinOnlineStatues(platform::Array::make({Value("10001")}), delegate);
  ASSERT_TRUE(runUntil([] { return PimApiTask::runningTask() == nullptr; }));
  EXPECT_EQ(delegate->answers.size(), 1u);
}

TEST_F(PimShareTest, AnEmptyOrOddPresenceReplyGivesAnEmptyAnswer) {
  for (const char* body : {"", "no entries here", "\xff\xfe;;"}) {
    peers::Knob reply;
    reply.pathPrefix = "/getonline";
    reply.reply = peers::CannedReply{200, "text/plain", body};
    reply.times = 1;
    server_->knobs().add(reply);
    auto delegate = std::make_shared<RecordingPresence>();
    PimApi::getPimUinOnlineStatues(platform::Array::make({Value("10001")}), delegate);
    ASSERT_TRUE(runUntil([&] { return !delegate->answers.empty(); })) << body;
    EXPECT_EQ(delegate->answers[0]->count(), 0u) << body;
  }
}

}  // namespace
}  // namespace talvenor::testing
