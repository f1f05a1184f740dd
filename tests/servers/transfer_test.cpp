// How the stand-in transfers bodies: ranges with 206 and Content-Range,
// kept-alive connections, and the knobs tests use to make it misbehave
// (delays, stalls released by the test, dropped connections, refusals,
// scripted replies and redirects, Range ignored, gzip bodies), plus the
// records of what arrived.
#include <gtest/gtest.h>

#include <zlib.h>

#include <future>

#include "support/run_until.h"
#include "standin_test_support.h"

namespace talvenor::standin::testing {
namespace {

// Every test here works on this one package zip path; the prefix knobs below ("/41/" and the path
// itself) are chosen so they match it.
constexpr const char* kPart = "/41/41.db._.zip";

// The bytes of one gzip stream, inflated; empty when they are not one.
std::string gunzip(const std::string& encoded) {
  // Zero-initialising the stream leaves zalloc, zfree and opaque null, so zlib uses its default
  // allocator.
  z_stream stream{};
  // In zlib, window bits of 15 plus 16 mean a 32 KiB window that accepts only a gzip wrapper, so a
  // raw or zlib-wrapped body fails instead of being inflated.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
  std::string decoded;
  char buffer[65536];
  // zlib's next_in is not const, but inflate only reads through it, so casting away const on the
  // string's bytes is needed only to satisfy the type.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(encoded.data()));
  stream.avail_in = static_cast<uInt>(encoded.size());
  int result = Z_OK;
  // Each pass drains up to 64 KiB of output; the loop stops on Z_STREAM_END, or on any error,
  // including Z_BUF_ERROR when the input runs out before the gzip trailer.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    decoded.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  // A body cut short, or one that is not gzip, ends on a code other than Z_STREAM_END, so the
  // partial output is dropped and an empty string comes back.
  return result == Z_STREAM_END ? decoded : std::string();
}

class TransferTest : public StandinTest {
 protected:
  // Fetches the part with no Range and no knob, giving the reference bytes that the other answers
  // are compared against; the caller still runs if the fetch fails, with an empty string.
  std::string wholePart() {
    auto result = client_->Get(kPart);
    EXPECT_TRUE(result);
    return result ? result->body : "";
  }
};

TEST_F(TransferTest, RangesAreAnsweredWithPartialContent) {
  const std::string whole = wholePart();
  // The cases below start at byte 1000, so the body must be longer than that for them to mean
  // anything.
  ASSERT_GT(whole.size(), 1000u);
  const std::string total = std::to_string(whole.size());
  struct Case {
    std::string range;
    int status;
    std::string contentRange;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"bytes=1000-", 206, "bytes 1000-" + std::to_string(whole.size() - 1) + "/" + total, whole.substr(1000)},
      {"bytes=0-99", 206, "bytes 0-99/" + total, whole.substr(0, 100)},
      {"bytes=-10", 206, "bytes " + std::to_string(whole.size() - 10) + "-" + std::to_string(whole.size() - 1) +
                              "/" + total,
       whole.substr(whole.size() - 10)},
      {"bytes=" + total + "-", 416, "bytes */" + total, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    auto result = client_->Get(kPart, {{"Range", c.range}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->get_header_value("Content-Range"), c.contentRange);
    EXPECT_EQ(result->get_header_value("Accept-Ranges"), "bytes");
    // The bodies are compared with EXPECT_TRUE so that a failure prints only the size received,
    // not kilobytes of zip bytes.
    EXPECT_TRUE(result->body == c.body) << "a body of " << result->body.size() << " bytes";
  }
}

TEST_F(TransferTest, ConnectionsAreKeptAlive) {
  ASSERT_TRUE(client_->Get(kPart));
  ASSERT_TRUE(client_->Get("/index.php/Admin/index/index"));
  ASSERT_TRUE(client_->Get(kPart, {{"Range", "bytes=10-"}}));
  const auto requests = server_->requests().all();
  // Exactly three records means nothing else hit the server between the fixture's start and these
  // calls.
  ASSERT_EQ(requests.size(), 3u);
  // The same client-side port on all three records shows that all three requests went over one TCP
  // connection.
  EXPECT_EQ(requests[1].remotePort, requests[0].remotePort);
  EXPECT_EQ(requests[2].remotePort, requests[0].remotePort);
}

TEST_F(TransferTest, IgnoringRangeSendsTheWholeBodyWithoutContentRange) {
  const std::string whole = wholePart();
  Knob knob;
  knob.pathPrefix = "/41/";
  knob.ignoreRange = true;
  // The prefix "/41/" covers kPart, so the Range header is dropped and the reply is a plain 200
  // carrying the whole body.
  server_->knobs().add(knob);
  auto result = client_->Get(kPart, {{"Range", "bytes=1000-"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_FALSE(result->has_header("Content-Range"));
  EXPECT_EQ(result->body, whole);
}

TEST_F(TransferTest, GzipBodiesGoOutEncodedAndChunkedWhateverTheClientAsks) {
  const std::string whole = wholePart();
  Knob gzip;
  gzip.pathPrefix = kPart;
  gzip.gzipBody = true;
  server_->knobs().add(gzip);
  // Decompression is turned off so the body stays encoded and can be checked with gunzip against
  // the plain bytes.
  client_->set_decompress(false);
  // The client asks for identity and for a range, and the test expects both to be overridden:
  // gzip, chunked, and the whole body without Content-Range.
  auto result = client_->Get(kPart, {{"Accept-Encoding", "identity"}, {"Range", "bytes=1000-"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Content-Encoding"), "gzip");
  EXPECT_EQ(result->get_header_value("Transfer-Encoding"), "chunked");
  EXPECT_FALSE(result->has_header("Content-Range"));
  EXPECT_TRUE(gunzip(result->body) == whole) << "an encoded body of " << result->body.size() << " bytes";
}

TEST_F(TransferTest, ScriptedRepliesCarryTheirHeadersAndRedirectsNameTheirTarget) {
  // A redirect knob answers with a status and a Location target instead of the file.
  server_->knobs().add(Knob::redirect(kPart, 307, "/mirror/41/41.db._.zip"));
  Knob unsatisfiable = Knob::errorPage("/41/other", 416);
  // A scripted reply carries extra headers on top of its error page, so a 416 can state its own
  // total size.
  unsatisfiable.reply->headers = {{"Content-Range", "bytes */77"}};
  server_->knobs().add(unsatisfiable);

  auto redirected = client_->Get(kPart);
  ASSERT_TRUE(redirected);
  EXPECT_EQ(redirected->status, 307);
  EXPECT_EQ(redirected->get_header_value("Location"), "/mirror/41/41.db._.zip");
  auto refused = client_->Get("/41/other");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 416);
  EXPECT_EQ(refused->get_header_value("Content-Range"), "bytes */77");
  EXPECT_NE(refused->body.find("416 Range Not Satisfiable"), std::string::npos);
}

TEST_F(TransferTest, RefusalsAnswerAnErrorPageForAsManyRequestsAsAsked) {
  Knob refusal = Knob::errorPage("/41/", 503);
  // With times set to 1 the knob answers one request and then stops applying, so the second GET is
  // served normally.
  refusal.times = 1;
  server_->knobs().add(refusal);
  auto refused = client_->Get(kPart);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_NE(refused->body.find("503 Service Unavailable"), std::string::npos);
  auto served = client_->Get(kPart);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
}

TEST_F(TransferTest, ScriptedRepliesReplaceAnEndpointForOneMethod) {
  Knob scripted;
  scripted.method = "POST";
  scripted.pathPrefix = "/app/MobileUserReg.ashx";
  scripted.reply = CannedReply{200, "text/html; charset=utf-8", "{\"query\":{\"run_number\":0}}"};
  // The id returned by add is what remove takes; after removal the real endpoint answers again.
  const int id = server_->knobs().add(scripted);
  auto refused = postForm("/app/MobileUserReg.ashx", {{"username", "u"}, {"password", "p"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->body, "{\"query\":{\"run_number\":0}}");
  server_->knobs().remove(id);
  auto accepted = postForm("/app/MobileUserReg.ashx", {{"username", "u"}, {"password", "p"}});
  ASSERT_TRUE(accepted);
  EXPECT_NE(accepted->body.find("\"run_number\":1"), std::string::npos);
}

TEST_F(TransferTest, ADroppedConnectionEndsTheBodyEarly) {
  Knob drop;
  drop.pathPrefix = kPart;
  // The server sends 1000 body bytes and closes; with times set to 1, the wholePart call below is
  // served in full.
  drop.dropAfterBytes = 1000;
  drop.times = 1;
  server_->knobs().add(drop);
  std::string received;
  // The receiver returns true to keep reading, so the short body comes from the server closing and
  // not from the client stopping.
  auto result = client_->Get(kPart, [&](const char* data, size_t length) {
    received.append(data, length);
    return true;
  });
  // The result is false because the connection ended before the announced length had arrived.
  EXPECT_FALSE(result);
  EXPECT_EQ(received.size(), 1000u);
  EXPECT_EQ(received, wholePart().substr(0, 1000));
}

TEST_F(TransferTest, AStalledAnswerGoesOnWhenTheTestReleasesIt) {
  const std::string whole = wholePart();
  Knob stall;
  stall.pathPrefix = kPart;
  stall.stallAfterBytes = 1000;
  stall.times = 1;
  server_->knobs().add(stall);
  // A second client makes the request from another thread, so the test thread stays free to watch
  // the stall and release it.
  httplib::Client other("127.0.0.1", server_->port());
  auto pending = std::async(std::launch::async, [&] { return other.Get(kPart); });
  // Polls until the server reports the request as stalled; only then is the check below
  // meaningful.
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  // A zero-length wait that times out shows the reply has not finished while the stall holds.
  EXPECT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  server_->knobs().releaseStalls();
  auto result = pending.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->body, whole);
  EXPECT_EQ(server_->knobs().stalledCount(), 0u);
}

TEST_F(TransferTest, StoppingTheServerEndsStallsAndRefusesConnections) {
  Knob stall;
  // An empty prefix matches kPart, and stalling after 0 bytes holds the reply before any body byte
  // is sent.
  stall.stallAfterBytes = 0;
  server_->knobs().add(stall);
  httplib::Client other("127.0.0.1", server_->port());
  auto pending = std::async(std::launch::async, [&] { return other.Get(kPart); });
  ASSERT_TRUE(talvenor::testing::runUntil([&] { return server_->knobs().stalledCount() == 1; }));
  server_->stop();
  // Only the return of the call matters here: stop must end the stalled exchange; whether it
  // succeeded is not checked.
  pending.get();
  httplib::Client late("127.0.0.1", server_->port());
  auto refused = late.Get(kPart);
  // Once stopped, the port refuses new connections, which shows up as httplib's Connection error.
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), httplib::Error::Connection);
}

TEST_F(TransferTest, ADelayedAnswerStillArrivesWhole) {
  Knob delay;
  delay.pathPrefix = "/index.php/Admin/";
  // A 50 ms delay postpones the answer but must not shorten or alter it.
  delay.delay = std::chrono::milliseconds(50);
  server_->knobs().add(delay);
  auto result = client_->Get("/index.php/Admin/index/index");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_NE(result->body.find("MA_image"), std::string::npos);
}

TEST_F(TransferTest, RecordsKeepTheBytesAndFieldsThatArrived) {
  const std::string body =
      "----vendipo888888\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n----vendipo888888--";
  // The query is percent-encoded UTF-8; the record keeps it raw in target and decoded in fields.
  auto posted = client_->Post("/index.php/Admin/Question/feedback?x=%E4%BD%A0", body,
                              "multipart/form-data; boundary=--vendipo888888");
  ASSERT_TRUE(posted);
  auto form = postForm("/app/GetClassList.ashx", {{"questionID", "41"}, {"note", "a b&c"}});
  ASSERT_TRUE(form);

  const auto requests = server_->requests().all();
  ASSERT_EQ(requests.size(), 2u);
  const RecordedRequest& multipart = requests[0];
  EXPECT_EQ(multipart.method, "POST");
  EXPECT_EQ(multipart.path, "/index.php/Admin/Question/feedback");
  EXPECT_EQ(multipart.target, "/index.php/Admin/Question/feedback?x=%E4%BD%A0");
  EXPECT_EQ(multipart.body, body);
  EXPECT_EQ(multipart.header("Content-Type"), "multipart/form-data; boundary=--vendipo888888");
  EXPECT_EQ(multipart.header("Content-Length"), std::to_string(body.size()));
  // Fields list the query's fields first, then the multipart fields, each decoded.
  EXPECT_EQ(multipart.fields, (RecordedRequest::Pairs{{"x", "你"}, {"a", "1"}}));

  const RecordedRequest& encoded = requests[1];
  // The body is recorded as sent, with space and ampersand escaped, while field returns the
  // decoded value.
  EXPECT_EQ(encoded.body, "questionID=41&note=a%20b%26c");
  EXPECT_EQ(encoded.field("note"), "a b&c");
  // The query to(path) filters records by path; clear then empties the record.
  EXPECT_EQ(server_->requests().to("/app/GetClassList.ashx").size(), 1u);
  server_->requests().clear();
  EXPECT_EQ(server_->requests().count(), 0u);
}

}  // namespace
}  // namespace talvenor::standin::testing
