// TribParam: one Tribu API call described as data: its type (the call's
// name), the path on the API host, the HTTP method, and its arguments.
// Each argument is a field of the call's own table (name and kind); the
// name is the request key. toDictionary gives the request parameters:
// strings and bytes when set, string lists joined with "," when the
// joined text is not empty, integers as decimal text unless they are -1.
//
// Setting or reading a field the call does not declare, or with another
// kind, is a programming error (std::invalid_argument).
//
// Thread safety: a plain object; one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/value.h"

namespace talvenor {

enum class TribFieldKind {
  String,         // nil: not sent; the empty text is sent
  StringArray,    // joined with ","
  Data,           // raw bytes
  PagingInteger,  // starts at -1 (not sent); a negative value is stored as 0
  Integer,        // starts at 0; stored as given
};

struct TribFieldSpec {
  const char* name;
  TribFieldKind kind;
};

// A request parameter's value: text or raw bytes.
using TribParamValue = std::variant<std::string, platform::Data>;
using TribParamValues = std::vector<std::pair<std::string, TribParamValue>>;

class TribParam {
 public:
  TribParam(std::string type, std::string path, std::string method, std::vector<TribFieldSpec> fields);
  virtual ~TribParam() = default;

  const std::string& type() const { return type_; }
  const std::string& path() const { return path_; }
  const std::string& method() const { return method_; }
  // The call's declared fields, in declaration order.
  std::vector<TribFieldSpec> fieldSpecs() const;

  void setString(std::string_view name, std::optional<std::string> value);
  std::optional<std::string> string(std::string_view name) const;
  void setStrings(std::string_view name, std::optional<std::vector<std::string>> values);
  const std::optional<std::vector<std::string>>& strings(std::string_view name) const;
  void setData(std::string_view name, std::optional<platform::Data> value);
  const std::optional<platform::Data>& data(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int integer(std::string_view name) const;

  // The request parameters, in declaration order.
  TribParamValues toDictionary() const;

 private:
  struct Field {
    TribFieldSpec spec{"", TribFieldKind::String};
    std::optional<std::string> text;
    std::optional<std::vector<std::string>> list;
    std::optional<platform::Data> bytes;
    int integer = 0;
  };
  Field& field(std::string_view name, TribFieldKind kind);
  const Field& field(std::string_view name, TribFieldKind kind) const;

  std::string type_;
  std::string path_;
  std::string method_;
  std::vector<Field> fields_;
};

}  // namespace talvenor
