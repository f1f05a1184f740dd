// The naming rule of bundle pictures shared by the views: a button's
// pressed-state picture is its normal picture's name with "_h" inserted
// before the last four characters ("title_btn_back.png" gives
// "title_btn_back_h.png"). Characters are counted in UTF-16 units.
//
// Thread safety: pure function.
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

// The pressed-state name; a name of 3 characters or fewer is its own
// pressed-state name.
std::string highlightedPictureName(std::string_view name);

}  // namespace talvenor
