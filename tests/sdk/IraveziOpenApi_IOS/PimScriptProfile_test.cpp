// The script package's open-API calls in the real script bridge: the
// profile request through the client's "httpGet", each call reported to the
// analytics, the reply delivered through the route the call chose, and the
// client's question during a profile delivery whether the application
// asked; with a recording stand-in for the sign-in client.
#include <gtest/gtest.h>

#include "pim_script_fixture.h"

namespace talvenor::testing {
namespace {

class PimScriptProfileTest : public PimScriptTest {
 protected:
  PimScriptProfileTest() { init(); }

  std::string getUserInfo(const std::string& callback) {
    return run("iravezi.info.getUserInfo(" + literal(callback) + "," + literal(callback) + ")");
  }
  std::string httpResponse(const std::string& key) {
    return run("iravezi.result.httpResponse(" + literal(key) + ", " + literal(key) + ")");
  }
};

TEST_F(PimScriptProfileTest, TheProfileIsAskedOnlyWithASession) {
  EXPECT_EQ(getUserInfo("getUserInfoResponse:"), "false");
  EXPECT_TRUE(client_.calls.empty());
  EXPECT_TRUE(reports_.callsTo("trackCustomEvent").empty());

  signedIn("tok'en", "0PEN");
  EXPECT_EQ(getUserInfo("getUserInfoResponse:"), "true");
  EXPECT_EQ(client_.callsTo("httpGet"),
            std::vector<std::string>{R"({"url":"user/get_user_info","accesstoken":"tok'en","openid":"0PEN",)"
                                     R"("appid":"107364825","callback":"getUserInfoResponse:","params":{}})"});
  EXPECT_EQ(reports_.callsTo("trackCustomEvent"), std::vector<std::string>{"requireApi|user/get_user_info"});
}

TEST_F(PimScriptProfileTest, EachReplyGoesThroughItsCallsRouteAndTheClientLearnsWhoAsked) {
  signedIn();
  // The client asks, while it handles a profile reply, whether the
  // application asked for it.
  std::vector<std::string> asked;
  for (const char* route : {"httpJsResponseCallbackUserInfo", "httpJsResponseNotShowCallbackUserInfo",
                            "httpJsResponseCallback"}) {
    client_.answers[route] = [this, &asked](const std::vector<platform::Value>&) {
      asked.push_back(bridge_->JSuserGetUserInfo());
      return platform::Value();
    };
  }
  struct Case {
    const char* callback;
    const char* route;
    const char* applicationAsked;
  };
  const Case cases[] = {
      {"getUserInfoResponse:", "httpJsResponseCallbackUserInfo", "true"},
      {"getUserInfoNotShowResponse:", "httpJsResponseNotShowCallbackUserInfo", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callback);
    client_.calls.clear();
    asked.clear();
    ASSERT_EQ(getUserInfo(c.callback), "true");
    EXPECT_EQ(httpResponse(c.callback), "true");
    EXPECT_EQ(client_.callsTo(c.route),
              std::vector<std::string>{std::string(R"({"key":")") + c.callback + R"(","callback":")" + c.callback +
                                       R"("})"});
    EXPECT_EQ(asked, std::vector<std::string>{c.applicationAsked});
    EXPECT_EQ(bridge_->JSuserGetUserInfo(), "false") << "only during the delivery";

    // The call is over: a second reply under the name is delivered plainly.
    client_.calls.clear();
    httpResponse(c.callback);
    EXPECT_EQ(client_.functionsCalled(), std::vector<std::string>{"httpJsResponseCallback"});
  }
}

TEST_F(PimScriptProfileTest, CallsOfOtherPartsOfThePackageChooseTheirOwnRoute) {
  signedIn();
  run("iravezi.http.get('user/get_vip_info', {k: 'v\"1'}, 'getVipInfoResponse:', 'httpJsResponseCallbackType2')");
  run("iravezi.http.post('photo/upload_pic', 'upload_key', 'uploadPicResponse:')");
  EXPECT_EQ(client_.callsTo("httpGet"),
            std::vector<std::string>{R"({"url":"user/get_vip_info","accesstoken":"T0K","openid":"0PEN",)"
                                     R"("appid":"107364825","callback":"getVipInfoResponse:","params":{"k":"v\"1"}})"});
  EXPECT_EQ(client_.callsTo("httpPost"),
            std::vector<std::string>{R"({"url":"photo/upload_pic","accesstoken":"T0K","openid":"0PEN",)"
                                     R"("appid":"107364825","callback":"uploadPicResponse:","params":{},)"
                                     R"("key":"upload_key"})"});
  EXPECT_EQ(reports_.callsTo("trackCustomEvent"),
            (std::vector<std::string>{"requireApi|user/get_vip_info", "requireApi|photo/upload_pic"}));
  client_.calls.clear();
  httpResponse("uploadPicResponse:");
  httpResponse("getVipInfoResponse:");
  EXPECT_EQ(client_.functionsCalled(),
            (std::vector<std::string>{"httpJsResponseCallback", "httpJsResponseCallbackType2"}));
}

TEST_F(PimScriptProfileTest, TheOpenIdIsReadAsJSON) {
  signedIn("T0K", "open\"id");
  EXPECT_EQ(bridge_->JSgetUserInfo(), R"({"openId":"open\"id"})");
}

}  // namespace
}  // namespace talvenor::testing
