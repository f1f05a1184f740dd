// RDJsonBase: what the recursive-descent JSON parser, writer and facade
// share: the error trace of the latest failing call (a chain of Errors,
// innermost first, each later record holding the one before it as its
// underlying error) and the nesting limit.
//
// Thread safety: an object serves one call at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"

namespace talvenor {

// The error domain of every record of the recursive-descent codec.
inline constexpr std::string_view kRDJsonErrorDomain = "com.talvenor.RDJson.ErrorDomain";

// Nesting never goes deeper than this, whatever maxDepth says (0 included),
// so that deep input cannot exhaust the stack of the recursive scanner.
inline constexpr unsigned kRDJsonDepthCeiling = 512;

// Error codes of the records.
enum RDJsonErrorCode : unsigned {
  RDJsonErrorUnsupportedType = 1,
  RDJsonErrorNumberSyntax = 2,
  RDJsonErrorSyntax = 3,
  RDJsonErrorWrongTopLevel = 4,
  RDJsonErrorControlCharacter = 5,
  RDJsonErrorUnicodeEscape = 6,
  RDJsonErrorNestedTooDeep = 7,
  RDJsonErrorIllegalEscape = 8,
  RDJsonErrorTrailingComma = 9,
  RDJsonErrorGarbage = 10,
  RDJsonErrorEndOfInput = 11,
  RDJsonErrorNoInput = 12,
};

class RDJsonBase {
 public:
  virtual ~RDJsonBase() = default;

  // The records of the latest failing call, oldest first; absent when the
  // latest call succeeded or no call failed yet.
  const std::optional<std::vector<platform::ErrorRef>>& errorTrace() const { return errorTrace_; }
  // 512 after creation; 0 means no limit of its own (the depth ceiling
  // still holds).
  unsigned maxDepth() const { return maxDepth_; }
  void setMaxDepth(unsigned maxDepth) { maxDepth_ = maxDepth; }

  // Appends a record whose underlying error is the previous record.
  void addErrorWithCode(unsigned code, std::string description);
  void clearErrorTrace() { errorTrace_.reset(); }

 protected:
  RDJsonBase() = default;
  // Takes a copy of another object's trace (the facade after a failure).
  void setErrorTrace(std::optional<std::vector<platform::ErrorRef>> trace) { errorTrace_ = std::move(trace); }
  // Enters one level of nesting; false (with "Nested too deep" recorded)
  // past the limit.
  bool enterNesting();
  void leaveNesting() { --depth_; }

  unsigned depth_ = 0;

 private:
  std::optional<std::vector<platform::ErrorRef>> errorTrace_;
  unsigned maxDepth_ = 512;
};

}  // namespace talvenor
