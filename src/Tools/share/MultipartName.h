// The form a field or file name takes inside the quotes of a multipart
// part's "Content-Disposition" header: a quote, a backslash, CR and LF are
// percent-escaped, so a name can neither end the quoted text nor start a
// header line of its own, and parsers that read a backslash as escaping
// the next character read the same name as those that do not; every
// other byte stays as it is.
//
// Thread safety: a pure function.
#pragma once

#include <string>
#include <string_view>

namespace talvenor {

std::string multipartQuotedName(std::string_view name);

}  // namespace talvenor
