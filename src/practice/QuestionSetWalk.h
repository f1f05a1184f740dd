// The one order in which every walk over a loaded question set meets its
// questions: the first question of a set, the answer card's numbered
// buttons and the jump from a button all read a section through here, so
// that the same number always reaches the same question.
//
// A section's value is an array of question ids, or a map of sub-sections
// (taken in the order received) whose arrays add their ids and whose other
// values add themselves as one id; any other value holds no question.
// Ids may arrive as numbers or as text; they are read as text.
//
// Thread safety: stateless functions; any thread, on collections that no
// other thread changes meanwhile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/collections.h"

namespace talvenor {

// The question ids of one section, in walking order.
std::vector<std::string> sectionQuestionIds(const platform::Value& section);

// The first question of a set: the first id of the first section. None when
// there is no first section, the sheet lacks it, or it holds no question.
std::optional<std::string> firstQuestionId(const platform::ArrayRef& keys, const platform::DictionaryRef& sections);

// The position (from 1) that a card title "<n>.<name>" begins with; none
// when it does not begin with a number and a ".".
std::optional<long> cardTitlePosition(std::string_view cardTitle);

}  // namespace talvenor
