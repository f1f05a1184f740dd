#include "platform/foundation/plist_guard.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string_view>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/plist_binary_trailer.h"

namespace talvenor::platform::plist_guard {
namespace {

using plist_binary::kHeaderLength;
using plist_binary::readBigEndian;

// The binary format's object table: where each object starts and which
// objects a container refers to.
class BinaryLayout {
 public:
  BinaryLayout(const std::uint8_t* bytes, std::size_t length) : bytes_(bytes), length_(length) {}

  bool readTrailer() {
    const std::optional<plist_binary::Trailer> trailer = plist_binary::readTrailer(bytes_, length_);
    if (!trailer || !plist_binary::offsetTableFits(*trailer, length_)) return false;
    trailer_ = *trailer;
    if (trailer_.refWidth < 1 || trailer_.refWidth > 8) return false;
    return trailer_.count != 0 && trailer_.top < trailer_.count;
  }

  std::uint64_t count() const { return trailer_.count; }
  std::uint64_t top() const { return trailer_.top; }

  // The objects that object `index` refers to, and the bytes of its own
  // text or data as stored (its decoded form is no more than half again as
  // large); false when it lies outside the bytes or is a string holding a
  // NUL character (libplist's string accessors assume C strings and abort
  // on one).
  bool read(std::uint64_t index, std::vector<std::uint64_t>* refs, std::uint64_t* ownBytes) const {
    refs->clear();
    *ownBytes = 0;
    std::uint64_t offset = plist_binary::objectOffset(bytes_, trailer_, index);
    std::uint64_t end = trailer_.tableOffset;
    if (offset < kHeaderLength || offset >= end) return false;
    std::uint8_t marker = bytes_[offset];
    std::uint8_t kind = marker >> 4;
    const bool container = kind == 0xA || kind == 0xC || kind == 0xD;
    const bool string = kind == 0x5 || kind == 0x6;
    const bool data = kind == 0x4;
    if (!container && !string && !data) return true;
    std::uint64_t position = offset + 1;
    std::uint64_t entries = marker & 0x0F;
    if (entries == 0x0F) {
      // The count follows as an integer object: 0x1n and 2^n bytes.
      if (position >= end || (bytes_[position] >> 4) != 0x1) return false;
      std::size_t width = std::size_t{1} << (bytes_[position] & 0x0F);
      if (width > 8 || position + 1 + width > end) return false;
      entries = readBigEndian(bytes_ + position + 1, width);
      position += 1 + width;
    }
    if (!container) {
      const std::size_t unit = kind == 0x6 ? 2 : 1;
      // What runs past the end is left for libplist to refuse; only what
      // lies within the bytes is counted.
      *ownBytes = entries > (end - position) / unit ? end - position : entries * unit;
      return data || stringHasNoNul(unit, position, entries, end);
    }
    std::uint64_t count = kind == 0xD ? entries * 2 : entries;
    if (entries > end || count > (end - position) / trailer_.refWidth) return false;
    refs->reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t ref = readBigEndian(bytes_ + position + i * trailer_.refWidth, trailer_.refWidth);
      if (ref >= trailer_.count) return false;
      refs->push_back(ref);
    }
    return true;
  }

 private:
  // An ASCII (unit 1) or UTF-16 (unit 2) string of `units` units at
  // `position`; a string running past the end is left for libplist to
  // refuse.
  bool stringHasNoNul(std::size_t unit, std::uint64_t position, std::uint64_t units, std::uint64_t end) const {
    if (units > (end - position) / unit) return true;
    for (std::uint64_t i = 0; i < units; ++i) {
      const std::uint8_t* at = bytes_ + position + i * unit;
      if (at[0] == 0 && (unit == 1 || at[1] == 0)) return false;
    }
    return true;
  }

  const std::uint8_t* bytes_;
  std::size_t length_;
  plist_binary::Trailer trailer_;
};

// The state of one streaming read of an XML property list: how deeply
// arrays and dictionaries are open, how many were opened and whether the
// read was refused.
struct XmlDepth {
  xmlParserCtxtPtr context = nullptr;
  std::size_t depth = 0;
  std::size_t containersOpened = 0;
  bool refused = false;

  void refuse() {
    refused = true;
    xmlStopParser(context);
  }
};

// libxml2 reports some failures (of encoding conversion) through its
// generic handler, which prints; the check prints nothing. The handler is
// the calling thread's, put back when the check ends.
class SilentGenericErrors final {
 public:
  SilentGenericErrors() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignore);
  }
  ~SilentGenericErrors() { xmlSetGenericErrorFunc(context_, handler_); }
  SilentGenericErrors(const SilentGenericErrors&) = delete;
  SilentGenericErrors& operator=(const SilentGenericErrors&) = delete;

 private:
  static void ignore(void*, const char*, ...) {}
  xmlGenericErrorFunc handler_;
  void* context_;
};

// Names are compared without regard to case, so that no spelling of a
// container name escapes the count whichever reader meets it.
bool isContainer(const xmlChar* name) {
  return xmlStrcasecmp(name, BAD_CAST "array") == 0 || xmlStrcasecmp(name, BAD_CAST "dict") == 0;
}

void onStartElement(void* state, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                    int, const xmlChar**) {
  auto& read = *static_cast<XmlDepth*>(state);
  if (!isContainer(localName)) return;
  ++read.containersOpened;
  if (++read.depth > kMaxDepth) read.refuse();
}

void onEndElement(void* state, const xmlChar* localName, const xmlChar*, const xmlChar*) {
  auto& read = *static_cast<XmlDepth*>(state);
  if (isContainer(localName) && read.depth > 0) --read.depth;
}

// A document type with an internal subset ("<!DOCTYPE plist [ ... ]>") is
// refused: libplist does not read the subset as libxml2 does, so markup
// that one reader takes for a declaration or a comment the other could
// take for nesting. libxml2 announces the document type before it reads
// the subset, which then starts at the next character that is not blank.
void onDocumentType(void* state, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto& read = *static_cast<XmlDepth*>(state);
  const xmlParserInputPtr input = read.context->input;
  if (!input || !input->cur) return;
  const xmlChar* at = input->cur;
  while (at < input->end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
  if (at < input->end && *at == '[') read.refuse();
}

// How many times "<array" or "<dict" appears in the bytes, in any case and
// wherever it stands: in elements, comments, CDATA sections, attribute
// values or a document type alike.
std::size_t containerTagsWritten(const std::uint8_t* bytes, std::size_t length) {
  auto startsWith = [&](std::size_t at, std::string_view word) {
    if (length - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (std::tolower(bytes[at + i]) != word[i]) return false;
    }
    return true;
  };
  std::size_t count = 0;
  for (const std::uint8_t* at = bytes; (at = static_cast<const std::uint8_t*>(
                                            std::memchr(at, '<', length - static_cast<std::size_t>(at - bytes))));
       ++at) {
    const auto offset = static_cast<std::size_t>(at - bytes) + 1;
    if (startsWith(offset, "array") || startsWith(offset, "dict")) ++count;
  }
  return count;
}

// Every error refuses: what libxml2 finds malformed (a NUL character or a
// reference to one included, an undeclared entity) is not handed to
// libplist. Warnings pass.
void onError(void* state, xmlErrorPtr error) {
  if (!error || error->level >= XML_ERR_ERROR) static_cast<XmlDepth*>(state)->refuse();
}

}  // namespace

bool binaryIsSafe(const std::uint8_t* bytes, std::size_t length, std::uint64_t maxDecodedBytes) {
  BinaryLayout layout(bytes, length);
  if (!layout.readTrailer()) return false;
  // A list that shares no container stands for no more nodes than it has
  // references, each at least a byte long, and one that shares no string
  // or data for no more bytes than it holds: those always pass.
  const std::uint64_t maxNodes = std::max<std::uint64_t>(kMaxExpandedObjects, length);
  const std::uint64_t maxBytes = std::max<std::uint64_t>(maxDecodedBytes, length);

  // Depth-first from the top object without recursion; each object is
  // read once and its depth (the longest chain of references below it),
  // the nodes it stands for and the bytes of text and data it stands for
  // (every reference counted) are remembered, so the walk is linear in
  // the objects and references however often they are shared.
  enum class State : std::uint8_t { New, Open, Done };
  const auto count = static_cast<std::size_t>(layout.count());
  std::vector<State> state(count, State::New);
  std::vector<std::uint32_t> depth(count, 0);
  std::vector<std::uint64_t> nodes(count, 0);
  std::vector<std::uint64_t> decodedBytes(count, 0);
  struct Frame {
    std::uint64_t index;
    std::vector<std::uint64_t> refs;
    std::uint64_t ownBytes = 0;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  auto enter = [&](std::uint64_t index) {
    Frame frame{index, {}, 0, 0};
    if (!layout.read(index, &frame.refs, &frame.ownBytes)) return false;
    state[index] = State::Open;
    stack.push_back(std::move(frame));
    return stack.size() <= kMaxDepth;
  };
  if (!enter(layout.top())) return false;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.refs.size()) {
      std::uint64_t child = frame.refs[frame.next++];
      if (state[child] == State::Open) return false;  // a cycle
      if (state[child] == State::New && !enter(child)) return false;
      continue;
    }
    std::uint32_t deepest = 0;
    std::uint64_t totalNodes = 1;
    std::uint64_t totalBytes = frame.ownBytes;
    for (std::uint64_t child : frame.refs) {
      deepest = std::max(deepest, depth[child]);
      totalNodes += nodes[child];
      totalBytes += decodedBytes[child];
      if (totalNodes > maxNodes || totalBytes > maxBytes) return false;
    }
    if (totalBytes > maxBytes) return false;
    // The depth below this object, however deep the path it was first
    // reached by: a shared subtree first met near the top may also hang
    // from the bottom of a long chain.
    if (deepest + 1 > kMaxDepth) return false;
    depth[frame.index] = deepest + 1;
    nodes[frame.index] = totalNodes;
    decodedBytes[frame.index] = totalBytes;
    state[frame.index] = State::Done;
    stack.pop_back();
  }
  return true;
}

bool xmlIsSafe(const std::uint8_t* bytes, std::size_t length) {
  // libxml2 reads the real structure, so markup inside comments, CDATA
  // sections or processing instructions counts for nothing. Its handler
  // takes only element starts and ends and the document type: no entity
  // is declared, expanded or loaded, and nothing is kept. XML_PARSE_HUGE
  // lifts libxml2's own depth limit (256), so the count here decides.
  if (length == 0 || length > static_cast<std::size_t>(INT_MAX)) return false;
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(reinterpret_cast<const char*>(bytes), static_cast<int>(length));
  if (!context) return false;
  xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = onStartElement;
  handler.endElementNs = onEndElement;
  handler.internalSubset = onDocumentType;
  handler.serror = onError;
  *context->sax = handler;
  SilentGenericErrors silent;
  XmlDepth read;
  read.context = context;
  context->userData = &read;
  xmlParseDocument(context);
  bool safe = context->wellFormed && !read.refused;
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  context->myDoc = nullptr;
  xmlFreeParserCtxt(context);
  // libplist finds its tags by its own reading. Every container tag
  // written anywhere must be one libxml2 read as an element, so that no
  // nesting libplist could meet went uncounted.
  return safe && containerTagsWritten(bytes, length) == read.containersOpened;
}

}  // namespace talvenor::platform::plist_guard
