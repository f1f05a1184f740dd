// The texts the question screen hands to its pages: lettered options, the
// analysis without its leading break, the judge-and-correct answer, and the
// picture and audio markup of downloaded banks pointed at the bank's files.
#include "platform/foundation/string_path.h"
#include "platform/foundation/text.h"
#include "practice/VC_Question.h"
#include "store/TalvenorClient.h"

namespace talvenor {

namespace {

// An audio address is looked for only when an "<object" opening appears and an "object>" closing
// follows somewhere after it.
constexpr std::string_view kObjectOpen = "<object";
constexpr std::string_view kObjectClose = "object>";
// The address is the text between the first "mp3=" and the next ".mp3", without either marker; for
// example "mp3=files/a1.mp3" gives "files/a1".
constexpr std::string_view kAddressStart = "mp3=";
constexpr std::string_view kAddressEnd = ".mp3";
constexpr std::string_view kParamOpen = "<param ";

// The text between the first `start` and the next `end` after it.
std::optional<std::string> between(std::string_view text, std::string_view start, std::string_view end) {
  const std::size_t from = text.find(start);
  if (from == std::string_view::npos) return std::nullopt;
  // The search for `end` starts after the whole `start` marker, so the two markers cannot overlap;
  // for example "ab" in "xaby" with start "a" and end "b" gives an empty string.
  const std::size_t to = text.find(end, from + start.size());
  if (to == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(from + start.size(), to - from - start.size()));
}

// Drops every "<param ...>" element (at least one character before its ">").
std::string withoutParams(std::string_view html) {
  std::string text(html);
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(kParamOpen, from);
    if (at == std::string::npos) break;
    const std::size_t bodyStart = at + kParamOpen.size();
    const std::size_t close = text.find('>', bodyStart);
    if (close == std::string::npos) break;
    // A match with ">" right after "<param " is not removed, and the search resumes one character
    // later so the loop still moves forward.
    if (close == bodyStart) {
      from = at + 1;  // "<param >" is no element of this kind
      continue;
    }
    text.erase(at, close + 1 - at);
    // After an erase the search restarts at the same index, because the text that followed the
    // removed element now begins there; this way adjacent params are also dropped.
    from = at;
  }
  return text;
}

}  // namespace

std::string VC_Question::getChooseAnswers(std::string_view options) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::vector<std::string> pieces = platform::componentsSeparatedByString(options, "|");
  std::string lettered;
  // Options are joined back with "|" and lettered in order; for example "x|y" gives "A.x|B.y".
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) lettered += "|";
    // Past the 26th option there is no letter left to give.
    if (i < kLetters.size()) {
      lettered += kLetters[i];
      lettered += ".";
    }
    lettered += pieces[i];
  }
  return lettered;
}

std::string VC_Question::TheStringEscept(std::string_view text) {
  // At most one leading break is removed, and "<br />" is checked first; for example "<br
  // /><br/>a" gives "<br/>a".
  for (std::string_view lineBreak : {std::string_view("<br />"), std::string_view("<br/>")}) {
    if (text.substr(0, lineBreak.size()) == lineBreak) return std::string(text.substr(lineBreak.size()));
  }
  return std::string(text);
}

std::string VC_Question::judgeCorrectAnswerText(std::string_view answer) {
  std::string letter(answer);
  // "Y" is read as "A" and "N" as "B", and only "A" counts as correct; for example "N" gives
  // "错误。更改:B".
  if (letter == "N") letter = "B";
  if (letter == "Y") letter = "A";
  return letter == "A" ? "正确。答案:" + letter : "错误。更改:" + letter;
}

std::optional<std::string> VC_Question::audioAddressIn(std::string_view html) {
  const std::size_t open = html.find(kObjectOpen);
  if (open == std::string_view::npos || html.find(kObjectClose, open + kObjectOpen.size()) == std::string_view::npos) {
    return std::nullopt;
  }
  return between(html, kAddressStart, kAddressEnd);
}

std::string VC_Question::rewriteAudio(std::string_view html, std::string_view path) {
  // Markup with no audio address is returned unchanged; otherwise the param elements are dropped
  // before the bank's replacement runs.
  if (!audioAddressIn(html)) return std::string(html);
  return TalvenorClient::replaceRedioMarkIn(withoutParams(html), path);
}

std::string VC_Question::rewriteAudioOffline(std::string_view html) {
  const std::optional<std::string> address = audioAddressIn(html);
  if (!address) return std::string(html);
  const std::string name = platform::lastPathComponent(*address) + ".mp3";
  const std::optional<std::string> local = TalvenorClient::GetTheSaveDataFilePathWithName(name);
  return rewriteAudio(html, local ? *local : *address + ".mp3");
}

std::optional<std::string> VC_Question::firstPictureName(std::string_view html) {
  // A lowercase "<img" is searched for first; an uppercase one counts only when there is no
  // lowercase one. The 4 skips the marker.
  std::size_t marker = html.find("<img");
  if (marker == std::string_view::npos) marker = html.find("<IMG");
  if (marker == std::string_view::npos) return std::nullopt;
  const std::string_view afterMarker = html.substr(marker + 4);
  const std::size_t source = afterMarker.find("src=");
  if (source == std::string_view::npos) return std::nullopt;
  std::string_view address = afterMarker.substr(source + 4);
  // Trace `<img src="pics/p1.png" />`: it is cut at "/>" to `"pics/p1.png" `, then everything
  // after the last slash is kept, giving `p1.png" `, and that is cut at the quote, giving
  // `p1.png`.
  address = address.substr(0, address.find("/>"));
  const std::size_t slash = address.rfind('/');
  if (slash != std::string_view::npos) address = address.substr(slash + 1);
  return std::string(address.substr(0, address.find('"')));
}

std::string VC_Question::GetTheImageFormatFromFile(std::string_view html) {
  const std::optional<std::string> name = firstPictureName(html);
  if (!name) return std::string(html);
  // Every picture of the text takes the folder of its first one.
  std::string folder;
  if (const std::optional<std::string> path = TalvenorClient::GetTheSaveDataFilePathWithName(*name)) {
    // An absolute path such as "/a/b/c.png" splits into "", "a", "b", "c.png"; skipping the empty
    // first part and the file name gives "/a/b". With fewer than 3 parts, or no path, the folder
    // stays empty.
    const std::vector<std::string> parts = platform::componentsSeparatedByString(*path, "/");
    if (parts.size() >= 3) {
      for (std::size_t i = 1; i + 1 < parts.size(); ++i) folder += "/" + parts[i];
    }
  }
  return TalvenorClient::replaceImageMarkIn(html, folder);
}

std::string VC_Question::rebuildWebAddress(std::string_view text) {
  const std::size_t slashes = text.find("//");
  if (slashes == std::string_view::npos) return std::string(text);
  std::string_view scheme = text.substr(0, slashes);
  if (!scheme.empty() && scheme.back() == ':') scheme.remove_suffix(1);
  return std::string(scheme) + "://" + std::string(text.substr(slashes + 2));
}

}  // namespace talvenor
