/*
 * Builds the text dump by a depth-first walk that skips hidden or nearly transparent views
 * together with their subtrees, writing one line per view plus indented detail lines.
 * dumpKeyWindow then appends one line per presented prompt and one per playing media item. Every
 * text is escaped the same way by quoted.
 */
#include "platform/ui/screen_dump.h"

#include "platform/ui/application.h"
#include "platform/ui/playing_media.h"
#include "platform/ui/presented_alerts.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace talvenor::platform {

std::string ScreenDump::quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    // A quote becomes \" and a backslash becomes \\; a newline gets no backslash here and is
    // written as the two characters \n below.
    if (ch == '"' || ch == '\\') out += '\\';
    if (ch == '\n') {
      out += "\\n";
      continue;
    }
    out += ch;
  }
  return out + "\"";
}

namespace {

void walkFrom(const View& view, int depth, const std::function<void(const View&, int)>& visit) {
  // Alpha below 0.01 counts as invisible, and returning here skips the whole subtree, matching
  // what isVisible checks for ancestors.
  if (view.isHidden() || view.alpha() < 0.01) return;
  visit(view, depth);
  // Such a view is still visited; only its subviews are left out.
  if (!view.dumpsSubviews()) return;
  for (const auto& child : view.subviews()) walkFrom(*child, depth + 1, visit);
}

}  // namespace

bool ScreenDump::isVisible(const View& view) {
  for (const View* v = &view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() < 0.01) return false;
  }
  return true;
}

void ScreenDump::walk(const View& root, const std::function<void(const View&, int)>& visit) {
  walkFrom(root, 0, visit);
}

std::string ScreenDump::dump(const View& root) {
  std::string out;
  walk(root, [&](const View& view, int depth) {
    // Two spaces per level: a view at depth 2 starts with four spaces and its detail lines with
    // six.
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    out += view.className();
    out += " frame=" + stringFromRect(view.frame());
    if (view.tag() != 0) out += " tag=" + std::to_string(view.tag());
    DumpAttributes attributes;
    view.describeForDump(attributes);
    for (const auto& [key, value] : attributes) out += " " + key + "=" + quoted(value);
    out += "\n";
    std::vector<std::string> details;
    view.describeDetailsForDump(details);
    for (const auto& line : details) out += std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') + line + "\n";
  });
  return out;
}

std::string ScreenDump::dumpKeyWindow() {
  auto app = Application::sharedApplication();
  auto window = app->keyWindow();
  // Without a key window the tree part is empty, but prompts and media lines still follow.
  std::string out = window ? dump(*window) : std::string();
  for (const auto& prompt : app->presentedAlerts().prompts()) {
    out += prompt->kind() == "alert" ? "Alert" : "ActionSheet";
    out += " title=" + quoted(prompt->promptTitle());
    if (!prompt->promptMessage().empty()) out += " message=" + quoted(prompt->promptMessage());
    out += " buttons=[";
    auto titles = prompt->promptButtonTitles();
    for (std::size_t i = 0; i < titles.size(); ++i) {
      if (i) out.push_back(',');
      out += quoted(titles[i]);
    }
    out += "]\n";
  }
  for (const auto& item : app->playingMedia().items()) out += "Playing " + item.kind + " url=" + quoted(item.url) + "\n";
  return out;
}

}  // namespace talvenor::platform
