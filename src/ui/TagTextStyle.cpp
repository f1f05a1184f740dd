/*
 * Makes a default-constructed style that differs from the defaults only in its name.
 */
#include "ui/TagTextStyle.h"

namespace talvenor {

TagTextStyle TagTextStyle::styleWithName(std::string name) {
  TagTextStyle style;
  style.setName(std::move(name));
  return style;
}

}  // namespace talvenor
