#include "ui/TagTextView.h"

#include <algorithm>

#include "platform/foundation/error.h"
#include "platform/foundation/format.h"
#include "platform/foundation/text.h"
#include "platform/ui/image.h"

namespace talvenor {

using platform::AttributedString;
using platform::Range;

namespace {

// Characters the tag pattern's "." does not match.
bool isLineTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Finds the tags of a text one after another in a single pass. A tag is
// the shortest "<...>" with no line break inside, so once a "<" meets a
// line break before any ">", no "<" before that break starts a tag and the
// scan goes on after it: every unit of the text is looked at once.
class TagScanner {
 public:
  explicit TagScanner(std::u16string_view text) : text_(text) {}

  // The next tag after the last one handed out; nullopt when none is left.
  std::optional<Range> next() {
    std::size_t from = position_;
    while (from < text_.size()) {
      const std::size_t open = text_.find(u'<', from);
      if (open == std::u16string_view::npos) break;
      std::size_t at = open + 1;
      while (at < text_.size() && text_[at] != u'>' && !isLineTerminator(text_[at])) ++at;
      if (at < text_.size() && text_[at] == u'>') {
        position_ = at + 1;
        return Range{open, at - open + 1};
      }
      from = at + 1;
    }
    position_ = text_.size();
    return std::nullopt;
  }

 private:
  std::u16string_view text_;
  std::size_t position_ = 0;
};

std::string trimmed(const std::string& text, std::string_view characters) {
  std::size_t first = text.find_first_not_of(characters);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// The tag's name: before its first blank, without "<", " ", "/" and ">".
// Only that part is converted, however long the tag's attributes are.
std::string tagName(std::u16string_view tag) {
  return trimmed(platform::fromUtf16(tag.substr(0, tag.find(u' '))), "< />");
}

std::vector<std::string> componentsOf(const std::string& tag) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t blank = tag.find(' '); blank != std::string::npos; blank = tag.find(' ', start)) {
    parts.push_back(tag.substr(start, blank - start));
    start = blank + 1;
  }
  parts.push_back(tag.substr(start));
  return parts;
}

platform::TextAlignment alignmentFor(std::uint8_t coreTextAlignment) {
  switch (coreTextAlignment) {
    case 0:
      return platform::TextAlignment::Left;
    case 1:
      return platform::TextAlignment::Right;
    case 2:
      return platform::TextAlignment::Center;
    case 3:
      return platform::TextAlignment::Justified;
    default:
      return platform::TextAlignment::Natural;
  }
}

// The link's URL text made a URL: trimmed, and "http://" in front unless
// it names http or https.
std::optional<platform::URL> linkURL(const std::string& text) {
  std::string address = trimmed(text, " \t\n\r\v\f");
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) address = "http://" + address;
  return platform::URL::URLWithString(address);
}

// Takes any paragraph style off `range`, looking only at the runs over it
// (a label may hold many thousands of runs).
void removeParagraphStyles(AttributedString& text, Range range) {
  const auto& runs = text.runs();
  auto first = std::partition_point(runs.begin(), runs.end(),
                                    [&](const AttributedString::Run& run) { return run.range.end() <= range.location; });
  std::vector<AttributedString::Run> styled;
  for (auto it = first; it != runs.end() && it->range.location < range.end(); ++it) {
    if (it->attributes.paragraphStyle) styled.push_back(*it);
  }
  for (const AttributedString::Run& run : styled) {
    std::size_t from = std::max(run.range.location, range.location);
    std::size_t to = std::min(run.range.end(), range.end());
    platform::TextAttributes without = run.attributes;
    without.paragraphStyle.reset();
    text.setAttributes(without, Range{from, to - from});
  }
}

}  // namespace

std::string stringByAppendingTagName(const std::string& text, const std::string& tagName) {
  return platform::format("<%@>%@</%@>", tagName, text, tagName);
}

std::shared_ptr<TagTextView> TagTextView::create(platform::Rect frame, std::optional<AttributedString> attributed) {
  auto view = std::make_shared<TagTextView>(frame);
  view->attributedString_ = std::move(attributed);
  return view;
}

void TagTextView::doInit() {
  verbose_ = true;
  highlightTouch_ = true;
  setOpaque(false);
  setBackgroundColor(platform::Color::clearColor());
  setContentMode(platform::ContentMode::Redraw);
  setUserInteractionEnabled(true);
  TagTextStyle plain = TagTextStyle::styleWithName(kTagTextDefaultTag);
  TagTextStyle link = plain;
  link.setName(kTagTextLinkTag);
  link.setColor(platform::Color::blueColor());
  styles_[plain.name()] = plain;
  styles_[link.name()] = link;
  for (const char* key : {kTagTextDefaultTag, kTagTextLinkTag, kTagTextImageTag, kTagTextPageTag, kTagTextBulletTag}) {
    defaultsTags_[key] = key;
  }
}

// ---- Styles ----

void TagTextView::askForRedraw() {
  if (superview()) setNeedsDisplay();
}

void TagTextView::addStyle(const TagTextStyle& style) {
  styles_[style.name()] = style;
  didMakeChanges();
  askForRedraw();
}

void TagTextView::addStyles(const std::vector<TagTextStyle>& styles) {
  for (const TagTextStyle& style : styles) addStyle(style);
}

void TagTextView::removeAllStyles() {
  styles_.clear();
  didMakeChanges();
  askForRedraw();
}

std::vector<TagTextStyle> TagTextView::stylesArray() const {
  std::vector<TagTextStyle> out;
  for (const auto& [name, style] : styles_) out.push_back(style);
  return out;
}

const TagTextStyle* TagTextView::styleForName(const std::string& name) const {
  auto it = styles_.find(name);
  return it == styles_.end() ? nullptr : &it->second;
}

const TagTextStyle& TagTextView::styleForTag(const std::string& name) const {
  if (const TagTextStyle* style = styleForName(name)) return *style;
  if (const TagTextStyle* fallback = styleForName(defaultTagNameForKey(kTagTextDefaultTag))) return *fallback;
  static const TagTextStyle kPlain;
  return kPlain;
}

void TagTextView::changeDefaultTag(const std::string& key, const std::string& tagName) {
  auto it = defaultsTags_.find(key);
  if (it == defaultsTags_.end()) {
    throw platform::Exception(
        platform::NSInvalidArgumentException,
        platform::format("%@ is not a default tag of TagTextView. Use the constant TagTextTag constants.", key));
  }
  it->second = tagName;
}

std::string TagTextView::defaultTagNameForKey(const std::string& key) const {
  auto it = defaultsTags_.find(key);
  return it == defaultsTags_.end() ? std::string() : it->second;
}

// ---- Text ----

void TagTextView::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  textChangesMade_ = true;
  didMakeChanges();
  askForRedraw();
}

void TagTextView::didMakeChanges() {
  updatedAttrString_ = false;
  updatedFramesetter_ = false;
}

void TagTextView::processText() {
  if (!text_ || text_->empty()) return;
  URLs_.clear();
  images_.clear();
  const std::string defaultTag = defaultTagNameForKey(kTagTextDefaultTag);
  const std::string linkTag = defaultTagNameForKey(kTagTextLinkTag);
  const std::string bulletTag = defaultTagNameForKey(kTagTextBulletTag);
  const std::string imageTag = defaultTagNameForKey(kTagTextImageTag);
  auto root = TagTextNode::create(styleForTag(defaultTag));
  const std::u16string input = platform::toUtf16(*text_);
  // One pass over the input: `w` is the text with the tags handled so far,
  // and what an element's closing tag changes lies within the element's
  // own content at the end of `w`. Text the parse puts in (a bullet, an
  // appended character) is never read as markup.
  std::u16string w;
  w.reserve(input.size());
  TagScanner tags(input);
  std::size_t consumed = 0;  // input units taken into `w` or handled as tags
  std::shared_ptr<TagTextNode> current = root;
  std::size_t depth = 0;           // elements open below the root
  std::size_t tagsKeptAsText = 0;  // opening tags past the nesting cap not yet closed
  for (;;) {
    std::optional<Range> found = tags.next();
    const std::size_t textEnd = found ? found->location : input.size();
    w.append(input, consumed, textEnd - consumed);
    if (!found) {
      if (current == root || current->isClosed()) {
        root->setStyleRange(Range{0, w.size()});
        rootNode_ = root;
        processedString_ = platform::fromUtf16(w);
      }
      return;
    }
    consumed = found->end();
    const std::u16string_view tagUnits = std::u16string_view(input).substr(found->location, found->length);
    const bool closing = tagUnits.substr(0, 2) == u"</";
    const bool selfClosing = !closing && tagUnits.find(u"/>") != std::u16string_view::npos;
    const bool opening = !closing && !selfClosing;
    if (opening && (current->isLink() || current->isImage())) return;
    if (tagsKeptAsText > 0 || (opening && depth == kMaxNestingDepth)) {
      // Nested past the cap: such a tag, what lies inside it and the
      // closing tags that match it stay in the text as they are.
      w.append(tagUnits);
      if (opening) ++tagsKeptAsText;
      if (closing) --tagsKeptAsText;
      continue;
    }
    const std::size_t t = w.size();
    const std::string name = tagName(tagUnits);
    const TagTextStyle& style = styleForTag(name);

    if (selfClosing) {
      // Its style's appended character in its place.
      std::u16string appended = platform::toUtf16(style.appendedCharacter());
      auto node = TagTextNode::create(style);
      node->setStyleRange(Range{t, appended.size()});
      node->setStartLocation(static_cast<std::int32_t>(t));
      current->addSubnode(node);
      w += appended;
      // The closure is copied first: it may change the view's styles,
      // and with them the style it belongs to.
      if (const auto block = style.block()) {
        auto components = platform::Array::make();
        for (const std::string& part : componentsOf(platform::fromUtf16(tagUnits))) {
          components->addObject(platform::Value(part));
        }
        block(platform::Dictionary::make({{"components", platform::Value(components)},
                                          {"range", platform::Value(stringFromRange(node->styleRange()))}}));
      }
      continue;
    }

    if (opening) {
      auto node = TagTextNode::create(style);
      node->setStartLocation(static_cast<std::int32_t>(t));
      if (name == linkTag) {
        node->setLink(true);
      } else if (name == bulletTag) {
        node->setBullet(true);
        std::u16string bullet = platform::toUtf16(style.bulletCharacter() + "\t");
        w += bullet;
        TagTextStyle bulletStyle = TagTextStyle::styleWithName(kTagTextBulletStyleName);
        bulletStyle.setFont(style.bulletFont());
        bulletStyle.setColor(style.bulletColor());
        bulletStyle.setApplyParagraphStyling(false);
        bulletStyle.setParagraphInset(platform::EdgeInsets{0, 0, 0, style.paragraphInset().left});
        auto marker = TagTextNode::create(bulletStyle);
        marker->setStyleRange(Range{t, bullet.size()});
        marker->setStartLocation(static_cast<std::int32_t>(t));
        node->addSubnode(marker);
      } else if (name == imageTag) {
        node->setImage(true);
      }
      current->addSubnode(node);
      current = node;
      ++depth;
      continue;
    }

    // Closing: it must close the open element (any name closes one of the
    // default style); at the top level there is nothing to close.
    if (current == root) return;
    if (current->style().name() != defaultTag && current->style().name() != name) return;
    current->setClosed(true);
    const std::size_t start = static_cast<std::size_t>(current->startLocation());
    if (current->isLink()) {
      // "url|description"; without "|" the content is both.
      const std::u16string content = w.substr(start);
      std::size_t bar = content.find(u'|');
      std::u16string urlText = bar == std::u16string::npos ? content : content.substr(0, bar);
      std::u16string description = bar == std::u16string::npos ? content : content.substr(bar + 1);
      w.replace(start, std::u16string::npos, description);
      Range range{start, description.size()};
      if (auto url = linkURL(platform::fromUtf16(urlText))) URLs_.insert_or_assign(stringFromRange(range), *url);
      current->setStyleRange(range);
    } else if (current->isImage()) {
      std::string imageName = platform::fromUtf16(std::u16string_view(w).substr(start));
      if (auto image = platform::Image::imageNamed(imageName)) {
        current->style().setLeading(static_cast<float>(image->size().height));
        current->setImageName(imageName);
        w.replace(start, std::u16string::npos, u"\n");
        current->setStyleRange(Range{start, 1});
        images_.push_back(current);
      } else {
        // The name stays as text, covered by the element.
        current->setStyleRange(Range{start, t - start});
      }
    } else {
      current->setStyleRange(Range{start, t - start});
    }
    // The element's range now ends where `w` does.
    const std::u16string appended = platform::toUtf16(current->style().appendedCharacter());
    if (!appended.empty()) {
      w += appended;
      Range range = current->styleRange();
      current->setStyleRange(Range{range.location, range.length + appended.size()});
    }
    auto parent = current->supernode();
    // A bullet gets the space above only when it follows another bullet.
    auto spacedAbove = [&] {
      if (name != bulletTag) return true;
      auto previous = current->previousNode();
      return previous && previous->isBullet();
    };
    if (style.paragraphInset().top > 0 && spacedAbove()) {
      // A line of its own above the element, as high as the top inset.
      w.insert(start, u"\n");
      TagTextStyle spacing = TagTextStyle::styleWithName(kTagTextTopSpacingStylePrefix + std::string("_") +
                                                         current->style().name());
      spacing.setMinLineHeight(static_cast<float>(style.paragraphInset().top));
      spacing.setMaxLineHeight(static_cast<float>(style.paragraphInset().top));
      auto spacer = TagTextNode::create(spacing);
      spacer->setStyleRange(Range{start, 1});
      spacer->setStartLocation(static_cast<std::int32_t>(start));
      if (parent) parent->insertSubnodeBeforeNode(spacer, current.get());
      current->adjustStylesAndSubstylesRangesByRange(Range{start, 1});
    }
    current = parent ? parent : root;
    --depth;
  }
}

const std::optional<AttributedString>& TagTextView::attributedString() {
  if (updatedAttrString_) return attributedString_;
  updatedAttrString_ = true;
  if (!processedString_ || textChangesMade_ || !updatedFramesetter_) {
    textChangesMade_ = false;
    processText();
  }
  if (!processedString_ || !rootNode_) return attributedString_;
  AttributedString converted(*processedString_);
  for (const auto& node : rootNode_->allSubnodes()) applyStyle(node->style(), node->styleRange(), converted);
  attributedString_ = std::move(converted);
  return attributedString_;
}

void TagTextView::applyStyle(const TagTextStyle& style, Range range, AttributedString& text) const {
  // Ranges are the parse's own; one past the text would be a fault, so it
  // is cut to the text.
  if (range.location >= text.length()) return;
  range.length = std::min(range.length, text.length() - range.location);
  if (range.length == 0) return;

  platform::TextAttributes attributes;
  attributes.named[kTagTextDataName] = style.name();
  attributes.foregroundColor = style.color();
  if (style.isUnderLined()) attributes.underlineStyle = 1;
  attributes.font = platform::Font::fontWithName(style.font().fontName(), style.font().pointSize());

  const platform::EdgeInsets& inset = style.paragraphInset();
  platform::ParagraphStyle paragraph;
  paragraph.alignment = alignmentFor(style.textAlignment());
  paragraph.maximumLineHeight = style.maxLineHeight();
  paragraph.minimumLineHeight = style.minLineHeight();
  paragraph.paragraphSpacingBefore = 0;
  paragraph.paragraphSpacing = inset.bottom;
  paragraph.firstLineHeadIndent = inset.left;
  paragraph.headIndent = inset.left;
  paragraph.tailIndent = inset.right;
  paragraph.lineSpacing = style.leading();

  if (style.name() == defaultTagNameForKey(kTagTextBulletTag)) {
    attributes.paragraphStyle = paragraph;
  } else if (style.name() == kTagTextBulletStyleName) {
    paragraph.paragraphSpacing = 0;
    paragraph.firstLineHeadIndent = 0;
    paragraph.tailIndent = 0;
    paragraph.tabStops = {inset.right};
    attributes.paragraphStyle = paragraph;
  } else {
    if (style.name().rfind(kTagTextTopSpacingStylePrefix, 0) == 0) {
      // An outer element's paragraph style does not reach the spacing line.
      removeParagraphStyles(text, range);
    }
    if (style.applyParagraphStyling()) attributes.paragraphStyle = paragraph;
  }
  text.addAttributes(attributes, range);
}

// ---- Look-ups in the parse tree ----

namespace {
bool holds(const Range& range, std::size_t location) {
  return location >= range.location && location < range.end();
}
}  // namespace

std::shared_ptr<TagTextNode> TagTextView::getNodeThatContainLocationFormNSRange(Range range) const {
  std::shared_ptr<TagTextNode> node = rootNode_;
  while (node) {
    auto children = node->subnodes();
    auto child = std::find_if(children.begin(), children.end(),
                              [&](const auto& c) { return holds(c->styleRange(), range.location); });
    if (child == children.end()) break;
    node = *child;
  }
  return node;
}

std::string TagTextView::getIndexingForNode(const TagTextNode& node) const {
  std::string path;
  const TagTextNode* at = &node;
  for (auto parent = at->supernode(); parent; parent = parent->supernode()) {
    path = platform::format("/%d%@", static_cast<int>(at->nodeIndex()), path);
    at = parent.get();
  }
  return platform::format("%d%@", 0, path);
}

std::string TagTextView::getNodeIndexThatContainLocationFormNSRange(Range range) const {
  auto node = getNodeThatContainLocationFormNSRange(range);
  return node ? getIndexingForNode(*node) : std::string();
}

std::size_t TagTextView::getCorrectLocationFromNSRange(Range range) const {
  auto node = getNodeThatContainLocationFormNSRange(range);
  if (!node || range.location < node->styleRange().location) return range.location;
  return range.location - node->styleRange().location;
}

// ---- Pages ----

std::optional<std::string> TagTextView::stripTagsForString(const std::string& text) {
  TagTextView view{platform::Rect()};
  view.setText(text);
  view.processText();
  return view.processedString();
}

std::vector<std::string> TagTextView::pagesFromText(const std::string& text) {
  TagTextView view{platform::Rect()};
  return view.divideTextInPages(text);
}

std::vector<std::string> TagTextView::divideTextInPages(std::string text) const {
  const std::string pageTag = defaultTagNameForKey(kTagTextPageTag);
  const std::string marker = "<" + pageTag + "/>";
  const std::string spacedMarker = "<" + pageTag + " />";
  std::vector<std::string> pages;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = text.find(marker, from);
    std::size_t length = marker.size();
    if (at == std::string::npos) {
      at = text.find(spacedMarker, from);
      length = spacedMarker.size();
    }
    if (at == std::string::npos) {
      pages.push_back(text.substr(from));
      return pages;
    }
    pages.push_back(text.substr(from, at - from));
    text.erase(at, length);
    from = at;
  }
}

}  // namespace talvenor
