/*
 * Forwards each call of the RDJSON and TribJson facades to the parser or writer they own, and
 * reports the worker's failure back through the facade. The parser signals failure with an absent
 * Value and the writer with an empty optional. On either, the facade copies the worker's whole
 * trace and passes its last record out. The overloads taking allowScalar only choose between the
 * fragment and object forms.
 */
#include "codec/json/rd_json.h"

namespace talvenor {

using platform::ErrorRef;
using platform::Value;

namespace {

// Hands the trace's last record to the out-parameter.
void reportFailure(const RDJsonBase& worker, ErrorRef* error) {
  // Nothing is written when error is null or the worker holds no record. The last record is the
  // outermost one and reaches the earlier ones through its underlying error.
  if (error && worker.errorTrace() && !worker.errorTrace()->empty()) *error = worker.errorTrace()->back();
}

}  // namespace

void RDJSON::failedWith(const RDJsonBase& worker, ErrorRef* error) {
  // The trace is copied, so the facade's trace outlives the worker clearing its own at its next
  // call.
  setErrorTrace(worker.errorTrace());
  reportFailure(worker, error);
}

Value RDJSON::objectWithString(std::optional<std::string_view> text, ErrorRef* error) {
  Value value = parser_.objectWithString(text);
  // Every failing path of the parser returns Value(), so absence alone marks the failure.
  if (value.isAbsent()) failedWith(parser_, error);
  return value;
}

Value RDJSON::fragmentWithString(std::optional<std::string_view> text, ErrorRef* error) {
  Value value = parser_.fragmentWithString(text);
  if (value.isAbsent()) failedWith(parser_, error);
  return value;
}

Value RDJSON::objectWithString(std::optional<std::string_view> text, bool allowScalar, ErrorRef* error) {
  return allowScalar ? fragmentWithString(text, error) : objectWithString(text, error);
}

std::optional<std::string> RDJSON::stringWithObject(const Value& value, ErrorRef* error) {
  auto text = writer_.stringWithObject(value);
  if (!text) failedWith(writer_, error);
  return text;
}

std::optional<std::string> RDJSON::stringWithFragment(const Value& value, ErrorRef* error) {
  auto text = writer_.stringWithFragment(value);
  if (!text) failedWith(writer_, error);
  return text;
}

std::optional<std::string> RDJSON::stringWithObject(const Value& value, bool allowScalar, ErrorRef* error) {
  return allowScalar ? stringWithFragment(value, error) : stringWithObject(value, error);
}

void RDJSON::setMaxDepth(unsigned maxDepth) {
  parser_.setMaxDepth(maxDepth);
  writer_.setMaxDepth(maxDepth);
}

Value TribJson::objectWithString(std::optional<std::string_view> text, ErrorRef* error) {
  Value value = parser_.objectWithString(text);
  if (value.isAbsent()) {
    // The same two steps as RDJSON::failedWith, which TribJson does not have.
    setErrorTrace(parser_.errorTrace());
    reportFailure(parser_, error);
  }
  return value;
}

Value TribJson::fragmentWithString(std::optional<std::string_view> text, ErrorRef* error) {
  Value value = parser_.fragmentWithString(text);
  if (value.isAbsent()) {
    setErrorTrace(parser_.errorTrace());
    reportFailure(parser_, error);
  }
  return value;
}

Value TribJson::objectWithString(std::optional<std::string_view> text, bool allowScalar, ErrorRef* error) {
  return allowScalar ? fragmentWithString(text, error) : objectWithString(text, error);
}

}  // namespace talvenor
