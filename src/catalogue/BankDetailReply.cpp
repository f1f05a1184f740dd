/*
 * Turns a reply text into a BankDetail. The reply is parsed with nulls read as empty, then status
 * and data are checked, and textOf reads each field as text, so numbers and strings both become
 * strings.
 */
#include "catalogue/BankDetailReply.h"

#include "shell/ReplyValue.h"
#include "platform/foundation/format.h"
#include "platform/foundation/lenient_number.h"

namespace talvenor {

using platform::Value;

namespace {

// A field as "%@" writes it; "" when the reply lacks it.
std::string textOf(const platform::Dictionary& data, std::string_view key) {
  const Value& value = data.objectForKey(key);
  // An absent field gives "", so a missing questionID fails the empty check in
  // readBankDetailReply.
  if (value.isAbsent()) return "";
  if (auto text = value.asStringView()) return std::string(*text);
  return platform::format("%@", value);
}

}  // namespace

std::optional<BankDetail> readBankDetailReply(std::optional<std::string_view> text) {
  const Value reply = parseReplyNullsAsEmpty(text);
  if (replyInteger(replyField(reply, "status")) != 1) return std::nullopt;
  auto data = replyField(reply, "data").asDictionary();
  if (!data) return std::nullopt;
  BankDetail bank;
  bank.questionID = textOf(*data, "questionID");
  if (bank.questionID.empty()) return std::nullopt;
  bank.questionName = textOf(*data, "questionName");
  bank.questionCount = textOf(*data, "questionCount");
  bank.questionLoadCount = textOf(*data, "questionLoadCount");
  // The size passes through its text form, so a numeric or a string field both reach
  // lenientDouble.
  bank.questionSize = platform::lenientDouble(textOf(*data, "questionSize"));
  bank.questionImage = textOf(*data, "questionImage");
  bank.questionImagemax = textOf(*data, "questionImagemax");
  bank.questionList = textOf(*data, "questionList");
  bank.questionInfo = textOf(*data, "questionInfo");
  // A missing or non-array menu becomes an empty array, so QuemMenu is never null in a returned
  // bank.
  bank.QuemMenu = data->objectForKey("QuemMenu").asArray();
  if (!bank.QuemMenu) bank.QuemMenu = platform::Array::make();
  return bank;
}

}  // namespace talvenor
