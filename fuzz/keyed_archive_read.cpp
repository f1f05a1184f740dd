// Feeds arbitrary bytes to the keyed-archive reader with one application
// class allowed: it must answer a value or an error, never crash, hang or
// read out of bounds.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/foundation/keyed_archive.h"

using namespace talvenor::platform;

namespace {

// A small archivable class, so the fuzzer also reaches the decoding of
// application objects and their fields.
class Note final : public Object, public Archivable {
 public:
  std::string className() const override { return "Note"; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeObject(text, "text");
    coder.encodeInteger(count, "count");
  }
  bool initWithCoder(KeyedUnarchiver& coder) override {
    text = coder.decodeObjectForKey("text");
    count = coder.decodeIntegerForKey("count");
    coder.decodeBoolForKey("flag");
    coder.decodeDoubleForKey("ratio");
    coder.decodeBytesForKey("bytes");
    return true;
  }
  Value text;
  long long count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t length) {
  static std::once_flag registered;
  std::call_once(registered, [] { ArchiveClassRegistry::shared().registerArchivable<Note>("Note"); });
  UnarchiveOptions options;
  options.allowedClasses = {"Note"};
  ErrorRef error;
  Value value = KeyedUnarchiver::unarchiveObjectWithData(Data(bytes, bytes + length), options, &error);
  if (!value.isAbsent()) KeyedArchiver::archivedDataWithRootObject(value);
  return 0;
}
