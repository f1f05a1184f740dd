/*
 * Builds the Tribu pages' HTML by plain concatenation. Only a form's action gets entity escaping,
 * so every other argument is inserted as given and must already be valid HTML.
 */
#include "peers/tribu_pages.h"

#include "platform/foundation/percent_escape.h"

namespace talvenor::peers {

std::string tribuLink(const std::string& id, const std::string& href, const std::string& text) {
  return "<p><a id=\"" + id + "\" href=\"" + href + "\">" + text + "</a></p>\n";
}

std::string tribuForm(const std::string& id, const std::string& action, const std::string& text) {
  std::string escapedAction;
  // Only '&' becomes '&amp;', so an action such as 'a?x=1&y=2' survives intact as an attribute
  // value.
  for (char c : action) escapedAction += c == '&' ? std::string("&amp;") : std::string(1, c);
  return "<form id=\"" + id + "\" action=\"" + escapedAction + "\"><button>" + text + "</button></form>\n";
}

std::string tribuPage(const std::string& title, const std::string& body) {
  return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>\n<h1>" + title +
         "</h1>\n" + body + "</body></html>\n";
}

// The characters &=+?#/: are escaped as well, so a value cannot split its query or fragment field.
std::string tribuEscaped(const std::string& value) { return platform::addingPercentEscapes(value, {}, "&=+?#/:"); }

}  // namespace talvenor::peers
