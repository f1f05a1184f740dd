/*
 * Builds the error trace as a chain, each record holding the previous one as its underlying error,
 * and checks nesting depth against the effective limit.
 */
#include "codec/json/rd_json_base.h"

namespace talvenor {

void RDJsonBase::addErrorWithCode(unsigned code, std::string description) {
  if (!errorTrace_) errorTrace_.emplace();
  platform::ErrorRef underlying = errorTrace_->empty() ? nullptr : errorTrace_->back();
  errorTrace_->push_back(platform::Error::make(std::string(kRDJsonErrorDomain), static_cast<long>(code),
                                               std::move(description), underlying));
}

bool RDJsonBase::enterNesting() {
  ++depth_;
  // For example, maxDepth 0 or 1000 gives 512 and maxDepth 3 gives 3; depth_ stays raised after a
  // refusal.
  const unsigned limit = (maxDepth_ == 0 || maxDepth_ > kRDJsonDepthCeiling) ? kRDJsonDepthCeiling : maxDepth_;
  if (depth_ > limit) {
    addErrorWithCode(RDJsonErrorNestedTooDeep, "Nested too deep");
    return false;
  }
  return true;
}

}  // namespace talvenor
