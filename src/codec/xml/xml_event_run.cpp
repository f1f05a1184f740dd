#include "codec/xml/xml_event_run.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>

#include "codec/xml/xml_tree_keeper.h"

namespace talvenor {

namespace {

// One run: the delegate that gets the events, the context (so an error can
// stop the run) and the error that did.
struct SaxRun {
  XMLEventDelegate* delegate;
  xmlParserCtxtPtr context;
  platform::ErrorRef error;
};

SaxRun& runOf(void* userData) {
  return *static_cast<SaxRun*>(userData);
}

std::string text(const xmlChar* bytes) {
  return bytes ? reinterpret_cast<const char*>(bytes) : "";
}

void onStartElement(void* userData, const xmlChar* name, const xmlChar** attributes) {
  platform::DictionaryRef dictionary = platform::Dictionary::make();
  for (const xmlChar** pair = attributes; pair && pair[0]; pair += 2) {
    dictionary->setObject(text(pair[1]), text(pair[0]));
  }
  runOf(userData).delegate->parserDidStartElement(text(name), std::nullopt, std::nullopt, dictionary);
}

void onEndElement(void* userData, const xmlChar* name) {
  runOf(userData).delegate->parserDidEndElement(text(name), std::nullopt, std::nullopt);
}

void onCharacters(void* userData, const xmlChar* bytes, int length) {
  runOf(userData).delegate->parserFoundCharacters(
      std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
}

// CDATA sections have an event of their own, which these readers do not
// take: their text is not part of any value.
void onCDataBlock(void*, const xmlChar*, int) {}

void onError(void* userData, const char*, ...) {
  SaxRun& run = runOf(userData);
  if (run.error) return;
  const long code = run.context->errNo != 0 ? run.context->errNo : 1;
  run.error = platform::Error::make(
      std::string(XMLParserErrorDomain), code,
      "The XML document could not be read (line " + std::to_string(xmlSAX2GetLineNumber(run.context)) + ").");
  run.delegate->parserParseErrorOccurred(run.error);
  xmlStopParser(run.context);
}

void onWarning(void*, const char*, ...) {}

}  // namespace

platform::ErrorRef runXmlEvents(const platform::Data& data, XMLEventDelegate& delegate) {
  if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  ensureXmlParserInitialised();
  xmlParserCtxtPtr context =
      xmlCreateMemoryParserCtxt(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
  if (!context) return nullptr;
  xmlCtxtUseOptions(context, XML_PARSE_NONET);

  // A first-generation handler: libxml2 then reports qualified names and
  // every attribute as written, without namespace processing. With no
  // entity lookup, no entity other than the predefined ones is expanded.
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = 1;
  handler.startElement = onStartElement;
  handler.endElement = onEndElement;
  handler.characters = onCharacters;
  handler.ignorableWhitespace = onCharacters;
  handler.cdataBlock = onCDataBlock;
  handler.error = onError;
  handler.fatalError = onError;
  handler.warning = onWarning;
  *context->sax = handler;

  SaxRun saxRun{&delegate, context, nullptr};
  context->userData = &saxRun;
  xmlParseDocument(context);
  if (context->myDoc) xmlFreeDoc(context->myDoc);
  context->myDoc = nullptr;
  xmlFreeParserCtxt(context);
  return saxRun.error;
}

}  // namespace talvenor
