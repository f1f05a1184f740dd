/*
 * Stores one API call's declared fields in declaration order and finds each one for the typed
 * setters and getters by a linear search on name and kind, throwing std::invalid_argument when
 * nothing matches. toDictionary walks the fields in the same order and turns each set field into a
 * text or byte request parameter.
 */
#include "sdk/social/TribParam.h"

#include <stdexcept>

namespace talvenor {

namespace {

// Integer and PagingInteger count as the same kind for lookup, so setInteger and integer serve
// both. The declared kind only changes how a value is stored and whether it is sent.
bool isIntegerKind(TribFieldKind kind) { return kind == TribFieldKind::PagingInteger || kind == TribFieldKind::Integer; }

}  // namespace

TribParam::TribParam(std::string type, std::string path, std::string method, std::vector<TribFieldSpec> fields)
    : type_(std::move(type)), path_(std::move(path)), method_(std::move(method)) {
  for (const auto& spec : fields) {
    Field field;
    field.spec = spec;
    // -1 marks a paging field as unset, so toDictionary leaves it out. A plain Integer field
    // starts at 0 instead.
    if (spec.kind == TribFieldKind::PagingInteger) field.integer = -1;
    fields_.push_back(std::move(field));
  }
}

std::vector<TribFieldSpec> TribParam::fieldSpecs() const {
  std::vector<TribFieldSpec> specs;
  for (const auto& field : fields_) specs.push_back(field.spec);
  return specs;
}

// Hands the work to the const lookup and casts the result back, since the object is not const in
// this overload.
TribParam::Field& TribParam::field(std::string_view name, TribFieldKind kind) {
  return const_cast<Field&>(static_cast<const TribParam&>(*this).field(name, kind));
}

const TribParam::Field& TribParam::field(std::string_view name, TribFieldKind kind) const {
  for (const auto& field : fields_) {
    if (field.spec.name != name) continue;
    // Only the first field with this name is checked. If its kind does not match, the search stops
    // and throws, even if a later field had the same name and a matching kind.
    const bool kindMatches = isIntegerKind(kind) ? isIntegerKind(field.spec.kind) : field.spec.kind == kind;
    if (!kindMatches) break;
    return field;
  }
  throw std::invalid_argument(type_ + " declares no field " + std::string(name) + " of that kind");
}

void TribParam::setString(std::string_view name, std::optional<std::string> value) {
  field(name, TribFieldKind::String).text = std::move(value);
}

std::optional<std::string> TribParam::string(std::string_view name) const {
  return field(name, TribFieldKind::String).text;
}

void TribParam::setStrings(std::string_view name, std::optional<std::vector<std::string>> values) {
  field(name, TribFieldKind::StringArray).list = std::move(values);
}

const std::optional<std::vector<std::string>>& TribParam::strings(std::string_view name) const {
  return field(name, TribFieldKind::StringArray).list;
}

void TribParam::setData(std::string_view name, std::optional<platform::Data> value) {
  field(name, TribFieldKind::Data).bytes = std::move(value);
}

const std::optional<platform::Data>& TribParam::data(std::string_view name) const {
  return field(name, TribFieldKind::Data).bytes;
}

void TribParam::setInteger(std::string_view name, int value) {
  Field& target = field(name, TribFieldKind::Integer);
  target.integer = target.spec.kind == TribFieldKind::PagingInteger && value < 0 ? 0 : value;
}

int TribParam::integer(std::string_view name) const { return field(name, TribFieldKind::Integer).integer; }

TribParamValues TribParam::toDictionary() const {
  TribParamValues values;
  for (const auto& field : fields_) {
    switch (field.spec.kind) {
      case TribFieldKind::String:
        if (field.text) values.emplace_back(field.spec.name, *field.text);
        break;
      case TribFieldKind::StringArray: {
        if (!field.list) break;
        std::string joined;
        // {"1","2"} gives "1,2". {""} gives "" and is not sent. {"", "a"} gives ",a" and is sent.
        for (size_t i = 0; i < field.list->size(); ++i) joined += (i ? "," : "") + (*field.list)[i];
        if (!joined.empty()) values.emplace_back(field.spec.name, joined);
        break;
      }
      case TribFieldKind::Data:
        if (field.bytes) values.emplace_back(field.spec.name, *field.bytes);
        break;
      case TribFieldKind::PagingInteger:
      case TribFieldKind::Integer:
        // -1 means unset, so a plain Integer field set to -1 is left out, while 0 is sent as "0".
        if (field.integer != -1) values.emplace_back(field.spec.name, std::to_string(field.integer));
        break;
    }
  }
  return values;
}

}  // namespace talvenor
