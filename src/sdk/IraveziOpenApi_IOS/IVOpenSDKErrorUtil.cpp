/*
 * Builds the SDK's error records and APIResponse objects from SDK codes, server return codes and
 * system errors. Every path ends in openSDKErrorWithCode, which looks the code up in kMessages and
 * falls back to code 1, so every record it makes holds a number under "ret" and a string under
 * "msg". Server codes pass through sdkCodeForServerCode, and URL-loading codes through
 * kURLErrorRows, before that lookup. apiResponse then copies a record's two fields into a new
 * response.
 */
#include "sdk/IraveziOpenApi_IOS/IVOpenSDKErrorUtil.h"

#include "platform/foundation/collections.h"
#include "platform/net/network_errors.h"
#include "sdk/PimApi/APIResponse.h"

namespace talvenor {

namespace {

struct CodeMessage {
  long code;
  const char* message;
};

// Looked up by a linear scan in table order. Code 1 must stay here because openSDKErrorWithCode
// falls back to it for any code without a row.
constexpr CodeMessage kMessages[] = {
    {-2, "不支持的接口"},
    {0, "操作成功"},
    {1, "未知错误"},
    {2, "用户取消"},
    {3, "请重新登录"},
    {4, "应用没有操作权限"},
    {5, "网络异常或没有网络"},
    {6, "URL格式或协议错误"},
    {7, "解析数据出错"},
    {8, "传入参数有误"},
    {9, "连接超时"},
    {10, "安全问题"},
    {11, "文件读写错误"},
    {12, "服务器端错误"},
    {13, "页面错误"},
    {65536, "设置头像图片过大, 需要小于(3264 * 2448)"},
};

// URL-loading error codes, as inclusive ranges, and the SDK code of each.
struct CodeRange {
  long low;
  long high;
  long sdkCode;
};

// Rows are scanned in order and the first inclusive range holding the code wins, so for
// overlapping rows the earlier one decides; for example -1005 falls in {-1006, -1003} and maps to
// 5.
constexpr CodeRange kURLErrorRows[] = {
    {-3007, -3000, 11}, {-1103, -1100, 11}, {-1021, -1021, 11}, {-1008, -1008, 11},
    {-2000, -2000, 10}, {-1206, -1200, 10}, {-1013, -1013, 10}, {-1012, -1012, 10},
    {-1020, -1018, 5},  {-1009, -1009, 5},  {-1006, -1003, 5},
    {-1017, -1015, 7},
    {-1014, -1014, 12}, {-1011, -1011, 12}, {-1010, -1010, 12}, {-1007, -1007, 12},
    {-1002, -1002, 6},  {-1000, -1000, 6},
    {-1001, -1001, 9},
};

}  // namespace

std::optional<std::string> IVOpenSDKErrorUtil::openSDKErrorMsgForErrorCode(long code) {
  for (const CodeMessage& row : kMessages) {
    if (row.code == code) return std::string(row.message);
  }
  return std::nullopt;
}

platform::DictionaryRef IVOpenSDKErrorUtil::openSDKErrorWithCode(long code, const platform::Value& extraInfo) {
  auto message = openSDKErrorMsgForErrorCode(code);
  // A code with no row, such as -1 or 14, is replaced by 1 before the record is built, so the
  // record never carries a code without a message.
  if (!message) {
    code = kUnknownError;
    message = openSDKErrorMsgForErrorCode(code);
  }
  auto record = platform::Dictionary::make();
  record->setObject(platform::Value(code), kRetKey);
  record->setObject(*message, kMsgKey);
  // Extra information that is nil or null leaves the key out rather than storing a null.
  if (!extraInfo.isNilOrNull()) record->setObject(extraInfo, kExtraInfoKey);
  return record;
}

long IVOpenSDKErrorUtil::sdkCodeForServerCode(long serverCode) {
  switch (serverCode) {
    case 0:
      return 0;
    case 100014:
    case 100015:
    case 100023:
    case 100024:
    case 100025:
    case 100026:
    case 100027:
    case 100030:
      return 3;
    case 100031:
      return 4;
    default:
      // Any code not listed, negative ones included, maps to 8.
      return 8;
  }
}

platform::DictionaryRef IVOpenSDKErrorUtil::openSDKErrorWithCommonServerCode(long serverCode,
                                                                             const platform::Value& extraInfo) {
  return openSDKErrorWithCode(sdkCodeForServerCode(serverCode), extraInfo);
}

long IVOpenSDKErrorUtil::filterURLErrorCode(long systemCode) {
  for (const CodeRange& row : kURLErrorRows) {
    if (systemCode >= row.low && systemCode <= row.high) return row.sdkCode;
  }
  return kUnknownError;
}

platform::DictionaryRef IVOpenSDKErrorUtil::openSDKErrorFromOSError(const platform::ErrorRef& error) {
  if (!error) return openSDKErrorWithCode(kUnknownError);
  // Only errors of the URL-loading domain have their code mapped; any other domain gives 1, and
  // its user information still goes in as extra information.
  const long code = error->domain() == platform::NSURLErrorDomain ? filterURLErrorCode(error->code()) : kUnknownError;
  return openSDKErrorWithCode(code, platform::Value(error->userInfo()));
}

std::shared_ptr<APIResponse> IVOpenSDKErrorUtil::apiResponse(const platform::Value& record) {
  const platform::DictionaryRef dictionary = record.asDictionary();
  if (!dictionary) return nullptr;
  auto response = std::make_shared<APIResponse>();
  const platform::Value ret = dictionary->objectForKey(kRetKey);
  // A "ret" that is present but not a number, such as a string, is treated like a missing one.
  if (ret.isNumber()) {
    response->setDetailRetCode(ret.intValue());
    const std::string* message = dictionary->objectForKey(kMsgKey).asString();
    // A "msg" that is absent or not a string leaves errorMsg empty, while detailRetCode is still
    // set.
    response->setErrorMsg(message ? std::optional<std::string>(*message) : std::nullopt);
  } else {
    response->setDetailRetCode(kUnknownError);
    response->setErrorMsg(openSDKErrorMsgForErrorCode(kUnknownError));
  }
  return response;
}

std::shared_ptr<APIResponse> IVOpenSDKErrorUtil::apiResponseFromErrorCode(long code) {
  return apiResponse(platform::Value(openSDKErrorWithCode(code)));
}

void IVOpenSDKErrorUtil::apiResponseConvert(const std::shared_ptr<APIResponse>& response) {
  if (!response || !response->jsonResponse()) return;
  const platform::Value ret = response->jsonResponse()->objectForKey(kRetKey);
  // retCode and the reply itself are left untouched; only detailRetCode and errorMsg are
  // rewritten, so a "ret" of 100031 becomes detail code 4 with code 4's message.
  if (!ret.isNumber()) return;
  const auto record = openSDKErrorWithCommonServerCode(ret.integerValue());
  response->setDetailRetCode(record->objectForKey(kRetKey).intValue());
  // The dereference relies on openSDKErrorWithCode always storing a string message.
  response->setErrorMsg(*record->objectForKey(kMsgKey).asString());
}

}  // namespace talvenor
