// How values cross between the Pim scripts and native code. The script
// passes every argument as text and receives every result as text; a type
// code says how each is read and written:
//
//   code  argument: the text becomes             result: the value becomes
//   1     the text itself                        the string itself
//   2     a dictionary parsed from JSON          the dictionary as JSON
//   3     an array: the text less its first and  the elements' descriptions
//         last character, split at ","           joined by ","
//   4     YES exactly for "true"                 "true" or "false"
//   5     a 32-bit integer                       "%d"
//   6     a float                                "%f"
//   7     a double                               "%f"
//   8     the registered object of that name     (none)
//   other left unset                             none: the script reads "(null)"
//
// Text put between quotes in script text goes through quotedLiteral, so a
// value holding a quote, a backslash, a line break or U+2028/U+2029 reaches
// the script unchanged and cannot end the literal early. JSON put into
// script text goes through jsonAsScript.
//
// Thread safety: pure functions (the object lookup is the caller's).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/collections.h"
#include "sdk/PimApi/IraveziJSObject.h"

namespace talvenor::iravezi_js_values {

// The platform's text for a missing object.
inline constexpr std::string_view kMissingText = "(null)";

using TargetLookup = std::function<std::shared_ptr<IraveziScriptTarget>(const std::string& jsObjKey)>;

// The values of a call's query, by position: piece 1 of every "&" part
// that has one; names are ignored.
std::vector<std::string> parseQueryParams(std::string_view query);
// Pairs of a query: piece 1 under piece 0 for every part with at least two
// pieces (later keys replace earlier ones); nothing is decoded.
platform::DictionaryRef dictionaryWithQuery(std::string_view query);

// One argument from the script's (already unescaped) text.
platform::Value argumentFromScript(int code, const std::string& text, const TargetLookup& targetByKey);
// The text the script receives for a result; nullopt for a code without a
// value.
std::optional<std::string> resultForScript(int code, const platform::Value& result);

// Code 2 both ways: none for empty text or text that is no JSON object;
// none when the dictionary cannot be written.
platform::DictionaryRef jsonToDic(std::string_view text);
std::optional<std::string> dicToJson(const platform::DictionaryRef& dictionary);
// Code 3 as an argument.
platform::ArrayRef jsArrayToNSArray(std::string_view text);

// JSON text as script source: JSON allows U+2028 and U+2029 in strings but
// a script reads them as line ends, so both are written as escapes.
std::string jsonAsScript(std::string_view json);

// `text` written so that, between single or double quotes in script text,
// it reads back as itself: quotes, apostrophes, backslashes, control
// characters and U+2028/U+2029 escaped, everything else as it is.
std::string quotedLiteral(std::string_view text);

}  // namespace talvenor::iravezi_js_values
