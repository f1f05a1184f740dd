/*
 * Drives requests end to end against the fixture's local server. Each test builds a request,
 * connects it and runs the loop until the recording delegate reports the end. It then inspects the
 * bodies and headers the server recorded and the events the delegates logged.
 * RecordingDebugDelegate turns each debug callback into a short event that names the method and
 * notes whether the outgoing text contains a caption. Server knobs add delays, drops and canned
 * replies per path, and tests that change them between sends clear the earlier ones first.
 */
#include <gtest/gtest.h>

#include "platform/ui/device.h"
#include "platform/ui/image.h"
#include "sdk/tribuold/ROHosts.h"
#include "sdk/tribuold/RORequestParams.h"
#include "sdk/tribuold/ROResponseItem.h"
#include "tribuold_fixture.h"

namespace talvenor {
namespace {

using platform::Dictionary;

class RecordingDebugDelegate : public RORequestDebugDelegate {
 public:
  void requestToServer(const std::string& text, const std::string& method) override {
    // Only whether the sent text mentions caption is recorded, so a test can see the field reached
    // the debug hook without comparing the whole body.
    events.push_back("to " + method + (text.find("caption") != std::string::npos ? " with caption" : ""));
  }
  void responseFormServer(const std::string&, const std::string& method) override { events.push_back("from " + method); }
  void otherErrors(const std::string&, const std::string& method) override { events.push_back("error " + method); }
  std::vector<std::string> events;
};

class RORequestTest : public testing::TribuOldTest {
 protected:
  // Sends the fields to "/restserver.do" and runs the request to its end.
  std::shared_ptr<RORequest> send(const platform::DictionaryRef& fields) {
    auto request = RORequest::getRequestWithParams(fields, "POST", delegate_, ROHosts::restServerURL());
    request->setDebugDelegate(debug_);
    request->connect();
    // EXPECT rather than ASSERT: if the run times out, the test is marked failed but the request
    // is still returned, so later checks can run.
    EXPECT_TRUE(testing::runUntil([&] { return delegate_->ended; }));
    return request;
  }

  // A test may replace delegate_ with a fresh recorder. send always passes the current one.
  std::shared_ptr<testing::RecordingRequestDelegate> delegate_ = std::make_shared<testing::RecordingRequestDelegate>();
  std::shared_ptr<RecordingDebugDelegate> debug_ = std::make_shared<RecordingDebugDelegate>();
};

TEST_F(RORequestTest, AVirtualClockWaitsForTheReplyInsteadOfTimingOut) {
  // The reply takes real time; the idle loop must not move the clock on to
  // the request's time-out meanwhile.
  testing::VirtualClock clock;
  peers::Knob slow;
  slow.pathPrefix = "/restserver.do";
  slow.delay = std::chrono::milliseconds(300);
  server_->knobs().add(slow);
  // The elapsed check reads the platform clock, so it fails if the wait moved virtual time on to
  // the time-out.
  const double start = platform::Clock::now();
  send(Dictionary::make({{"method", "users.getInfo"}}));
  ASSERT_FALSE(delegate_->events.empty());
  EXPECT_EQ(delegate_->events.back(), "ROfail tribuErrDomain 101 Invalid API key");  // the stand-in's answer
  EXPECT_LT(platform::Clock::now() - start, 60);
}

TEST_F(RORequestTest, SendsAFormBodyByteForByte) {
  auto fields = Dictionary::make({{"method", "users.getInfo"},
                                  {"caption", "a b&c=d/e?f"},
                                  {"n", "部落"},
                                  {"count", 10}});
  send(fields);
  const auto calls = restCalls();
  ASSERT_EQ(calls.size(), 1u);
  // Space and reserved characters are percent-encoded, the non-ASCII text becomes its UTF-8 bytes
  // in %XX form, and the number 10 is written as text. The pairs keep the dictionary's order.
  EXPECT_EQ(calls[0].body, "method=users.getInfo&caption=a%20b%26c%3Dd%2Fe%3Ff&n=%E9%83%A8%E8%90%BD&count=10");
  EXPECT_EQ(calls[0].header("Content-Type"), "application/x-www-form-urlencoded");
  const auto& device = platform::Device::currentDevice();
  // The user agent is built from the running device's model, system name and system version.
  EXPECT_EQ(calls[0].header("User-Agent"),
            "Tribu iOS SDK v3.0 (" + device.model() + "; " + device.systemName() + " " + device.systemVersion() + ")");
  EXPECT_EQ(debug_->events.front(), "to  with caption");  // a plain parameter names no method
}

TEST_F(RORequestTest, SendsAMultipartBodyByteForByteWithThePictureLast) {
  const auto picture = platform::Image::imageWithPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  auto param = std::make_shared<ROPublishPhotoRequestParam>();
  param->imageFile = picture;
  param->caption = "雪 & rain";
  param->setApiKey("k");
  auto request = RORequest::getRequestWithParam(param, "POST", delegate_, ROHosts::restServerURL());
  request->setDebugDelegate(debug_);
  // A photo upload parameter marks the request as carrying an image, which selects the multipart
  // body.
  EXPECT_TRUE(request->isKindOfUIImage());
  request->connect();
  ASSERT_TRUE(testing::runUntil([&] { return delegate_->ended; }));

  const auto calls = restCalls();
  ASSERT_EQ(calls.size(), 1u);
  const std::string b = RORequest::kBoundary;
  const auto png = platform::ImagePNGRepresentation(*picture).value();
  // Text parts use name = "…" with spaces around the equals sign and are sent unencoded, in the
  // order the parameter emits its fields. The picture part comes last, named upload with filename
  // no.jpg and type image/jpeg. Its bytes must equal the image's PNG representation exactly.
  const std::string expected = "--" + b + "\r\n" +
                               "Content-Disposition: form-data; name = \"format\"\r\n\r\nJSON\r\n--" + b + "\r\n" +
                               "Content-Disposition: form-data; name = \"v\"\r\n\r\n3.0\r\n--" + b + "\r\n" +
                               "Content-Disposition: form-data; name = \"method\"\r\n\r\nphotos.upload\r\n--" + b +
                               "\r\n" + "Content-Disposition: form-data; name = \"api_key\"\r\n\r\nk\r\n--" + b +
                               "\r\n" + "Content-Disposition: form-data; name = \"caption\"\r\n\r\n雪 & rain\r\n--" +
                               b + "\r\n" + "Content-Disposition: form-data; name=\"upload\";filename=no.jpg\r\n" +
                               "Content-Type:image/jpeg\r\n\r\n" + std::string(png.begin(), png.end()) + "\r\n--" + b +
                               "--\r\n";
  EXPECT_EQ(calls[0].body, expected);
  EXPECT_EQ(calls[0].header("Content-Type"), "multipart/form-data; boundary=" + b);
  // The debug hook sees one outgoing and one incoming event, both named by the typed parameter's
  // method.
  EXPECT_EQ(debug_->events, (std::vector<std::string>{"to photos.upload with caption", "from photos.upload"}));
}

TEST_F(RORequestTest, RepliesReachTheDelegateAsResultsOrErrors) {
  struct Row {
    const char* name;
    std::string reply;
    std::string expected;
  };
  // A true reply is wrapped as a dictionary under result, and false becomes error 10000.
  // error_code or error_msg in a dictionary gives an error in the request's own domain, with 10000
  // when the code is missing. error_reason alone gets only the default description. Bodies that do
  // not parse as JSON reach the delegate as raw bytes.
  const Row rows[] = {
      {"true", "true", "load {\n    result = true;\n}"},
      {"false", "false", "ROfail tribuErrDomain 10000 This operation cann't be completed!"},
      {"an array", "[1,2]", "load (\n    1,\n    2\n)"},
      {"an OAuth error", R"({"error":"invalid_token","error_description":"gone"})",
       "ROfail Tribu Open-platform 0 gone"},
      {"an error code with a message", R"({"error_code":202,"error_msg":"no right"})",
       "ROfail tribuErrDomain 202 no right"},
      {"a message alone", R"({"error_msg":"odd"})", "ROfail tribuErrDomain 10000 odd"},
      {"a reason alone", R"({"error_reason":"odd"})",
       "ROfail tribuErrDomain 10000 The operation couldn’t be completed. (tribuErrDomain error 10000.)"},
      {"not JSON", "<html>busy</html>", "load bytes"},
      {"not UTF-8", std::string("\xFF\xFE{", 3), "load bytes"},
      {"a dictionary", R"({"uid":700001})", "load {\n    uid = 700001;\n}"},
  };
  for (const auto& row : rows) {
    // Knobs from the previous row are cleared, so only this row's canned reply answers.
    server_->knobs().clear();
    cannedReply("/restserver.do", row.reply);
    delegate_ = std::make_shared<testing::RecordingRequestDelegate>();
    send(Dictionary::make({{"method", "users.getLoggedInUser"}}));
    ASSERT_GE(delegate_->events.size(), 4u) << row.name;
    EXPECT_EQ(delegate_->events[0], "loading") << row.name;
    EXPECT_EQ(delegate_->events[1], "response") << row.name;
    // The raw event carries the body's byte count, which must equal the reply's length.
    EXPECT_EQ(delegate_->events[2], "raw " + std::to_string(row.reply.size())) << row.name;
    EXPECT_EQ(delegate_->events[3], row.expected) << row.name;
  }
}

TEST_F(RORequestTest, WhatTheDelegateAnswersDecidesHowFailuresArrive) {
  cannedReply("/restserver.do", R"({"error_code":202,"error_msg":"no right"})");
  // A delegate that does not answer the request-specific failure callback receives the plain
  // failure one instead.
  delegate_->answersROFail = false;
  send(Dictionary::make({{"method", "m"}}));
  EXPECT_EQ(delegate_->events.back(), "fail tribuErrDomain 202 no right");

  // Answering neither a result nor a failure: the raw bytes only, unparsed.
  delegate_ = std::make_shared<testing::RecordingRequestDelegate>();
  delegate_->answersLoad = delegate_->answersFail = false;
  debug_->events.clear();
  auto request = RORequest::getRequestWithParams(Dictionary::make({{"method", "m"}}), "POST", delegate_,
                                                 ROHosts::restServerURL());
  request->setDebugDelegate(debug_);
  request->connect();
  // With no delegate callback to mark the end, the wait is on the request dropping its connection.
  ASSERT_TRUE(testing::runUntil([&] { return !request->connection(); }));
  // 41 is the byte length of the canned error reply, which reaches the delegate unparsed.
  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"loading", "response", "raw 41"}));
  EXPECT_EQ(debug_->events, std::vector<std::string>{"to "});  // a plain parameter names no method
  // Nothing was parsed, so no response object exists, and the debug hook logged no incoming event.
  EXPECT_FALSE(request->responseObject());
}

TEST_F(RORequestTest, TypedCallsKeepTheirResponseAndItsError) {
  auto param = std::make_shared<ROUserInfoRequestParam>();
  cannedReply("/restserver.do", R"([{"uid":700001,"name":"田小园"}])");
  auto request = RORequest::getRequestWithParam(param, "POST", delegate_, ROHosts::restServerURL());
  request->connect();
  ASSERT_TRUE(testing::runUntil([&] { return delegate_->ended; }));
  ASSERT_TRUE(request->responseObject());
  // The response keeps a pointer to the same parameter object that made it.
  EXPECT_EQ(request->responseObject()->param(), param);
  const auto items = request->responseObject()->rootObject().asArray();
  ASSERT_TRUE(items);
  EXPECT_EQ(items->firstObject().asObjectOf<ROUserResponseItem>()->name, "田小园");

  // The reply's own error goes to the delegate as the response made it.
  server_->knobs().clear();
  cannedReply("/restserver.do", R"({"error_code":104,"error_msg":"Incorrect signature"})");
  delegate_ = std::make_shared<testing::RecordingRequestDelegate>();
  request = RORequest::getRequestWithParam(param, "POST", delegate_, ROHosts::restServerURL());
  request->connect();
  ASSERT_TRUE(testing::runUntil([&] { return delegate_->ended; }));
  // For a typed call the error comes from the response's own conversion. It therefore carries that
  // error's domain, not the one the dictionary-based requests report.
  EXPECT_EQ(delegate_->events.back(), "ROfail Tribu Open-platform 104 Incorrect signature");
}

TEST_F(RORequestTest, ATransportFailureIsCopiedIntoTheReportAndTheDebugDelegate) {
  peers::Knob drop;
  drop.pathPrefix = "/restserver.do";
  // Dropping after zero bytes closes the connection before any reply, which surfaces as a platform
  // URL error.
  drop.dropAfterBytes = 0;
  server_->knobs().add(drop);
  auto param = std::make_shared<ROUserInfoRequestParam>();
  auto request = RORequest::getRequestWithParam(param, "POST", delegate_, ROHosts::restServerURL());
  request->setDebugDelegate(debug_);
  request->connect();
  ASSERT_TRUE(testing::runUntil([&] { return delegate_->ended; }));
  EXPECT_EQ(delegate_->events.front(), "loading");
  // rfind at position 0 tests that the last event starts with this prefix.
  EXPECT_EQ(delegate_->events.back().rfind("ROfail NSURLErrorDomain", 0), 0u) << delegate_->events.back();
  EXPECT_EQ(debug_->events.back(), "error users.getInfo");
  // After a transport failure the request releases its connection and keeps no reply data.
  EXPECT_FALSE(request->connection());
  EXPECT_FALSE(request->responseData());
}

TEST_F(RORequestTest, TheSessionKeyLookupParsesTheReplyOrGivesNothing) {
  // Builds the lookup URL with the access token as a query field.
  const std::string url = RORequest::serializeURL(ROHosts::oauthURL("/tribu_api/session_key"),
                                                  Dictionary::make({{"oauth_token", testing::kLin.accessToken}}));
  // The lookup returns the parsed reply directly rather than through a delegate.
  const auto reply = RORequest::getRequestSessionKeyWithParams(url).asDictionary();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->objectForKey("tribu_token").asDictionary()->stringForKey("session_key"), testing::kLin.sessionKey);
  EXPECT_EQ(server_->requests().to("/tribu_api/session_key").back().field("oauth_token"), testing::kLin.accessToken);

  cannedReply("/tribu_api/session_key", "not json");
  // A reply that is not JSON, or a URL on local port 1, yields an empty value rather than an
  // error.
  EXPECT_FALSE(RORequest::getRequestSessionKeyWithParams(url));
  EXPECT_FALSE(RORequest::getRequestSessionKeyWithParams("http://127.0.0.1:1/tribu_api/session_key"));
}

}  // namespace
}  // namespace talvenor
