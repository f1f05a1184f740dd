// The feedback form's post as the stand-in receives it: the fields in
// order, the pictures as numbered JPEG parts in attachment order, the
// URL-encoded form without pictures, and what counts as delivered.
#include <gtest/gtest.h>

#include "account/IssueFeedBackPost.h"
#include "account/account_fixture.h"
#include "net/WireFormDataRequest.h"
#include "platform/ui/device.h"
#include "store/TalvenorClient.h"

namespace talvenor::testing {
namespace {

using platform::Dictionary;
using platform::Value;

constexpr const char* kFeedbackPath = "/virude/Ajax/AppManagement.ashx";

std::shared_ptr<platform::Image> picture(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0x80);
  return platform::Image::imageWithPixels(width, height, std::move(rgba));
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class FeedBackPostTest : public AccountTest {
 protected:
  // Sends the post and waits for the stand-in to answer it.
  serving::RecordedRequest send(const std::vector<std::shared_ptr<platform::Image>>& pictures,
                                const std::string& text = "题目有误") {
    server_->requests().clear();
    auto request = IssueFeedBackPost::make(text, "tel 555-0142", pictures);
    EXPECT_EQ(request->timeOutSeconds(), 20);
    EXPECT_EQ(request->url()->absoluteString(), server_->origin() + kFeedbackPath + "?");
    request->startSynchronous();
    EXPECT_TRUE(IssueFeedBackPost::delivered(request->responseStatusCode()));
    const auto sent = server_->requests().to(kFeedbackPath);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? serving::RecordedRequest{} : sent.front();
  }
};

TEST_F(FeedBackPostTest, BodiesCarryTheFieldsAndNumberedPictures) {
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("3")}, {"user_name", Value("reader@talvenor.cn")}}));
  Unity::saveDeviceTokenToCachePath("device-token-9");
  const std::vector<std::string> fields = {"action", "appName", "appVersion", "feedContent", "userName",
                                           "userContactWay", "device", "sdkVersion", "token"};
  // Five pictures of distinct sizes; "after detaching the second" is the
  // attachment order a, c, d, e, f.
  std::vector<std::shared_ptr<platform::Image>> pictures;
  for (int i = 0; i < 6; ++i) pictures.push_back(picture(20 + i, 10 + i));
  struct Case {
    const char* name;
    std::vector<int> attached;  // indexes into pictures, in attachment order
  };
  const Case cases[] = {{"no picture", {}}, {"one", {0}}, {"five", {0, 1, 2, 3, 4}},
                        {"five after detaching the second", {0, 2, 3, 4, 5}}};
  for (const Case& c : cases) {
    std::vector<std::shared_ptr<platform::Image>> attached;
    for (int index : c.attached) attached.push_back(pictures[static_cast<std::size_t>(index)]);
    const serving::RecordedRequest sent = send(attached);
    // The address ends in an empty query; on the wire that is the path.
    EXPECT_EQ(sent.path, kFeedbackPath) << c.name;
    std::vector<std::string> expected = fields;
    for (std::size_t i = 1; i <= attached.size(); ++i) expected.push_back("img" + std::to_string(i) + ".jpeg");
    EXPECT_EQ(fieldNames(sent), expected) << c.name;
    EXPECT_EQ(sent.field("action"), "104") << c.name;
    EXPECT_EQ(sent.field("appName"), "voRqIphone") << c.name;
    EXPECT_EQ(sent.field("appVersion"), "1.0") << c.name;
    EXPECT_EQ(sent.field("feedContent"), "题目有误") << c.name;
    EXPECT_EQ(sent.field("userName"), "reader@talvenor.cn") << c.name;
    EXPECT_EQ(sent.field("userContactWay"), "tel 555-0142") << c.name;
    EXPECT_EQ(sent.field("device"), "ios-" + platform::Device::currentDevice().systemVersion() + "版本") << c.name;
    EXPECT_EQ(sent.field("sdkVersion"), "ios7.0") << c.name;
    EXPECT_EQ(sent.field("token"), "device-token-9") << c.name;
    const std::string type = sent.header("Content-Type");
    if (attached.empty()) {
      EXPECT_EQ(type.rfind("application/x-www-form-urlencoded", 0), 0u) << c.name;
      continue;
    }
    EXPECT_EQ(type.rfind("multipart/form-data", 0), 0u) << c.name;
    EXPECT_EQ(occurrences(sent.body, "filename=\"image.jpeg\""), attached.size()) << c.name;
    EXPECT_EQ(occurrences(sent.body, "Content-Type: image/jpeg;application/octet-stream"), attached.size()) << c.name;
    for (std::size_t i = 0; i < attached.size(); ++i) {
      const std::string bytes = sent.field("img" + std::to_string(i + 1) + ".jpeg").value_or("");
      auto decoded = platform::Image::imageWithData(platform::Data(bytes.begin(), bytes.end()));
      ASSERT_TRUE(decoded) << c.name << " picture " << i + 1;
      EXPECT_EQ(decoded->size(), attached[i]->size()) << c.name << " picture " << i + 1;
    }
  }
}

TEST_F(FeedBackPostTest, WithoutANameOrATokenThoseFieldsGoEmpty) {
  std::filesystem::remove(sandbox_.caches() + "/deviceToken.plist");
  TalvenorClient::setUserinfo(Dictionary::make({{"user_id", Value("3")}}));
  const serving::RecordedRequest sent = send({}, "");
  EXPECT_EQ(sent.field("userName"), "");
  EXPECT_EQ(sent.field("token"), "");
  EXPECT_EQ(sent.field("feedContent"), "");
}

TEST_F(FeedBackPostTest, OnlyATwoHundredStatusIsDelivered) {
  struct Case {
    int status;
    bool delivered;
  };
  for (const Case& c : {Case{200, true}, Case{204, true}, Case{299, true}, Case{301, false}, Case{404, false},
                        Case{500, false}, Case{0, false}}) {
    EXPECT_EQ(IssueFeedBackPost::delivered(c.status), c.delivered) << c.status;
  }
  server_->knobs().add(standin::Knob::errorPage(kFeedbackPath, 500));
  auto request = IssueFeedBackPost::make("x", "", {});
  request->startSynchronous();
  EXPECT_EQ(request->responseStatusCode(), 500);
  EXPECT_FALSE(IssueFeedBackPost::delivered(request->responseStatusCode()));
}

}  // namespace
}  // namespace talvenor::testing
