/*
 * Keeps per-state tables of titles, attributed titles, title colours, images and background
 * images, and resolves the value for the current control state through lookup. Every setter except
 * setBackgroundImage, and every enabled, selected or highlighted change, calls refresh. refresh
 * pushes the resolved title, colour and image into the title label and the image view, adds each
 * of them as a subview the first time it is needed, and lays the button out at once.
 * layoutSubviews and sizeThatFits both place the image and then the title side by side within the
 * content insets.
 */
#include "platform/ui/button.h"

#include <algorithm>
#include <cmath>

namespace talvenor::platform {

Button::Button(ButtonType type, Rect frame)
    : Control(frame),
      type_(type),
      titleLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  // Custom buttons get an 18-point system font, and every other type gets 15.
  titleLabel_->setFont(Font::systemFontOfSize(type == ButtonType::Custom ? 18 : 15));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setLineBreakMode(LineBreakMode::TruncatingMiddle);
  // The system button's title is tinted blue; a custom one is white.
  titleColors_[kControlStateNormal] =
      type == ButtonType::Custom ? Color::whiteColor() : Color::fromRGBA(0, 0.478, 1, 1);
  // Detail-disclosure, info and contact-add buttons are forced to 22 by 22 at the given origin,
  // whatever size the frame asked for.
  if (type == ButtonType::DetailDisclosure || type == ButtonType::InfoLight || type == ButtonType::InfoDark ||
      type == ButtonType::ContactAdd) {
    setFrame(Rect(frame.origin, Size{22, 22}));
  }
}

// An entry holding nullopt or nullptr counts as absent, and the next candidate is tried. Example:
// for highlighted|selected with only a selected entry, the exact key misses and state & selected
// hits; selected is tried before highlighted. T{} is answered when nothing matches, normal
// included.
template <typename T>
T Button::lookup(const std::map<unsigned, T>& table, unsigned state) {
  // The exact state, then selected or highlighted alone, then normal.
  for (unsigned s : {state, state & kControlStateSelected, state & kControlStateHighlighted,
                     static_cast<unsigned>(kControlStateNormal)}) {
    auto it = table.find(s);
    if (it != table.end() && it->second) return it->second;
  }
  return T{};
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  // Storing nullopt leaves an entry that lookup skips, so this state falls back to its selected,
  // highlighted or normal title.
  titles_[state] = std::move(title);
  refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
  // An attributed title for the state takes precedence over a plain one.
  if (auto attributed = attributedTitleForState(state)) return attributed->string();
  return lookup(titles_, state);
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
  titleColors_[state] = color;
  refresh();
}

std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

// White is used when neither the state nor normal has a colour, for example after the
// constructor's normal colour is set to nullopt.
Color Button::currentTitleColor() const { return titleColorForState(state()).value_or(Color::whiteColor()); }

void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
  images_[state] = std::move(image);
  refresh();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const { return lookup(images_, state); }

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state) {
  backgroundImages_[state] = std::move(image);
  // Only redisplay is requested; the title label and image view are left alone.
  setNeedsDisplay();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
  return lookup(backgroundImages_, state);
}

void Button::setAttributedTitle(std::optional<AttributedString> title, unsigned state) {
  attributedTitles_[state] = std::move(title);
  refresh();
}

std::optional<AttributedString> Button::attributedTitleForState(unsigned state) const {
  return lookup(attributedTitles_, state);
}

void Button::setEnabled(bool on) {
  // The base state changes first, so refresh resolves against the new state.
  Control::setEnabled(on);
  refresh();
}

void Button::setSelected(bool on) {
  Control::setSelected(on);
  refresh();
}

void Button::setHighlighted(bool on) {
  Control::setHighlighted(on);
  refresh();
}

void Button::refresh() {
  // Each state's title, colour and image looked up once.
  std::optional<std::string> title;
  if (auto attributed = attributedTitleForState(state())) {
    title = attributed->string();
    titleLabel_->setAttributedText(std::move(attributed));
  } else {
    title = lookup(titles_, state());
    titleLabel_->setText(title);
  }
  titleLabel_->setTextColor(currentTitleColor());
  std::shared_ptr<Image> image = currentImage();
  imageView_->setImage(image);
  bool hasTitle = title.has_value() && !title->empty();
  // Subviews are only ever added here; once a title has shown, a later empty title leaves the
  // label in place with no text.
  if (hasTitle && !titleLabel_->superview()) addSubview(titleLabel_);
  if (image && !imageView_->superview()) addSubview(imageView_);
  // Requesting layout and then running it lays the subviews out now rather than on the next pass.
  setNeedsLayout();
  layoutIfNeeded();
}

void Button::layoutSubviews() {
  // Image then title, side by side, centred in the content rectangle.
  Rect content = insetRect(bounds(), contentInsets_);
  const std::shared_ptr<Image> image = currentImage();
  Size imageSize = image ? image->size() : Size{};
  // The title may use only the width the image leaves, never below zero, and the next line clamps
  // it again in case the label answers wider. Example: content 100 wide with an image 30 wide
  // limits the title to 70, so a label answering 90 becomes 70 and x = minX + (100 - 30 - 70) / 2
  // = minX.
  Size titleSize = titleLabel_->sizeThatFits(Size{std::max(0.0, content.width() - imageSize.width), 0});
  titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - imageSize.width));
  double x = content.minX() + (content.width() - imageSize.width - titleSize.width) / 2;
  imageView_->setFrame(
      insetRect(Rect(x, content.midY() - imageSize.height / 2, imageSize.width, imageSize.height), imageInsets_));
  titleLabel_->setFrame(insetRect(
      Rect(x + imageSize.width, content.midY() - titleSize.height / 2, titleSize.width, titleSize.height),
      titleInsets_));
}

Size Button::sizeThatFits(Size) const {
  Size imageSize = currentImage() ? currentImage()->size() : Size{};
  Size titleSize = titleLabel_->sizeThatFits(Size{0, 0});
  // With no current title, the label's size adds nothing, whatever text it still holds.
  if (!currentTitle() || currentTitle()->empty()) titleSize = Size{};
  Size background = currentBackgroundImage() ? currentBackgroundImage()->size() : Size{};
  double width = imageSize.width + titleSize.width + contentInsets_.left + contentInsets_.right;
  double height = std::max(imageSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom;
  // The background image sets a minimum size: content needing 40 by 20 with a 60 by 30 background
  // answers 60 by 30.
  return Size{std::max(width, background.width), std::max(height, background.height)};
}

void Button::describeForDump(DumpAttributes& attributes) const {
  // The attributes for the title, image and background appear only when present, before the
  // control's own attributes.
  if (auto title = currentTitle()) attributes.emplace_back("title", *title);
  if (auto image = currentImage()) attributes.emplace_back("image", image->name());
  if (auto background = currentBackgroundImage()) attributes.emplace_back("background", background->name());
  Control::describeForDump(attributes);
}

}  // namespace talvenor::platform
