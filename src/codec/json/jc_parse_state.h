// The strict decoder's parse state: the scan position with line counting,
// the current token, the object stack that collects an array's members
// before the array is made, the expected sizes of objects, the key cache
// and the first error of the parse. Private to the decoder.
//
// Thread safety: none; one parse at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/json/jc_dictionary.h"
#include "codec/json/jc_instance.h"
#include "codec/json/jc_value_cache.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace talvenor {

enum class JCTokenType : std::uint8_t {
  None = 0,
  Number = 1,
  String = 2,
  ObjectBegin = 3,
  ObjectEnd = 4,
  ArrayBegin = 5,
  ArrayEnd = 6,
  Separator = 7,
  Comma = 8,
  True = 9,
  False = 10,
  Null = 11,
};

// The token type of each byte that is a token by itself.
inline constexpr auto kStructuralTokens = [] {
  std::array<JCTokenType, 256> table{};
  table['{'] = JCTokenType::ObjectBegin;
  table['}'] = JCTokenType::ObjectEnd;
  table['['] = JCTokenType::ArrayBegin;
  table[']'] = JCTokenType::ArrayEnd;
  table[':'] = JCTokenType::Separator;
  table[','] = JCTokenType::Comma;
  return table;
}();

class JCParseState final {
 public:
  JCParseState(unsigned options, const JCInstance& instance) : options_(options), instance_(instance) {}
  JCParseState(const JCParseState&) = delete;
  JCParseState& operator=(const JCParseState&) = delete;

  // Parses one document; absent on failure, with *error set when given.
  platform::Value parse(const std::uint8_t* bytes, std::size_t length, bool mutableCollections,
                        platform::ErrorRef* error);

  JCValueCache& cache() { return cache_; }

 private:
  struct Position {
    std::size_t atIndex = 0;
    std::size_t lineNumber = 1;
    std::size_t lineStart = 0;
  };
  struct Token {
    std::size_t start = 0;   // offset of the token's first byte
    std::size_t length = 0;  // bytes of the token, quotes included
    JCTokenType type = JCTokenType::None;
    JCTokenValue value;
  };
  // Expectation sets of the container parsers.
  enum Expect : unsigned { kExpectValue = 1, kExpectComma = 2, kExpectClose = 4 };

  bool option(unsigned flag) const { return (options_ & flag) != 0; }
  void recordError(const std::string& message);
  void recordInternalError(const char* message, int line);

  std::size_t newlineLength(std::size_t at) const;
  void skipWhitespace();
  // Reads the next token. The single-byte tokens that stand right at the
  // scan position (most of the brackets, colons and commas of a reply)
  // are read here; anything else by scanToken.
  bool nextToken() {
    if (position_.atIndex < length_) {
      const JCTokenType type = kStructuralTokens[input_[position_.atIndex]];
      if (type != JCTokenType::None) {
        token_.start = position_.atIndex++;
        token_.length = 1;
        token_.type = type;
        return true;
      }
    }
    return scanToken();
  }
  bool scanToken();
  bool scanString();
  bool scanStringSlow(const std::uint8_t* stop);
  bool appendEscape(const std::uint8_t*& p);
  bool scanNumber();
  bool scanLiteral(const char* text, std::size_t length, JCTokenType type);

  // A key in the document's pool with its dictionary hash.
  struct PooledKey {
    const std::string* text;
    std::string_view view;  // of *text, kept beside it for the compare
    std::uint32_t hash;
    // No byte of the key is written escaped in JSON, so the input spells
    // it as it stands.
    bool plain;
  };
  // When the input holds, right at the scan position, the key the last
  // object at depth had as its index-th, reads it as the current token
  // without a scan and answers that key; null otherwise. Read for nearly
  // every key of a reply, so kept where it inlines.
  const PooledKey* readPredictedKey(std::size_t depth, std::size_t index) {
    const std::vector<PooledKey>& shape = keyShapes_[depth];
    if (index >= shape.size()) return nullptr;
    const PooledKey& key = shape[index];
    const std::size_t size = key.view.size();
    const std::size_t at = position_.atIndex;
    // The key's bytes as they stand, between quotation marks.
    if (!key.plain || length_ - at < size + 2) return nullptr;
    const std::uint8_t* const quote = input_ + at;
    if (quote[0] != '"' || quote[size + 1] != '"' ||
        !jcEqualText(key.view, {reinterpret_cast<const char*>(quote + 1), size}))
      return nullptr;
    token_.start = at;
    token_.length = size + 2;
    token_.type = JCTokenType::String;
    position_.atIndex = at + size + 2;
    return &key;
  }
  // The pooled copy of the string token read as the index-th key of an
  // object at depth.
  PooledKey pooledKey(std::size_t depth, std::size_t index);
  // Gives a string token the value hash the cache files it under.
  void hashStringToken();

  platform::Value buildValue(std::size_t depth);
  // A string value too long for a string's small buffer, kept in the
  // document's text store.
  platform::Value storedString();
  platform::Value parseArray(std::size_t depth);
  platform::Value parseDictionary(std::size_t depth);
  void recordExpectation(unsigned expect, const char* valueWord, const char* closeWord);

  const unsigned options_;
  const JCInstance& instance_;

  const std::uint8_t* input_ = nullptr;
  std::size_t length_ = 0;
  Position position_;
  Token token_;
  std::string tokenBuffer_;  // unescaped string bytes
  std::vector<platform::Value> arrayStack_;
  // Entry count of the last object closed at each nesting depth: the
  // room the next object at that depth reserves, as the records of a
  // reply tend to share one shape.
  std::vector<std::uint32_t> entryCountHints_;
  // The keys of the last object read at each depth, in order, for the
  // same reason.
  std::vector<std::vector<PooledKey>> keyShapes_;
  JCValueCache cache_;
  // The keys of the document being decoded, shared by its dictionaries;
  // made at its first dictionary. Documents are numbered so that the
  // cache can tell whose pool a key copy it remembers is in.
  std::shared_ptr<JCKeyPool> keys_;
  // The bytes of the document's long strings, shared by their values;
  // made at its first long string.
  std::shared_ptr<platform::SharedTextStore> texts_;
  std::uint64_t document_ = 0;
  platform::ErrorRef error_;
  bool mutableCollections_ = false;
};

}  // namespace talvenor
