// ST_Help: the reply of the help-page request: the success flag and the
// address of a web page.
//
// Thread safety: a plain record; one thread at a time.
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

class ST_Help final {
 public:
  // Fills the record from the reply text; nothing changes when it is not
  // JSON. "query"."run_number" gives run_number, "about"."info" the url.
  void parseModelData(std::string_view text);

  int run_number = 0;  // 1 = success
  std::string url;     // the page address
};

}  // namespace talvenor
