// XMLEventParser: an event parser made over a block of XML bytes and
// started later. parse() reads the document once through the shared
// libxml2 run (no entity expansion, no network, no DTD) and sends its
// events to the delegate, which the parser does not own.
//
// Thread safety: none; make, configure and run a parser on one thread.
#pragma once

#include <memory>
#include <string>

#include "codec/xml/xml_event_run.h"
#include "platform/foundation/value.h"

namespace talvenor {

class XMLEventParser final : public platform::Object {
 public:
  static std::shared_ptr<XMLEventParser> parserWithData(platform::Data data);

  const platform::Data& data() const { return data_; }
  // Not owned; must outlive parse(). None: the events are dropped.
  XMLEventDelegate* delegate() const { return delegate_; }
  void setDelegate(XMLEventDelegate* delegate) { delegate_ = delegate; }

  // Reads the document; false when an error ended it or there are no
  // bytes (see parserError).
  bool parse();
  // The error of the last parse, or nullptr.
  const platform::ErrorRef& parserError() const { return parserError_; }

  std::string className() const override { return "XMLEventParser"; }

 private:
  explicit XMLEventParser(platform::Data data) : data_(std::move(data)) {}

  platform::Data data_;
  XMLEventDelegate* delegate_ = nullptr;
  platform::ErrorRef parserError_;
};

}  // namespace talvenor
