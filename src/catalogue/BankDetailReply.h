// BankDetailReply: the administration service's answer about one bank, as
// the detail page reads it. The reply is parsed first and JSON nulls then
// read as "" (HTML contents may well hold the letters "null"); a reply is
// taken only with "status" 1, a "data" dictionary and a usable
// "questionID" (present and not empty), since that id becomes a cache key,
// a database id and a folder name further on.
//
// Thread safety: plain values and a stateless function; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/collections.h"

namespace talvenor {

struct BankDetail {
  std::string questionID;        // "%@" of "questionID"
  std::string questionName;      // as received
  std::string questionCount;     // "%@" of "questionCount"
  std::string questionLoadCount; // "%@" of "questionLoadCount"
  double questionSize = 0;       // megabytes
  std::string questionImage;     // file name of the small cover, may be empty
  std::string questionImagemax;  // file name of the large cover, may be empty
  std::string questionList;      // HTML of the table of contents
  std::string questionInfo;      // HTML of the introduction
  platform::ArrayRef QuemMenu;   // the online menu, empty when the reply has none
};

// The bank of a successful reply; nullopt for every other reply.
std::optional<BankDetail> readBankDetailReply(std::optional<std::string_view> text);

}  // namespace talvenor
