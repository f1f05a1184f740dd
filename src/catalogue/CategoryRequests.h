// The category requests of the followed-category screens: each a GET
// through a new HcHTTPRequestOperationManager to the question-bank
// service, accepting only replies of the type "text/html" (as the service
// sends them) and parsing them as JSON. A reply of another type, an empty
// one included, a status outside 200 to 299, text that is not JSON and a
// failed connection all take the failure path.
//
// Exactly one of the two handlers runs, on the main thread; both are held
// until then (so a screen they capture stays alive while its request is
// pending).
//
// Thread safety: call on the main thread.
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor {

using CategoryReplyHandler = std::function<void(const platform::Value& reply)>;
using CategoryFailureHandler = std::function<void()>;

// "app/GetClassType.ashx?type=typeOne".
void requestTopLevelCategories(CategoryReplyHandler success, CategoryFailureHandler failure);
// "app/GetClassType.ashx" with "type" = "getType_three", "typeid" = the id.
void requestSubCategories(const std::string& typeId, CategoryReplyHandler success, CategoryFailureHandler failure);
// "app/SearchByKeyword.ashx" with "keyword".
void requestCategorySearch(const std::string& keyword, CategoryReplyHandler success, CategoryFailureHandler failure);

// The category records under the reply's "data": its dictionaries, in
// order; empty when "data" is missing or not an array.
platform::ArrayRef categoryRecords(const platform::Value& reply);

}  // namespace talvenor
