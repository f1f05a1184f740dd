#include "catalogue/ST_Help.h"

#include "catalogue/ST_Book_List.h"
#include "codec/json/rd_json_categories.h"
#include "platform/foundation/collections.h"

namespace talvenor {

// Fills ST_Help from the help reply. run_number comes from "query", and url comes from
// "about"."info" only when that value is text. Any other value there sets url to "", while a
// missing "about" leaves url as it was.
void ST_Help::parseModelData(std::string_view text) {
  auto root = JSONValue(text).asDictionary();
  if (!root) return;
  if (auto query = root->objectForKey("query").asDictionary()) run_number = replyInt32(query->objectForKey("run_number"));
  if (auto about = root->objectForKey("about").asDictionary()) {
    const platform::Value& info = about->objectForKey("info");
    url = info.asStringView() ? info.stringValue() : "";
  }
}

}  // namespace talvenor
