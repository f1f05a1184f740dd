#include "net/PackageReply.h"

#include <string>

#include "platform/foundation/text.h"

namespace talvenor {

namespace {

using Kind = PackageReply::Kind;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A decimal number of at most 19 digits (so it cannot overflow); nullopt
// for anything else.
std::optional<std::uint64_t> decimal(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

struct ContentRange {
  std::optional<std::uint64_t> first;  // absent for "bytes */T"
  std::uint64_t last = 0;
  std::uint64_t total = 0;
};

// "bytes F-L/T" or "bytes */T"; nullopt when the value is anything else.
std::optional<ContentRange> parseContentRange(std::string_view value) {
  value = trimmed(value);
  constexpr std::string_view kUnit = "bytes ";
  if (!value.starts_with(kUnit)) return std::nullopt;
  value.remove_prefix(kUnit.size());
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> total = decimal(value.substr(slash + 1));
  if (!total) return std::nullopt;
  const std::string_view span = value.substr(0, slash);
  ContentRange range;
  range.total = *total;
  if (span == "*") return range;
  const std::size_t dash = span.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  range.first = decimal(span.substr(0, dash));
  const std::optional<std::uint64_t> last = decimal(span.substr(dash + 1));
  if (!range.first || !last) return std::nullopt;
  range.last = *last;
  return range;
}

// The value of a header, its name matched without regard to case; empty
// when absent.
std::string headerValue(const platform::DictionaryRef& headers, std::string_view name) {
  if (!headers) return {};
  const std::string wanted = platform::lowercaseString(std::string(name));
  std::string found;
  headers->forEach([&](const std::string& key, const platform::Value& value) {
    if (found.empty() && platform::lowercaseString(key) == wanted) found = value.stringValue();
  });
  return found;
}

PackageReply replyOf(Kind kind) {
  PackageReply reply;
  reply.kind = kind;
  return reply;
}

PackageReply refused(bool discardSaved) {
  PackageReply reply = replyOf(Kind::kRefused);
  reply.discardSaved = discardSaved;
  return reply;
}

}  // namespace

PackageReply judgePackageReply(int status, const platform::DictionaryRef& headers, bool sentRange,
                               std::uint64_t savedLength) {
  if (status >= 300 && status < 400) return replyOf(Kind::kRedirect);

  const std::string coding = platform::lowercaseString(std::string(trimmed(headerValue(headers, "Content-Encoding"))));
  const bool gzip = coding == "gzip" || coding == "x-gzip";
  const bool identity = coding.empty() || coding == "identity";
  const std::optional<ContentRange> range = parseContentRange(headerValue(headers, "Content-Range"));
  const std::string lengthText = headerValue(headers, "Content-Length");
  const std::optional<std::uint64_t> bodyLength = decimal(trimmed(lengthText));

  if (status == 200) {
    if (!gzip && !identity) return refused(false);
    PackageReply reply = replyOf(Kind::kWholeFile);
    reply.gzipEncoded = gzip;
    reply.bodyLength = bodyLength;
    if (identity) reply.fileLength = bodyLength;
    return reply;
  }
  if (status == 206) {
    // Without a range of ours, or as a range of an encoded stream, or not
    // starting where the saved bytes end, the saved bytes cannot be trusted.
    if (!sentRange || !identity || !range || !range->first) return refused(true);
    if (*range->first != savedLength || range->last < *range->first || range->last >= range->total) {
      return refused(true);
    }
    if (!lengthText.empty() && bodyLength != range->last - *range->first + 1) return refused(true);
    PackageReply reply = replyOf(Kind::kContinuation);
    reply.firstByte = *range->first;
    reply.fileLength = range->total;
    reply.bodyLength = bodyLength;
    return reply;
  }
  if (status == 416 && sentRange) {
    if (range && !range->first && range->total == savedLength && savedLength > 0) {
      PackageReply reply = replyOf(Kind::kAlreadyWhole);
      reply.fileLength = savedLength;
      return reply;
    }
    return replyOf(Kind::kFetchAgain);
  }
  return refused(false);
}

}  // namespace talvenor
