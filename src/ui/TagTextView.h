// A view showing text written in a small tag markup: each tag names a style
// (TagTextStyle), and the text between an opening and a closing tag takes
// that style; special tags make links ("<_link>url|description</_link>"),
// inline images ("<_image>name</_image>"), bullets and page breaks
// ("<_page/>"). The markup is parsed into the text without tags and a tree
// of styled ranges (TagTextNode), then converted into attributed text.
//
// A parse that meets a mismatched closing tag, an opening tag inside a
// link or image element, or an element still open at the end stops and
// keeps the previous result. The parse is one pass over the text, and
// elements nest at most kMaxNestingDepth deep: a tag opened deeper, what
// it holds and its closing tag stay in the text as they are. Link URLs are collected for the owner; the
// view never opens them.
//
// The view lays the converted text out over its bounds (or a path set by
// the caller), draws it with its images and an optional shadow, sizes
// itself to the text, and reports a touch on a link to its delegate while
// showing highlight rectangles over the link. A layout is made afresh for
// every draw, image pass, hit test and line look-up.
//
// Thread safety: main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/bezier_path.h"
#include "platform/graphics/text_frame.h"
#include "platform/ui/view.h"
#include "ui/TagTextNode.h"
#include "ui/TagTextStyle.h"

namespace talvenor {

// Keys of the default tags; changeDefaultTag renames the tag of one.
inline constexpr const char* kTagTextDefaultTag = "_default";
inline constexpr const char* kTagTextLinkTag = "_link";
inline constexpr const char* kTagTextImageTag = "_image";
inline constexpr const char* kTagTextPageTag = "_page";
inline constexpr const char* kTagTextBulletTag = "_bullet";
// The attribute naming the style of a range of the converted text.
inline constexpr const char* kTagTextDataName = "TagTextDataName";
inline constexpr const char* kTagTextBulletStyleName = "_TagBulletStyle";
inline constexpr const char* kTagTextTopSpacingStylePrefix = "_TagTopSpacingStyle";

// Keys of the touch data.
inline constexpr const char* kTagTextDataURL = "url";
inline constexpr const char* kTagTextDataAttributes = "TagTextDataAttributes";
inline constexpr const char* kTagTextDataFrame = "TagTextDataFrame";

class TagTextView;

// Both operations are optional: the view asks answers...() before calling.
class TagTextViewDelegate {
 public:
  virtual ~TagTextViewDelegate() = default;
  virtual bool answersReceivedTouchOnData() const { return false; }
  // A touch on a link ended; `data` holds the keys above.
  virtual void tagTextViewReceivedTouchOnData(TagTextView& view, const platform::DictionaryRef& data) {
    (void)view;
    (void)data;
  }
  virtual bool answersFinishedRendering() const { return false; }
  // Called after every draw.
  virtual void tagTextViewfinishedRendering(TagTextView& view) { (void)view; }
};

class TagTextView : public platform::View {
 public:
  // Deeper than any real label nests its styles.
  static constexpr std::size_t kMaxNestingDepth = 64;

  explicit TagTextView(platform::Rect frame) : View(frame) { doInit(); }
  // initWithFrame:andAttributedString:
  static std::shared_ptr<TagTextView> create(platform::Rect frame,
                                             std::optional<platform::AttributedString> attributed = std::nullopt);

  // ---- Styles ----
  // Stores a copy under the style's name (replacing one of that name).
  void addStyle(const TagTextStyle& style);
  void addStyles(const std::vector<TagTextStyle>& styles);
  void removeAllStyles();
  const std::map<std::string, TagTextStyle>& styles() const { return styles_; }
  std::vector<TagTextStyle> stylesArray() const;
  const TagTextStyle* styleForName(const std::string& name) const;

  // ---- Default tags ----
  // REQUIRES: key is one of the five default keys; otherwise raises
  // NSInvalidArgumentException.
  void changeDefaultTag(const std::string& key, const std::string& tagName);
  std::string defaultTagNameForKey(const std::string& key) const;

  // ---- Text ----
  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  // Parses the text (nothing for an absent or empty text).
  void processText();
  // The styled text, converted from the parse (parsed again when the text
  // changed); the stored one until a parse has succeeded.
  const std::optional<platform::AttributedString>& attributedString();
  void setAttributedString(std::optional<platform::AttributedString> text) { attributedString_ = std::move(text); }
  const std::optional<std::string>& processedString() const { return processedString_; }
  // Link URLs by the range of their description ("{location, length}").
  const std::map<std::string, platform::URL>& URLs() const { return URLs_; }
  // The image elements, in text order.
  const std::vector<std::shared_ptr<TagTextNode>>& images() const { return images_; }
  const std::shared_ptr<TagTextNode>& rootNode() const { return rootNode_; }

  // The text of `text` without its tags; nullopt when it does not parse.
  static std::optional<std::string> stripTagsForString(const std::string& text);
  static std::vector<std::string> pagesFromText(const std::string& text);
  // The text cut at its page markers, the markers removed.
  std::vector<std::string> divideTextInPages(std::string text) const;

  // ---- Layout and sizing ----
  // The attributed text the layout is made from, rebuilt after a change.
  void updateFramesetterIfNeeded();
  const std::optional<platform::AttributedString>& framesetter() const { return framesetter_; }
  // The size the whole text needs within `size`, rounded up; zero without
  // text.
  platform::Size suggestedSizeConstrainedToSize(platform::Size size);
  // Keeps the origin and width; the height the text needs at that width.
  void fitToSuggestedHeight();

  // ---- Text area and drawing ----
  // A path whose bounds replace the view's bounds as the text area.
  const std::optional<platform::BezierPath>& path() const { return path_; }
  void setPath(std::optional<platform::BezierPath> path);
  std::optional<platform::Color> shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<platform::Color> color);
  platform::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(platform::Size offset);
  std::shared_ptr<TagTextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TagTextViewDelegate>& delegate) { delegate_ = delegate; }
  // The path's bounds, else (0, 0, bounds width, bounds height).
  platform::Rect textArea() const;
  void drawRect(const platform::Rect& rect) override;
  // Draws each image element below the line of its "\n".
  void drawImages();

  // ---- Touches ----
  void touchesBegan(const platform::TouchSet& touches, const platform::Event* event) override;
  void touchesMoved(const platform::TouchSet& touches, const platform::Event* event) override;
  void touchesEnded(const platform::TouchSet& touches, const platform::Event* event) override;
  // What a touch at `point` (view coordinates) hits: the link's "url", and
  // the attributes and rectangle of the line's link run; empty when
  // nothing. With `activeRects` (and highlightTouch on) the highlight
  // rectangles of the link, one a line, as rectangle text.
  platform::DictionaryRef dataForPoint(platform::Point point, std::vector<std::string>* activeRects = nullptr);
  const platform::DictionaryRef& touchedData() const { return touchedData_; }
  const std::vector<std::shared_ptr<platform::View>>& selectionsViews() const { return selectionsViews_; }

  // ---- Look-ups in the laid-out lines ----
  // The range of the first line whose top-to-bottom extent holds y; not
  // found (length 0) when none does.
  platform::Range getLineRangeForYCoordinate(double y);
  // The index path of the node holding the start of that line.
  std::optional<std::string> getNodeIndexYCoordinate(double y);
  // The processed text of the first line holding the range.
  std::optional<std::string> getTextInLineByRange(platform::Range range);
  // The line holding the range, in view coordinates; (-1, -1, -1, -1) when
  // none does.
  platform::Rect getLineRectFromNSRange(platform::Range range);

  // ---- Look-ups in the parse tree ----
  // The deepest node whose range holds the location (the root when no
  // child does); nullptr before a parse has succeeded.
  std::shared_ptr<TagTextNode> getNodeThatContainLocationFormNSRange(platform::Range range) const;
  // The child positions from the root to the node: "0/<index>/<index>...".
  std::string getIndexingForNode(const TagTextNode& node) const;
  std::string getNodeIndexThatContainLocationFormNSRange(platform::Range range) const;
  // The location counted from the start of the deepest node holding it.
  std::size_t getCorrectLocationFromNSRange(platform::Range range) const;

  // ---- Change flags ----
  // Drops the converted text and layout: they are made again at next use.
  void didMakeChanges();
  bool textChangesMade() const { return textChangesMade_; }
  bool updatedAttrString() const { return updatedAttrString_; }
  bool updatedFramesetter() const { return updatedFramesetter_; }

  bool verbose() const { return verbose_; }
  void setVerbose(bool on) { verbose_ = on; }
  bool highlightTouch() const { return highlightTouch_; }
  void setHighlightTouch(bool on) { highlightTouch_ = on; }

 private:
  void doInit();
  // The stored style of a tag name, else the default tag's.
  const TagTextStyle& styleForTag(const std::string& name) const;
  void askForRedraw();
  void applyStyle(const TagTextStyle& style, platform::Range range, platform::AttributedString& text) const;
  // A fresh layout of the current text over the text area.
  platform::TextFrame layoutFrame();
  // A line's box in view coordinates: from its top (the frame's height less
  // its bottom-up origin and ascent), ascent plus descent high.
  platform::Rect lineRect(const platform::TextFrame& frame, const platform::TextLine& line) const;
  std::vector<std::string> highlightRects(const platform::TextFrame& frame, platform::Range link) const;
  void removeSelections();

  std::map<std::string, TagTextStyle> styles_;
  std::map<std::string, std::string> defaultsTags_;
  bool textChangesMade_ = false;
  bool updatedAttrString_ = false;
  bool updatedFramesetter_ = false;
  bool verbose_ = true;
  bool highlightTouch_ = true;
  std::optional<std::string> text_;
  std::optional<std::string> processedString_;
  std::optional<platform::AttributedString> attributedString_;
  std::map<std::string, platform::URL> URLs_;
  std::vector<std::shared_ptr<TagTextNode>> images_;
  std::shared_ptr<TagTextNode> rootNode_;
  std::optional<platform::AttributedString> framesetter_;
  std::optional<platform::BezierPath> path_;
  std::weak_ptr<TagTextViewDelegate> delegate_;
  std::optional<platform::Color> shadowColor_;
  platform::Size shadowOffset_;
  platform::DictionaryRef touchedData_;
  std::vector<std::shared_ptr<platform::View>> selectionsViews_;
};

// "<tag>text</tag>": the text wrapped in a tag of the markup.
std::string stringByAppendingTagName(const std::string& text, const std::string& tagName);

}  // namespace talvenor
