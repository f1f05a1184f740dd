// A property-list tree that owns its values, and its writer in the binary
// format ("bplist00"), for the keyed archiver of this folder. The archiver
// builds its object table here rather than in libplist nodes so that a
// large block of bytes is moved into the tree instead of copied, and is
// copied exactly once more, into the archive's bytes, which are sized
// before writing. Not for use outside platform/foundation.
//
// The writer stores each distinct string once; integers take the smallest
// width that holds them (unsigned values past the signed 64-bit range the
// 16-byte form), strings with characters outside ASCII are written as
// UTF-16 (invalid UTF-8 sequences as U+FFFD).
//
// Thread safety: a tree belongs to one thread at a time; write() is a pure
// function of its tree.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/number.h"
#include "platform/foundation/value.h"

namespace talvenor::platform::binary_plist {

// A reference to an entry of a keyed archive's object table.
struct Uid {
  std::uint64_t index = 0;
};

struct Node;
using NodeArray = std::vector<Node>;
// Keys in the order they were first set.
using NodeDictionary = std::vector<std::pair<std::string, Node>>;

struct Node {
  Node() = default;  // false
  Node(bool flag) : value(flag) {}
  Node(Number number) : value(number) {}
  Node(std::string text) : value(std::move(text)) {}
  Node(const char* text) : value(std::string(text)) {}
  Node(Data bytes) : value(std::move(bytes)) {}
  Node(Uid uid) : value(uid) {}
  Node(NodeArray items) : value(std::move(items)) {}
  Node(NodeDictionary entries) : value(std::move(entries)) {}

  std::variant<bool, Number, std::string, Data, Uid, NodeArray, NodeDictionary> value;
};

// Sets `key` in `dictionary`, replacing the value already there.
void set(NodeDictionary& dictionary, std::string key, Node value);

// The binary property list whose top object is `root`.
Data write(const Node& root);

}  // namespace talvenor::platform::binary_plist
