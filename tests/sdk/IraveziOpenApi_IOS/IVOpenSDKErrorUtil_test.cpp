// The SDK's error codes and messages, the mapping of server return codes
// and URL-loading errors, and the responses made from them.
#include "sdk/IraveziOpenApi_IOS/IVOpenSDKErrorUtil.h"

#include <gtest/gtest.h>

#include "platform/foundation/collections.h"
#include "platform/net/network_errors.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor {
namespace {

// Codes -2, 0 to 13 and 65536 each have a message. Their record holds "ret" and "msg", and carries
// no extra-info key when no extra value is given.
TEST(IVOpenSDKErrorUtilTest, EveryCodeHasItsMessageAndOthersHaveNone) {
  const std::pair<long, const char*> messages[] = {
      {-2, "不支持的接口"},  {0, "操作成功"},          {1, "未知错误"},        {2, "用户取消"},
      {3, "请重新登录"},     {4, "应用没有操作权限"},  {5, "网络异常或没有网络"}, {6, "URL格式或协议错误"},
      {7, "解析数据出错"},   {8, "传入参数有误"},      {9, "连接超时"},        {10, "安全问题"},
      {11, "文件读写错误"},  {12, "服务器端错误"},     {13, "页面错误"},
      {65536, "设置头像图片过大, 需要小于(3264 * 2448)"},
  };
  for (const auto& [code, message] : messages) {
    SCOPED_TRACE(code);
    EXPECT_EQ(IVOpenSDKErrorUtil::openSDKErrorMsgForErrorCode(code), message);
    const auto record = IVOpenSDKErrorUtil::openSDKErrorWithCode(code);
    EXPECT_EQ(record->objectForKey("ret").intValue(), code);
    EXPECT_EQ(record->stringForKey("msg"), message);
    EXPECT_FALSE(record->containsKey("IVOpenSDKErrorExtraInfoKey"));
  }
  // These codes sit just outside the known ones. Their record falls back to code 1 and its
  // message, and carries the given extra value under "IVOpenSDKErrorExtraInfoKey".
  for (long code : {-1L, 14L, 65535L, 100000L}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(IVOpenSDKErrorUtil::openSDKErrorMsgForErrorCode(code), std::nullopt);
    const auto record = IVOpenSDKErrorUtil::openSDKErrorWithCode(code, platform::Value("extra"));
    EXPECT_EQ(record->objectForKey("ret").intValue(), 1);
    EXPECT_EQ(record->stringForKey("msg"), "未知错误");
    EXPECT_EQ(record->stringForKey("IVOpenSDKErrorExtraInfoKey"), "extra");
  }
}

// Server code 0 stays 0, the listed codes up to 100030 become 3 and 100031 becomes 4. Every other
// code becomes 8, including the neighbours 100016, 100028 and 100032 and a negative code. The
// message is always the one for the mapped code.
TEST(IVOpenSDKErrorUtilTest, ServerCodesMapToSdkCodes) {
  const std::pair<long, long> rows[] = {
      {0, 0},      {100014, 3}, {100015, 3}, {100023, 3}, {100024, 3}, {100025, 3}, {100026, 3},
      {100027, 3}, {100030, 3}, {100031, 4}, {99999, 8},  {100032, 8}, {100000, 8}, {100016, 8},
      {100028, 8}, {-1, 8},
  };
  for (const auto& [server, sdk] : rows) {
    SCOPED_TRACE(server);
    const auto record = IVOpenSDKErrorUtil::openSDKErrorWithCommonServerCode(server);
    EXPECT_EQ(record->objectForKey("ret").intValue(), sdk);
    EXPECT_EQ(record->stringForKey("msg"), *IVOpenSDKErrorUtil::openSDKErrorMsgForErrorCode(sdk));
  }
}

// Codes not in the table, 0 among them, map to 1.
TEST(IVOpenSDKErrorUtilTest, UrlLoadingErrorsMapByTheirRows) {
  const std::pair<long, long> rows[] = {
      {-1009, 5}, {-1001, 9},  {-1003, 5},  {-1100, 11}, {-3007, 11}, {-3000, 11}, {-1021, 11}, {-1008, 11},
      {-2000, 10}, {-1206, 10}, {-1200, 10}, {-1013, 10}, {-1012, 10}, {-1020, 5},  {-1018, 5},  {-1006, 5},
      {-1017, 7},  {-1015, 7},  {-1014, 12}, {-1011, 12}, {-1010, 12}, {-1007, 12}, {-1002, 6},  {-1000, 6},
      {-999, 1},   {-3008, 1},  {-1104, 1},  {0, 1},
  };
  for (const auto& [system, sdk] : rows) {
    SCOPED_TRACE(system);
    EXPECT_EQ(IVOpenSDKErrorUtil::filterURLErrorCode(system), sdk);
  }
  // openSDKErrorFromOSError maps a code through filterURLErrorCode only when the error's domain is
  // NSURLErrorDomain and puts the error's info dictionary under the extra-info key. The same code
  // in another domain gives 1, still with an extra-info dictionary, and a null error also gives 1.
  const auto info = platform::Dictionary::make({{"NSErrorFailingURLStringKey", "http://x"}});
  const auto offline = IVOpenSDKErrorUtil::openSDKErrorFromOSError(
      std::make_shared<platform::Error>(std::string(platform::NSURLErrorDomain), -1009, info));
  EXPECT_EQ(offline->objectForKey("ret").intValue(), 5);
  EXPECT_EQ(offline->stringForKey("msg"), "网络异常或没有网络");
  EXPECT_EQ(offline->objectForKey("IVOpenSDKErrorExtraInfoKey").asDictionary(), info);
  const auto other = IVOpenSDKErrorUtil::openSDKErrorFromOSError(platform::Error::make("NSCocoaErrorDomain", -1009));
  EXPECT_EQ(other->objectForKey("ret").intValue(), 1);
  EXPECT_TRUE(other->objectForKey("IVOpenSDKErrorExtraInfoKey").asDictionary());
  EXPECT_EQ(IVOpenSDKErrorUtil::openSDKErrorFromOSError(nullptr)->objectForKey("ret").intValue(), 1);
}

// apiResponseFromErrorCode sets the detail code and message but leaves retCode at the APIResponse
// default.
TEST(IVOpenSDKErrorUtilTest, ResponsesComeFromRecordsAndRepliesAreConverted) {
  const auto cancelled = IVOpenSDKErrorUtil::apiResponseFromErrorCode(2);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->detailRetCode(), 2);
  EXPECT_EQ(cancelled->errorMsg(), "用户取消");
  EXPECT_EQ(cancelled->retCode(), APIResponse().retCode());

  // apiResponse needs a dictionary: a missing "ret", or one given as text, gives detail code 1
  // with its message. A value that is not a dictionary, or is absent, gives no response.
  const auto noRet = IVOpenSDKErrorUtil::apiResponse(platform::Value(platform::Dictionary::make({{"msg", "x"}})));
  ASSERT_TRUE(noRet);
  EXPECT_EQ(noRet->detailRetCode(), 1);
  EXPECT_EQ(noRet->errorMsg(), "未知错误");
  const auto textRet = IVOpenSDKErrorUtil::apiResponse(platform::Value(platform::Dictionary::make({{"ret", "3"}})));
  EXPECT_EQ(textRet->detailRetCode(), 1);
  EXPECT_FALSE(IVOpenSDKErrorUtil::apiResponse(platform::Value("not a record")));
  EXPECT_FALSE(IVOpenSDKErrorUtil::apiResponse(platform::Value()));

  // apiResponseConvert maps the reply's numeric "ret" as a server code (100030 becomes 3) and
  // replaces the server's message with the SDK's.
  auto reply = std::make_shared<APIResponse>();
  reply->setJsonResponse(platform::Dictionary::make({{"ret", 100030}, {"msg", "permission denied"}}));
  IVOpenSDKErrorUtil::apiResponseConvert(reply);
  EXPECT_EQ(reply->detailRetCode(), 3);
  EXPECT_EQ(reply->errorMsg(), "请重新登录");

  // A "ret" given as the text "0" leaves the preset detail code 42 alone. A response without JSON
  // and a null pointer are both passed through without failing.
  auto untouched = std::make_shared<APIResponse>();
  untouched->setDetailRetCode(42);
  untouched->setJsonResponse(platform::Dictionary::make({{"ret", "0"}}));
  IVOpenSDKErrorUtil::apiResponseConvert(untouched);
  EXPECT_EQ(untouched->detailRetCode(), 42);
  IVOpenSDKErrorUtil::apiResponseConvert(std::make_shared<APIResponse>());
  IVOpenSDKErrorUtil::apiResponseConvert(nullptr);
}

}  // namespace
}  // namespace talvenor
