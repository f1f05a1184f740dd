/*
 * Scans markup with a small tokenizer that reports text runs and tags in order and hands the
 * content of script, style and title elements over whole. On top of it, parsePageFile takes the
 * title, the scripts and the body markup. pageText turns markup into tidy plain text. pageLinks
 * collects anchors and form submit controls with their text. decodeEntities turns named and
 * numeric character references into UTF-8, leaving anything it cannot read as it was.
 */
#include "platform/ui/page_markup.h"

#include <cctype>
#include <functional>
#include <optional>

#include "platform/foundation/utf8.h"

namespace talvenor::platform {

namespace {

// The cast to unsigned char keeps bytes above 127 away from std::tolower's undefined negative
// range.
char lower(char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = lower(ch);
  return out;
}

bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; }

// Finds `needle` (lower case) in `text` ignoring case, from `from`.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
  // Only `text` is folded, so `needle` must already be lower case; a `from` past the end returns
  // npos because the loop never runs.
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// One tag as the tokenizer reads it.
struct Tag {
  std::string name;  // lower case, without "/"
  bool closing = false;
  // A view into the caller's markup between the name and ">", so it lives only as long as that
  // markup.
  std::string_view attributes;
  std::size_t begin = 0;  // at "<"
  std::size_t end = 0;    // past ">"
};

// The tag starting at `at` ("<"), if one does: "<" then a letter, "/" and a
// letter, or "!"; it runs to the next ">". A lone "<" is text.
std::optional<Tag> readTag(std::string_view html, std::size_t at) {
  std::size_t i = at + 1;
  // A "<" as the last character cannot start a tag.
  if (i >= html.size()) return std::nullopt;
  Tag tag;
  tag.begin = at;
  if (html[i] == '!') {
    // Comments run to "-->"; doctypes and the like to ">".
    std::size_t close = html.substr(i, 3) == "!--" ? html.find("-->", i + 3) : html.find('>', i);
    if (close == std::string_view::npos) return std::nullopt;
    tag.name = "!";
    // Example: "<!-- x -->" at 0 finds "-->" at 7, where the character is "-", so end is 10;
    // "<!doctype html>" ends one past its ">".
    tag.end = close + (html[close] == '-' ? 3 : 1);
    return tag;
  }
  if (html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  // "</" followed by a non-letter, or "<" followed by a space or digit, is left as text.
  if (i >= html.size() || !std::isalpha(static_cast<unsigned char>(html[i]))) return std::nullopt;
  std::size_t nameEnd = i;
  while (nameEnd < html.size() && (std::isalnum(static_cast<unsigned char>(html[nameEnd])) || html[nameEnd] == '-')) {
    ++nameEnd;
  }
  // The tag ends at the first ">" outside a quoted attribute value.
  char quote = 0;
  std::size_t k = nameEnd;
  for (; k < html.size(); ++k) {
    char ch = html[k];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == '>') {
      break;
    }
  }
  // With no closing ">" the "<" counts as text and the walk resumes one character later.
  if (k >= html.size()) return std::nullopt;
  tag.name = lowered(html.substr(i, nameEnd - i));
  tag.attributes = html.substr(nameEnd, k - nameEnd);
  tag.end = k + 1;
  return tag;
}

bool isRawTextElement(const std::string& name) { return name == "script" || name == "style" || name == "title"; }

// Where a raw-text element's content ends: at its closing tag, or at the end.
std::size_t rawTextEnd(std::string_view html, const std::string& name, std::size_t from) {
  // Example: after "<script>", content runs to the first "</script" in any case; with no such tag
  // it runs to the end of the markup.
  std::size_t close = findNoCase(html, "</" + name, from);
  return close == std::string_view::npos ? html.size() : close;
}

// Walks markup: text runs and tags in order. A raw-text element (script,
// style, title) comes as its open tag followed by its whole content as text
// given to `raw`, then its closing tag.
void tokenize(std::string_view html, const std::function<void(std::string_view text)>& text,
              const std::function<void(const Tag& tag)>& tagSeen,
              const std::function<void(const Tag& open, std::string_view content)>& raw) {
  // `textStart` marks where the pending text run began, so text between tags is reported as one
  // run.
  std::size_t textStart = 0;
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      ++i;
      continue;
    }
    std::optional<Tag> tag = readTag(html, i);
    // A "<" that does not start a tag stays inside the current text run.
    if (!tag) {
      ++i;
      continue;
    }
    if (tag->begin > textStart) text(html.substr(textStart, tag->begin - textStart));
    tagSeen(*tag);
    i = tag->end;
    if (!tag->closing && isRawTextElement(tag->name)) {
      // The raw content is skipped, so the closing tag is read as an ordinary tag on the next
      // pass.
      std::size_t contentEnd = rawTextEnd(html, tag->name, i);
      raw(*tag, html.substr(i, contentEnd - i));
      i = contentEnd;
    }
    textStart = i;
  }
  if (textStart < html.size()) text(html.substr(textStart));
}

// The value of an attribute of a tag (entities decoded), if present.
std::optional<std::string> attribute(std::string_view attributes, std::string_view wanted) {
  // Scans name/value pairs left to right and returns the first whose lower-cased name equals
  // `wanted`, which must itself be lower case.
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (isSpace(attributes[i]) || attributes[i] == '/')) ++i;
    std::size_t nameStart = i;
    while (i < attributes.size() && !isSpace(attributes[i]) && attributes[i] != '=' && attributes[i] != '/') ++i;
    std::string name = lowered(attributes.substr(nameStart, i - nameStart));
    while (i < attributes.size() && isSpace(attributes[i])) ++i;
    std::string value;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && isSpace(attributes[i])) ++i;
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        char quote = attributes[i++];
        std::size_t close = attributes.find(quote, i);
        // An unclosed quote takes the rest of the attributes as the value; `i` then lands past the
        // end, which ends the loop.
        if (close == std::string_view::npos) close = attributes.size();
        value = attributes.substr(i, close - i);
        i = close + 1;
      } else {
        std::size_t valueStart = i;
        while (i < attributes.size() && !isSpace(attributes[i])) ++i;
        value = attributes.substr(valueStart, i - valueStart);
      }
    }
    if (name.empty()) {
      // A stray character such as a lone "=" gives an empty name; stepping one character
      // guarantees progress.
      ++i;
      continue;
    }
    // A name with no "=" yields an empty value rather than nullopt.
    if (name == wanted) return decodeEntities(value);
  }
  return std::nullopt;
}

bool breaksLine(const std::string& name) {
  static const char* const kBlocks[] = {"br", "p", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6",
                                        "ul", "ol", "table", "hr", "blockquote", "pre"};
  for (const char* block : kBlocks) {
    if (name == block) return true;
  }
  return false;
}

// Collapses spaces within lines and drops blank lines.
std::string tidyText(const std::string& text) {
  std::string out;
  std::string line;
  bool pendingSpace = false;
  auto endLine = [&] {
    if (!line.empty()) {
      if (!out.empty()) out += '\n';
      out += line;
    }
    line.clear();
    pendingSpace = false;
  };
  for (char ch : text) {
    if (ch == '\n') {
      endLine();
    } else if (isSpace(ch)) {
      // A space is remembered only once the line has text, so leading spaces vanish; trailing ones
      // are dropped because endLine ignores the pending flag.
      pendingSpace = !line.empty();
    } else {
      if (pendingSpace) line += ' ';
      pendingSpace = false;
      line += ch;
    }
  }
  endLine();
  return out;
}

// The text of markup before tidying: runs with whitespace turned to spaces,
// "\n" where lines break.
std::string rawPageText(std::string_view html) {
  // Raw element content (script, style, title text) is dropped. Example: "<p>a</p>b" gives
  // "\na\nb", since closing block tags break lines too.
  std::string out;
  tokenize(
      html,
      [&](std::string_view run) {
        std::string decoded = decodeEntities(run);
        for (char& ch : decoded) {
          if (isSpace(ch)) ch = ' ';
        }
        out += decoded;
      },
      [&](const Tag& tag) {
        if (breaksLine(tag.name)) out += '\n';
      },
      [](const Tag&, std::string_view) {});
  return out;
}

}  // namespace

std::string decodeEntities(std::string_view text) {
  static const std::pair<const char*, const char*> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
      {"copy", "\u00a9"}, {"reg", "\u00ae"}, {"times", "\u00d7"}, {"divide", "\u00f7"},
      {"middot", "\u00b7"}, {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"},
      {"ldquo", "\u201c"}, {"rdquo", "\u201d"}, {"lsquo", "\u2018"}, {"rsquo", "\u2019"}};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Only an "&" with a ";" at most ten characters later is a candidate. Example: "&amp;" has its
    // ";" 4 past the "&".
    std::size_t semicolon = text[i] == '&' ? text.find(';', i + 1) : std::string_view::npos;
    if (semicolon == std::string_view::npos || semicolon - i > 10) {
      out += text[i++];
      continue;
    }
    std::string_view name = text.substr(i + 1, semicolon - i - 1);
    bool decoded = false;
    if (name.size() > 1 && name[0] == '#') {
      // Numeric references take decimal digits, or hex after "x"/"X"; any other character leaves
      // the whole reference as text.
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string_view digits = name.substr(hex ? 2 : 1);
      unsigned long value = 0;
      bool ok = !digits.empty();
      for (char ch : digits) {
        int digit = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(ch)) ? std::tolower(ch) - 'a' + 10
                                                                            : -1;
        if (digit < 0) {
          ok = false;
          break;
        }
        // The ten-character limit caps the digits at eight, so `value` cannot overflow. Example:
        // "&#x41;" gives 0x41 = 65, appended as "A".
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      }
      // Zero, values beyond the Unicode range and surrogate halves are left as literal text.
      if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
        utf8::append(out, static_cast<char32_t>(value));
        decoded = true;
      }
    } else {
      for (const auto& [entity, replacement] : kNamed) {
        if (name == entity) {
          out += replacement;
          decoded = true;
          break;
        }
      }
    }
    if (decoded) {
      i = semicolon + 1;
    } else {
      // An unknown or bad reference copies only the "&" and resumes after it, so the rest is read
      // again as text.
      out += text[i++];
    }
  }
  return out;
}

PageFile parsePageFile(std::string_view html) {
  PageFile page;
  std::size_t bodyOpen = std::string_view::npos;  // past the body's open tag
  std::size_t bodyClose = std::string_view::npos;
  std::size_t headClose = std::string_view::npos;
  // The first pass records only positions and the raw contents; text runs are ignored.
  tokenize(
      html, [](std::string_view) {},
      [&](const Tag& tag) {
        if (tag.name == "body" && !tag.closing && bodyOpen == std::string_view::npos) bodyOpen = tag.end;
        if (tag.name == "body" && tag.closing && bodyClose == std::string_view::npos) bodyClose = tag.begin;
        if (tag.name == "head" && tag.closing && headClose == std::string_view::npos) headClose = tag.end;
      },
      [&](const Tag& open, std::string_view content) {
        if (open.name == "script") {
          // Inline scripts keep their content with an empty src; external ones keep their src,
          // decoded.
          page.scripts.push_back({std::string(content), attribute(open.attributes, "src").value_or("")});
        } else if (open.name == "title" && page.title.empty()) {
          // Only the first title counts.
          page.title = tidyText(rawPageText(decodeEntities(content)));
        }
      });

  // The body starts after its open tag, else after the head's closing tag, else at the start.
  std::size_t begin = bodyOpen != std::string_view::npos   ? bodyOpen
                      : headClose != std::string_view::npos ? headClose
                                                            : 0;
  // A closing body tag before `begin` is ignored, and the body runs to the end.
  std::size_t end = bodyClose != std::string_view::npos && bodyClose >= begin ? bodyClose : html.size();
  std::string_view body = html.substr(begin, end - begin);
  // The body's markup without its script, style and title elements, and
  // without the document's own structural tags.
  std::string out;
  // Text is copied undecoded and tags verbatim. Raw elements lose both their tags and their
  // content, because the raw callback discards the content and their open and closing tags are
  // skipped.
  tokenize(
      body, [&](std::string_view run) { out += run; },
      [&](const Tag& tag) {
        if (isRawTextElement(tag.name) || tag.name == "html" || tag.name == "head" || tag.name == "body" ||
            tag.name == "meta" || tag.name == "!") {
          return;
        }
        out += body.substr(tag.begin, tag.end - tag.begin);
      },
      [](const Tag&, std::string_view) {});
  page.bodyHTML = out;
  return page;
}

std::string pageText(std::string_view html) { return tidyText(rawPageText(html)); }

std::vector<PageLink> pageLinks(std::string_view html) {
  std::vector<PageLink> links;
  // `textStart` is where the open link's text began, just past its "<a ...>".
  std::optional<std::string> openHref;
  std::size_t textStart = 0;
  std::optional<std::string> formAction;  // of the form the walk is in
  std::optional<std::size_t> buttonStart;
  tokenize(
      html, [&](std::string_view) {},
      [&](const Tag& tag) {
        if (tag.name == "form") {
          // A form without an action attribute clears `formAction`, so its buttons and submit
          // inputs are not collected.
          formAction = tag.closing ? std::nullopt : attribute(tag.attributes, "action");
          return;
        }
        if (formAction && tag.name == "button") {
          if (!tag.closing) {
            buttonStart = tag.end;
          } else if (buttonStart) {
            // A form button's text is everything between its tags, made plain; the entry is marked
            // true in its third field.
            links.push_back({pageText(html.substr(*buttonStart, tag.begin - *buttonStart)), *formAction, true});
            buttonStart.reset();
          }
          return;
        }
        if (formAction && tag.name == "input" && !tag.closing &&
            attribute(tag.attributes, "type").value_or("") == "submit") {
          links.push_back({attribute(tag.attributes, "value").value_or(""), *formAction, true});
          return;
        }
        if (tag.name != "a") return;
        // An open link ends at its closing tag or at the next link.
        if (openHref) {
          // The text from the open tag to this tag becomes the link's text, whether this is a
          // closing "</a>" or a new "<a>".
          links.push_back({pageText(html.substr(textStart, tag.begin - textStart)), *openHref});
          openHref.reset();
        }
        if (!tag.closing) {
          // An anchor without href leaves `openHref` empty, so it is never recorded.
          openHref = attribute(tag.attributes, "href");
          textStart = tag.end;
        }
      },
      [](const Tag&, std::string_view) {});
  // A link still open at the end takes all the remaining markup as its text.
  if (openHref) links.push_back({pageText(html.substr(textStart)), *openHref});
  return links;
}

}  // namespace talvenor::platform
