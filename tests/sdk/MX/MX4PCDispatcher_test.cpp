// The analytics upload: the wire format (golden bytes, the 256-byte
// threshold, the length prefix, gzip, RC4 over the whole payload) and
// uploads to the peer stand-in's collector with its replies and failures.
#include <gtest/gtest.h>

#include <atomic>

#include "peers/peers_server.h"
#include "peers/pim_collector.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/dispatch.h"
#include "sdk/MX/MX4PCDispatcher.h"
#include "sdk/MX/MX4PCHelper.h"
#include "sdk/MX/MX4PCUploadSettings.h"
#include "support/run_until.h"
#include "support/scoped_environment.h"

namespace talvenor::testing {
namespace {

using platform::Data;

// Copies the text's bytes with no terminator, so the byte count equals the string's length.
Data bytes(const std::string& text) { return Data(text.begin(), text.end()); }

// Lowercase hex, high nibble first, two characters per byte; for example 0x1f becomes "1f". Cipher
// output is compared with fixed expected text in this form.
std::string hex(const Data& data) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : data) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// A JSON array text of exactly `size` bytes.
std::string bodyOfSize(size_t size) {
  const std::string head = "[\"";
  const std::string tail = "\"]";
  // The two-byte head and tail are subtracted so the whole text is exactly `size` bytes. For
  // example, size 256 gives 252 'x' characters. Callers pass sizes of at least 4.
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

TEST(MX4PCHelperTest, RC4Vectors) {
  // The cipher works in place. Applying it twice with the same key restores the bytes, as the
  // second call on `event` shows. Empty data stays empty and the call still reports success.
  Data plain = bytes("Plaintext");
  ASSERT_TRUE(MX4PCHelper::ChiperRC4(plain, "Key"));
  EXPECT_EQ(hex(plain), "bbf316e8d940af0ad3");
  Data event = bytes("[{\"et\":2}]");
  ASSERT_TRUE(MX4PCHelper::ChiperRC4(event));  // the collector's key by default
  EXPECT_EQ(hex(event), "927c11c24d84f5568d90");
  ASSERT_TRUE(MX4PCHelper::ChiperRC4(event));
  EXPECT_EQ(event, bytes("[{\"et\":2}]"));
  Data empty;
  EXPECT_TRUE(MX4PCHelper::ChiperRC4(empty));
  EXPECT_TRUE(empty.empty());
}

// A key RC4 cannot take (over 512 bytes) leaves the data as it was and
// says so, and no upload is made of it: events never go out in the clear
// labelled as enciphered.
TEST(MX4PCHelperTest, AKeyTheCipherRefusesSendsNothingInTheClear) {
  // 513 bytes is one more than the 512-byte limit the cipher accepts.
  const std::string tooLong(513, 'k');
  Data plain = bytes("[{\"et\":2}]");
  EXPECT_FALSE(MX4PCHelper::ChiperRC4(plain, tooLong));
  EXPECT_EQ(plain, bytes("[{\"et\":2}]"));
  ScopedEnvironment environment;
  environment.set(MX4PCUploadSettings::kAnalyticsKeyVariable, tooLong);
  // Both sides of the 256-byte threshold are checked, because the gzip path enciphers a different
  // payload from the plain one.
  EXPECT_FALSE(MX4PCDispatcher::makeUpload("[{\"et\":2}]"));
  EXPECT_FALSE(MX4PCDispatcher::makeUpload(bodyOfSize(256)));
}

TEST(MX4PCHelperTest, GZipRoundTrips) {
  // 5000 repeated characters and a tail make an input that compresses and must come back byte for
  // byte.
  const Data text = bytes(std::string(5000, 'a') + "tail");
  Data compressed, back;
  ASSERT_EQ(MX4PCHelper::GZip(text, &compressed), 0);
  ASSERT_GE(compressed.size(), 2u);
  EXPECT_EQ(compressed[0], 0x1f);  // a gzip wrapper
  EXPECT_EQ(compressed[1], 0x8b);
  ASSERT_EQ(MX4PCHelper::GUnzip(compressed, &back), 0);
  EXPECT_EQ(back, text);
  // GZip and GUnzip return 0 on success and -1 on failure. Empty input, a null output, a stream
  // cut in half and text that is not a gzip stream each give -1.
  EXPECT_EQ(MX4PCHelper::GZip({}, &compressed), -1);
  EXPECT_EQ(MX4PCHelper::GZip(text, nullptr), -1);
  Data cut(compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(compressed.size() / 2));
  EXPECT_EQ(MX4PCHelper::GUnzip(cut, &back), -1);
  EXPECT_EQ(MX4PCHelper::GUnzip(bytes("not a stream at all"), &back), -1);
}

TEST(MX4PCDispatcherWireTest, BodiesUnderAndFromTheThreshold) {
  // Under 256 bytes the body is only enciphered, so deciphering gives the text back.
  const std::string small = bodyOfSize(255);
  const auto under = MX4PCDispatcher::makeUpload(small);
  ASSERT_TRUE(under);
  EXPECT_EQ(under->contentEncoding, "rc4");
  Data plain = under->body;
  ASSERT_TRUE(MX4PCHelper::ChiperRC4(plain));
  EXPECT_EQ(plain, bytes(small));

  // From 256 bytes the text is gzipped, a 4-byte big-endian length of the uncompressed text is put
  // in front, and the whole payload, prefix included, is enciphered. Deciphering therefore comes
  // before reading the prefix or inflating.
  const std::string large = bodyOfSize(256);
  const auto from = MX4PCDispatcher::makeUpload(large);
  ASSERT_TRUE(from);
  EXPECT_EQ(from->contentEncoding, "rc4,gzip");
  Data payload = from->body;
  ASSERT_TRUE(MX4PCHelper::ChiperRC4(payload));
  ASSERT_GT(payload.size(), 4u);
  EXPECT_EQ(hex(Data(payload.begin(), payload.begin() + 4)), "00000100");  // 256, big-endian
  Data inflated;
  ASSERT_EQ(MX4PCHelper::GUnzip(Data(payload.begin() + 4, payload.end()), &inflated), 0);
  EXPECT_EQ(inflated, bytes(large));
  // bodyText joins the event JSON strings with commas inside square brackets. No events give "[]".
  EXPECT_EQ(MX4PCDispatcher::bodyText({"{\"a\":1}", "{\"b\":2}"}), "[{\"a\":1},{\"b\":2}]");
  EXPECT_EQ(MX4PCDispatcher::bodyText({}), "[]");
}

class MX4PCDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Each test starts a local peers server, and the collector host variable is pointed at its
    // origin so the dispatcher uploads there.
    server_ = peers::PeersServer::start(peers::PeersOptions{}, &error);
    ASSERT_TRUE(server_) << error;
    environment_.set(MX4PCUploadSettings::kCollectorHostVariable, server_->origin());
    dispatcher_ = MX4PCDispatcher::make();
    // Replies are appended under the mutex, and every read of them takes the same lock.
    dispatcher_->setReplyHandler([this](const platform::DictionaryRef& reply) {
      std::lock_guard lock(mutex_);
      replies_.push_back(reply);
    });
  }
  void TearDown() override {
    if (server_) server_->stop();
  }

  // Sends and waits for the outcome.
  std::optional<bool> upload(std::vector<std::string> events) {
    // -1 means no outcome yet; the completion sets 1 or 0. If runUntil gives up, nullopt tells a
    // hang apart from a failed send.
    std::atomic<int> outcome{-1};
    dispatcher_->send(std::move(events), [&outcome](bool sent) { outcome = sent ? 1 : 0; });
    if (!runUntil([&] { return outcome.load() >= 0; })) return std::nullopt;
    // An empty block is synced onto the dispatcher's queue before replies are counted, and the
    // reply checks depend on it.
    dispatcher_->queue()->sync([] {});
    return outcome.load() == 1;
  }
  size_t replyCount() {
    std::lock_guard lock(mutex_);
    return replies_.size();
  }

  ScopedEnvironment environment_;
  std::unique_ptr<peers::PeersServer> server_;
  std::shared_ptr<MX4PCDispatcher> dispatcher_;
  std::mutex mutex_;
  std::vector<platform::DictionaryRef> replies_;
};

TEST_F(MX4PCDispatcherTest, TheCollectorReadsBothForms) {
  // The first batch, one short event, stays under the threshold and goes as rc4. The second, with
  // a 400-character field, passes 256 bytes and goes as rc4,gzip. The collector decodes both, into
  // batches of 1 and 2 events, and refuses none.
  ASSERT_EQ(upload({"{\"et\":2}"}), true);
  ASSERT_EQ(upload({std::string("{\"et\":1000,\"ei\":\"") + std::string(400, 'z') + "\"}", "{\"et\":0}"}), true);
  const auto batches = server_->collector().batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0]->count(), 1u);
  EXPECT_EQ(batches[1]->count(), 2u);
  EXPECT_EQ(server_->collector().refused(), 0);
  const auto received = server_->requests().to("/pimconnectutil/sdk");
  ASSERT_EQ(received.size(), 2u);
  // Returns the first header with exactly this name (case-sensitive), or an empty string.
  auto header = [](const serving::RecordedRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers) {
      if (key == name) return value;
    }
    return std::string();
  };
  EXPECT_EQ(header(received[0], "Content-Encoding"), "rc4");
  EXPECT_EQ(header(received[1], "Content-Encoding"), "rc4,gzip");
  EXPECT_EQ(header(received[0], "Content-Type"), "json");
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(replyCount(), 2u);  // {} each time
}

TEST_F(MX4PCDispatcherTest, RepliesAndFailures) {
  struct Case {
    const char* name;
    std::optional<serving::CannedReply> canned;
    bool drop;
    bool enciphered;
    bool sent;
    bool handed;  // a dictionary reached the handler
  };
  // By default the collector answers with a dictionary holding a cfg dictionary, plain or
  // enciphered. A canned reply replaces that answer. Status 500 or a dropped connection counts as
  // not sent. A 200 whose body is empty, not JSON or undecipherable counts as sent, but no
  // dictionary reaches the handler.
  const Case cases[] = {
      {"a plain reply", std::nullopt, false, false, true, true},
      {"an enciphered reply", std::nullopt, false, true, true, true},
      {"status 500", serving::CannedReply{500, "json", "{}"}, false, false, false, false},
      {"an empty body", serving::CannedReply{200, "json", ""}, false, false, true, false},
      {"not JSON", serving::CannedReply{200, "json", "<html>"}, false, false, true, false},
      {"an rc4 reply that deciphers to nonsense", serving::CannedReply{200, "json", "\x01\x02\x03", {{"Content-Encoding", "rc4"}}},
       false, false, true, false},
      {"a dropped connection", std::nullopt, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Knobs from the previous case are removed. Each new knob is limited to one request (times =
    // 1).
    server_->knobs().clear();
    {
      std::lock_guard lock(mutex_);
      replies_.clear();
    }
    server_->collector().setReply(platform::Dictionary::make({{"cfg", platform::Dictionary::make({{"1", 1}})}}),
                                  c.enciphered);
    if (c.canned || c.drop) {
      peers::Knob knob;
      knob.pathPrefix = "/pimconnectutil/sdk";
      knob.reply = c.canned;
      if (c.drop) knob.dropAfterBytes = 0;
      knob.times = 1;
      server_->knobs().add(knob);
    }
    EXPECT_EQ(upload({"{\"et\":2}"}), c.sent);
    EXPECT_EQ(replyCount(), c.handed ? 1u : 0u);
    if (c.handed) {
      std::lock_guard lock(mutex_);
      EXPECT_TRUE(replies_[0]->objectForKey("cfg").isDictionary());
    }
  }
}

TEST_F(MX4PCDispatcherTest, AnEmptyBatchIsNotSent) {
  bool called = false;
  // The completion is never called for an empty batch, so the test cannot wait on it and syncs on
  // the queue instead.
  dispatcher_->send({}, [&called](bool) { called = true; });
  dispatcher_->queue()->sync([] {});
  EXPECT_FALSE(called);
  EXPECT_TRUE(server_->requests().to("/pimconnectutil/sdk").empty());
}

TEST(MX4PCUploadSettingsTest, CollectorHostAndKey) {
  ScopedEnvironment environment;
  // A host value that is not an origin is passed over in favour of the peer host. A full origin
  // with scheme and port is used as given. Either way the fixed collector path is appended, and
  // the analytics key is read from the environment as well.
  environment.set("TALVENOR_PIM_COLLECTOR_HOST", "not an origin");
  environment.set("TALVENOR_PEER_HOST", "https://peers.example");
  EXPECT_EQ(MX4PCUploadSettings::current().endpoint(), "https://peers.example/pimconnectutil/sdk");
  environment.set("TALVENOR_PIM_COLLECTOR_HOST", "https://collector.example:8443");
  EXPECT_EQ(MX4PCUploadSettings::current().endpoint(), "https://collector.example:8443/pimconnectutil/sdk");
  environment.set("TALVENOR_PIM_ANALYTICS_KEY", "another key");
  EXPECT_EQ(MX4PCUploadSettings::current().analyticsKey, "another key");
}

}  // namespace
}  // namespace talvenor::testing
