// The multipart poster against the stand-in: the bytes the server
// receives, the reply with its flag, the failure path, and overlapping
// posts each answered with their own reply and flag.
#include "net/MyPost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/ServiceHosts.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/string_path.h"
#include "standin_fixture.h"
#include "support/run_until.h"

namespace talvenor {
namespace {

// Records every reply with its flag and every failure flag in arrival order, so tests can check
// both the pairing and the order.
class RecordingReceiver final : public getDataWithPostDelegate {
 public:
  void getDataWithPostFromServer(const std::optional<std::string>& text, int flag) override {
    replies.emplace_back(flag, text);
  }
  void getDataWithPostFromServerFailed(int flag) override { failures.push_back(flag); }

  // A reply with no text (nullopt) is how a body that is not valid UTF-8 arrives, as the
  // binary-reply test shows.
  std::vector<std::pair<int, std::optional<std::string>>> replies;
  std::vector<int> failures;
};

class MyPostTest : public testing::StandinTest {
 protected:
  // URLs built from the current admin service base reach the fixture's server, which the request
  // checks below depend on.
  std::string adminUrl(const std::string& path) { return ServiceHosts::current().adminServiceBase() + path; }
  std::shared_ptr<RecordingReceiver> receiver_ = std::make_shared<RecordingReceiver>();
};

// Each field becomes a part opened by the boundary line, and the body always ends with the closing
// boundary, so empty and null dictionaries both yield only that closing line.
TEST(MyPostBody, TableOfBodies) {
  struct Case {
    const char* name;
    platform::DictionaryRef fields;
    std::string expected;
  };
  // In the last case "z" comes before "a", so parts follow the dictionary's order rather than
  // sorted order, and the integer 7 is written as its text.
  const std::vector<Case> cases = {
      {"one field", platform::Dictionary::make({{"a", platform::Value("1")}}),
       "----vendipo888888\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n----vendipo888888--"},
      {"no fields", platform::Dictionary::make(), "----vendipo888888--"},
      {"null fields", nullptr, "----vendipo888888--"},
      {"keys in the dictionary's order, numbers by their text",
       platform::Dictionary::make({{"z", platform::Value("文")}, {"a", platform::Value(7)}}),
       "----vendipo888888\r\nContent-Disposition: form-data; name=\"z\"\r\n\r\n文\r\n"
       "----vendipo888888\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n7\r\n----vendipo888888--"},
  };
  for (const Case& c : cases) {
    const platform::Data body = MyPost::formBody(c.fields).bytes;
    EXPECT_EQ(std::string(body.begin(), body.end()), c.expected) << c.name;
  }
}

// The file part comes after every field; its Content-Type is built from the type argument, so
// "png" becomes image/png.
TEST(MyPostBody, FilePartFollowsTheFields) {
  const platform::Data body = MyPost::formBodyWithFile(platform::Dictionary::make({{"k", platform::Value("v")}}),
                                                       "pic", "myPic.png", "png", platform::Data{'X', 'Y'})
                                  .bytes;
  EXPECT_EQ(std::string(body.begin(), body.end()),
            "----vendipo888888\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n"
            "----vendipo888888\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"myPic.png\"\r\n"
            "Content-Type: image/png\r\n\r\nXY\r\n----vendipo888888--");
}

TEST_F(MyPostTest, TheServerReceivesTheExactBodyAndTheReplyComesBackWithTheFlag) {
  auto post = MyPost::create();
  post->setDelegate(receiver_);
  // The knob answers any request whose path starts with this prefix with a 200 JSON reply.
  standin::Knob reply;
  reply.pathPrefix = "/index.php/Admin/Index/index";
  reply.reply = standin::CannedReply{200, "application/json", "{\"status\":1,\"data\":[]}"};
  server().knobs().add(reply);
  post->postByValueToServerWithRequestURL(adminUrl("Index/index"),
                                          platform::Dictionary::make({{"a", platform::Value("1")}}), 17);
  // curFlag returns the flag of the latest post right away, before any reply has arrived.
  EXPECT_EQ(post->curFlag(), 17);
  ASSERT_TRUE(testing::runUntil([&] { return !receiver_->replies.empty(); }));

  ASSERT_EQ(receiver_->replies.size(), 1u);
  EXPECT_EQ(receiver_->replies[0].first, 17);
  EXPECT_EQ(receiver_->replies[0].second, "{\"status\":1,\"data\":[]}");

  const auto seen = server().requests().to("/index.php/Admin/Index/index");
  ASSERT_EQ(seen.size(), 1u);
  // The body for one field "a" = "1"; Content-Length must equal its byte count.
  const std::string expected =
      "----vendipo888888\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n----vendipo888888--";
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, expected);
  // The header's boundary is two dashes shorter than the delimiter lines, because multipart
  // delimiters are "--" followed by the boundary.
  EXPECT_EQ(seen[0].header("Content-Type"), "multipart/form-data; boundary=--vendipo888888");
  EXPECT_EQ(seen[0].header("Content-Length"), std::to_string(expected.size()));
  EXPECT_FALSE(seen[0].hasHeader("Cookie"));
  // Once the reply has been delivered, the poster no longer tracks the post.
  EXPECT_EQ(post->postsInFlight(), 0u);
}

// The value contains a full copy of the default boundary line plus a fake part, and the name
// contains a quote and CRLFs that could otherwise end the header early.
TEST_F(MyPostTest, ContentHoldingTheBoundaryAndHostileNamesArriveAsTheFieldsPosted) {
  const std::string hostileValue =
      "before\r\n----vendipo888888\r\nContent-Disposition: form-data; name=\"admin\"\r\n\r\n1\r\nafter";
  const std::string hostileName = "a\"b\r\nContent-Type: text/evil\r\n\r\nc";
  auto fields = platform::Dictionary::make({{"note", platform::Value(hostileValue)}, {hostileName, platform::Value("2")}});
  auto post = MyPost::create();
  post->setDelegate(receiver_);
  post->postByValueToServerWithRequestURL(adminUrl("Question/feedback"), fields, 21);
  ASSERT_TRUE(testing::runUntil([&] { return !receiver_->replies.empty() || !receiver_->failures.empty(); }));

  const auto seen = server().requests().to("/index.php/Admin/Question/feedback");
  ASSERT_EQ(seen.size(), 1u);
  // Because the value contains the fixed boundary line, the poster must pick another boundary, so
  // the header cannot match the default one.
  EXPECT_NE(seen[0].header("Content-Type"), "multipart/form-data; boundary=--vendipo888888");
  // Names travel with quote, CR and LF percent-escaped, as browsers send
  // them; the server reads them back the same way.
  auto unescaped = [](std::string name) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"%22", "\""}, {"%0D", "\r"}, {"%0A", "\n"}}) {
      // Searching resumes just past the replaced text so replaced characters are not rescanned;
      // for "a%22b", the match at 1 gives "a\"b" and the next search starts at 2.
      for (auto at = name.find(from); at != std::string::npos; at = name.find(from, at + to.size())) {
        name.replace(at, from.size(), to);
      }
    }
    return name;
  };
  // Exactly two fields, in posted order, shows that neither the injected boundary nor the injected
  // headers produced extra parts.
  ASSERT_EQ(seen[0].fields.size(), 2u);
  EXPECT_EQ(seen[0].fields[0].first, "note");
  EXPECT_EQ(seen[0].fields[0].second, hostileValue);
  EXPECT_EQ(unescaped(seen[0].fields[1].first), hostileName);
  EXPECT_EQ(seen[0].fields[1].second, "2");
}

// An HTTP 500 still arrives through the reply callback with its text, not through the failure
// callback.
TEST_F(MyPostTest, AnErrorStatusIsStillDeliveredAsText) {
  server().knobs().add(standin::Knob::errorPage("/index.php/Admin/Broken", 500));
  auto post = MyPost::create();
  post->setDelegate(receiver_);
  post->postByValueToServerWithRequestURL(adminUrl("Broken"), platform::Dictionary::make(), 3);
  ASSERT_TRUE(testing::runUntil([&] { return !receiver_->replies.empty(); }));
  EXPECT_EQ(receiver_->replies[0].first, 3);
  EXPECT_TRUE(receiver_->replies[0].second.has_value());
}

// A 200 reply with bytes that are not valid UTF-8 arrives as a reply with no text, still paired
// with flag 4.
TEST_F(MyPostTest, AReplyThatIsNotUtf8IsDeliveredAsNoText) {
  standin::Knob knob;
  knob.pathPrefix = "/index.php/Admin/Binary";
  knob.reply = standin::CannedReply{200, "application/octet-stream", std::string("\xff\xfe\x80", 3)};
  server().knobs().add(knob);
  auto post = MyPost::create();
  post->setDelegate(receiver_);
  post->postByValueToServerWithRequestURL(adminUrl("Binary"), platform::Dictionary::make(), 4);
  ASSERT_TRUE(testing::runUntil([&] { return !receiver_->replies.empty(); }));
  EXPECT_EQ(receiver_->replies[0].first, 4);
  EXPECT_FALSE(receiver_->replies[0].second.has_value());
}

// The server cuts the connection after 10 of the 4096 reply bytes, so only the failure callback
// fires, with flag 9, and no reply is recorded.
TEST_F(MyPostTest, AFailureInTransitDeliversOnlyTheFlag) {
  standin::Knob drop;
  drop.pathPrefix = "/index.php/Admin/Dropped";
  drop.reply = standin::CannedReply{200, "application/json", std::string(4096, ' ')};
  drop.dropAfterBytes = 10;
  server().knobs().add(drop);
  auto post = MyPost::create();
  post->setDelegate(receiver_);
  post->postByValueToServerWithRequestURL(adminUrl("Dropped"), platform::Dictionary::make(), 9);
  ASSERT_TRUE(testing::runUntil([&] { return !receiver_->failures.empty(); }));
  EXPECT_EQ(receiver_->failures, std::vector<int>{9});
  EXPECT_TRUE(receiver_->replies.empty());
}

// There is no server fixture here; a URL with an ftp scheme is expected to fail to load, reporting
// flag 5 through the failure callback.
TEST(MyPostWithoutServer, AnUnloadableUrlFailsWithTheFlag) {
  auto receiver = std::make_shared<RecordingReceiver>();
  auto post = MyPost::create();
  post->setDelegate(receiver);
  post->postByValueToServerWithRequestURL("ftp://127.0.0.1/form", platform::Dictionary::make(), 5);
  ASSERT_TRUE(testing::runUntil([&] { return !receiver->failures.empty(); }));
  EXPECT_EQ(receiver->failures, std::vector<int>{5});
}

TEST_F(MyPostTest, OverlappingPostsEachGetTheirOwnReplyAndFlag) {
  standin::Knob slow;
  slow.pathPrefix = "/index.php/Admin/First";
  slow.reply = standin::CannedReply{200, "application/json", "{\"status\":1,\"data\":\"first\"}"};
  // A stall after 0 bytes holds the first reply before any of its body is sent, until
  // releaseStalls.
  slow.stallAfterBytes = 0;
  server().knobs().add(slow);
  standin::Knob quick;
  quick.pathPrefix = "/index.php/Admin/Second";
  quick.reply = standin::CannedReply{200, "application/json", "{\"status\":1,\"data\":\"second\"}"};
  server().knobs().add(quick);

  auto post = MyPost::create();
  post->setDelegate(receiver_);
  post->postByValueToServerWithRequestURL(adminUrl("First"), platform::Dictionary::make(), 1);
  // Sending the second post only after the first has stalled guarantees both posts are in flight
  // at once.
  ASSERT_TRUE(testing::runUntil([&] { return server().knobs().stalledCount() == 1; }));
  post->postByValueToServerWithRequestURL(adminUrl("Second"), platform::Dictionary::make(), 2);
  // The second reply arrives while the first is still held, so the replies come back in the
  // opposite order to the posts.
  ASSERT_TRUE(testing::runUntil([&] { return receiver_->replies.size() == 1; }));
  server().knobs().releaseStalls();
  ASSERT_TRUE(testing::runUntil([&] { return receiver_->replies.size() == 2; }));

  // Replies are recorded in arrival order, and each one carries the flag of its own post rather
  // than the latest flag.
  EXPECT_EQ(receiver_->replies[0].first, 2);
  EXPECT_EQ(receiver_->replies[0].second, "{\"status\":1,\"data\":\"second\"}");
  EXPECT_EQ(receiver_->replies[1].first, 1);
  EXPECT_EQ(receiver_->replies[1].second, "{\"status\":1,\"data\":\"first\"}");
  // curFlag stays at the flag of the last post made, even though the last reply delivered was for
  // flag 1.
  EXPECT_EQ(post->curFlag(), 2);
}

}  // namespace
}  // namespace talvenor
