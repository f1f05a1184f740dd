// The small HTML the older Tribu stand-in pages are made of: a page with a
// title, links and one-button forms, and the escaping of the values put in
// their addresses.
//
// Thread safety: pure functions.
#pragma once

#include <string>

namespace talvenor::peers {

// A link of a page; the values in `href` must be percent-escaped already.
std::string tribuLink(const std::string& id, const std::string& href, const std::string& text);
// A form whose one button submits to `action`, as the pages' approve and
// done controls are.
std::string tribuForm(const std::string& id, const std::string& action, const std::string& text);
std::string tribuPage(const std::string& title, const std::string& body);
// A value percent-escaped for an address's query or fragment.
std::string tribuEscaped(const std::string& value);

}  // namespace talvenor::peers
