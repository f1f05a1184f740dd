// Reading the HTML of web pages without a browser engine: a page file is
// split into its title, its own script elements and its body, and a body's
// markup is turned into the text a reader sees and the links one can tap.
// The reading is forgiving: unclosed tags, a missing body and stray "<"
// give the best reading of what is there, never a failure.
//
// Thread safety: free functions without shared state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvenor::platform {

// One script element of a page file: inline text or a source reference.
struct PageScript {
  std::string text;
  std::string source;  // the src attribute; empty for an inline script
};

struct PageFile {
  std::string title;
  std::vector<PageScript> scripts;  // in document order
  std::string bodyHTML;             // the body's markup without scripts
};

struct PageLink {
  std::string text;  // what the link shows
  std::string href;  // entities decoded
  // A form's submit control: a <button> or <input type="submit"> inside
  // <form action="...">, whose href is the form's action; tapping it
  // submits the form (the form-submitted navigation type).
  bool formSubmission = false;
};

// Splits a page file. Without a body element the body is what follows the
// head (or the whole text), without its script, style and title elements.
PageFile parsePageFile(std::string_view html);

// The text of markup as a reader sees it: tags dropped, common entities
// decoded, line breaks where block elements and <br> break lines, spaces
// collapsed, blank lines dropped. Script and style elements show nothing.
std::string pageText(std::string_view html);

// The links (a elements with an href) of markup, in document order.
std::vector<PageLink> pageLinks(std::string_view html);

// Decodes the common named entities and numeric character references;
// anything else is kept as written.
std::string decodeEntities(std::string_view text);

}  // namespace talvenor::platform
