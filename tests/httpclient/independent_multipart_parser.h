// A multipart/form-data reader written for the tests, sharing nothing with
// the code that builds bodies, so that a body is checked as a receiving
// server would read it. The parameters of a part's Content-Disposition can
// be read the two ways servers do: quoted text that ends at the next quote
// (as browsers write it), or quoted text in which a backslash makes the
// next character literal (the quoted-string of the HTTP grammar). A body
// that every server reads alike gives the same parts both ways.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvenor::testing {

enum class QuotedText { EndsAtNextQuote, BackslashEscapes };

struct ReceivedPart {
  std::map<std::string, std::string> headers;     // names in lower case
  std::map<std::string, std::string> parameters;  // of Content-Disposition
  std::string body;
};

namespace multipart_detail {

inline std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

inline void skipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
}

// "form-data" followed by "; name=value" pairs, each value a token or a
// quoted text read as `quoting` says; nullopt when anything else is there,
// or a parameter comes twice.
inline std::optional<std::map<std::string, std::string>> dispositionParameters(std::string_view value,
                                                                               QuotedText quoting) {
  std::size_t at = 0;
  skipBlanks(value, at);
  if (lowered(value.substr(at, 9)) != "form-data") return std::nullopt;
  at += 9;
  std::map<std::string, std::string> parameters;
  for (;;) {
    skipBlanks(value, at);
    if (at == value.size()) return parameters;
    if (value[at] != ';') return std::nullopt;
    ++at;
    skipBlanks(value, at);
    const std::size_t equals = value.find('=', at);
    if (equals == std::string_view::npos) return std::nullopt;
    std::string name = lowered(value.substr(at, equals - at));
    if (name.empty() || name.find_first_of(" \t\";") != std::string::npos) return std::nullopt;
    at = equals + 1;
    std::string text;
    if (at < value.size() && value[at] == '"') {
      ++at;
      bool closed = false;
      while (at < value.size()) {
        const char c = value[at++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && quoting == QuotedText::BackslashEscapes) {
          if (at == value.size()) return std::nullopt;
          text += value[at++];
        } else {
          text += c;
        }
      }
      if (!closed) return std::nullopt;
    } else {
      const std::size_t end = std::min(value.find(';', at), value.size());
      text = std::string(value.substr(at, end - at));
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
      if (text.empty() || text.find('"') != std::string::npos) return std::nullopt;
      at = end;
    }
    if (!parameters.emplace(std::move(name), std::move(text)).second) return std::nullopt;
  }
}

}  // namespace multipart_detail

// The parts of `body` delimited by `boundary`; nullopt when the body is not
// one well-formed multipart body (a part without its blank line, a header
// line without a colon, a Content-Disposition that does not read, or no
// closing delimiter).
inline std::optional<std::vector<ReceivedPart>> readMultipart(std::string_view body, const std::string& boundary,
                                                              QuotedText quoting) {
  const std::string first = "--" + boundary + "\r\n";
  const std::string delimiter = "\r\n--" + boundary;
  if (body.substr(0, first.size()) != first) return std::nullopt;
  std::size_t at = first.size();
  std::vector<ReceivedPart> parts;
  for (;;) {
    const std::size_t end = body.find(delimiter, at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view part = body.substr(at, end - at);
    const std::size_t blank = part.find("\r\n\r\n");
    if (blank == std::string_view::npos) return std::nullopt;
    ReceivedPart received;
    std::size_t line = 0;
    while (line < blank + 2) {
      const std::size_t lineEnd = part.find("\r\n", line);
      const std::string_view header = part.substr(line, lineEnd - line);
      const std::size_t colon = header.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      std::string value(header.substr(colon + 1));
      value.erase(0, value.find_first_not_of(" \t"));
      received.headers[multipart_detail::lowered(header.substr(0, colon))] = value;
      line = lineEnd + 2;
    }
    const auto disposition = received.headers.find("content-disposition");
    if (disposition == received.headers.end()) return std::nullopt;
    auto parameters = multipart_detail::dispositionParameters(disposition->second, quoting);
    if (!parameters) return std::nullopt;
    received.parameters = std::move(*parameters);
    received.body = std::string(part.substr(blank + 4));
    parts.push_back(std::move(received));
    at = end + delimiter.size();
    if (body.substr(at) == "--\r\n") return parts;
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
  }
}

// A name as a server that follows the browsers' form encoding reads it
// back: the percent escapes of quote, backslash, CR and LF undone.
inline std::string unescapedPartName(std::string name) {
  const std::pair<const char*, char> escapes[] = {{"%22", '"'}, {"%5C", '\\'}, {"%0D", '\r'}, {"%0A", '\n'}};
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    bool replaced = false;
    for (const auto& [escape, character] : escapes) {
      if (name.compare(i, 3, escape) == 0) {
        out += character;
        i += 3;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += name[i++];
  }
  return out;
}

}  // namespace talvenor::testing
