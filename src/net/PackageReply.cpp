#include "net/PackageReply.h"

#include <string>

#include "platform/foundation/text.h"
#include "platform/net/content_range.h"

namespace talvenor {

namespace {

using Kind = PackageReply::Kind;

// What follows the unit of a Content-Range value. Only the lower-case
// "bytes " unit, followed directly by the range, is taken; nullopt for
// anything else.
std::optional<std::string_view> rangeAfterBytesUnit(std::string_view value) {
  value = platform::trimmedHeaderValue(value);
  constexpr std::string_view kUnit = "bytes ";
  if (!value.starts_with(kUnit)) return std::nullopt;
  return value.substr(kUnit.size());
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

  const std::string coding =
      platform::lowercaseString(std::string(platform::trimmedHeaderValue(headerValue(headers, "Content-Encoding"))));
  const bool gzip = coding == "gzip" || coding == "x-gzip";
  const bool identity = coding.empty() || coding == "identity";
  const std::string contentRange = headerValue(headers, "Content-Range");
  const std::optional<std::string_view> rangeAfterUnit = rangeAfterBytesUnit(contentRange);
  const std::string lengthText = headerValue(headers, "Content-Length");
  const std::optional<std::uint64_t> bodyLength = platform::parseHeaderDecimal(platform::trimmedHeaderValue(lengthText));

  if (status == 200) {
    if (!gzip && !identity) return refused(false);
    PackageReply reply = replyOf(Kind::kWholeFile);
    reply.gzipEncoded = gzip;
    reply.bodyLength = bodyLength;
    if (identity) reply.fileLength = bodyLength;
    return reply;
  }
  if (status == 206) {
    // Without a range of ours, or as a range of an encoded stream, or of a
    // file of unknown length, or not starting where the saved bytes end,
    // the saved bytes cannot be trusted.
    if (!sentRange || !identity || !rangeAfterUnit) return refused(true);
    const std::optional<platform::ByteContentRange> sent = platform::parseByteRangeAfterUnit(*rangeAfterUnit);
    if (!sent || !sent->completeLength || sent->first != savedLength) return refused(true);
    if (!lengthText.empty() && bodyLength != sent->last - sent->first + 1) return refused(true);
    PackageReply reply = replyOf(Kind::kContinuation);
    reply.firstByte = sent->first;
    reply.fileLength = sent->completeLength;
    reply.bodyLength = bodyLength;
    return reply;
  }
  if (status == 416 && sentRange) {
    const std::optional<std::uint64_t> wholeLength =
        rangeAfterUnit ? platform::parseUnsatisfiedRangeAfterUnit(*rangeAfterUnit) : std::nullopt;
    if (wholeLength == savedLength && savedLength > 0) {
      PackageReply reply = replyOf(Kind::kAlreadyWhole);
      reply.fileLength = savedLength;
      return reply;
    }
    return replyOf(Kind::kFetchAgain);
  }
  return refused(false);
}

}  // namespace talvenor
