// A button: a control with a title, an image and a background image for
// each state (a state without its own falls back to the normal one), a
// title label and an image view it lays out, and a type (custom, system,
// the info and disclosure kinds, contact add).
//
// Thread safety: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace talvenor::platform {

enum class ButtonType { Custom, System, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom, Rect frame = {});
  static std::shared_ptr<Button> buttonWithType(ButtonType type) { return std::make_shared<Button>(type); }

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state);
  std::optional<std::string> titleForState(unsigned state) const;
  void setTitleColor(std::optional<Color> color, unsigned state);
  std::optional<Color> titleColorForState(unsigned state) const;
  void setImage(std::shared_ptr<Image> image, unsigned state);
  std::shared_ptr<Image> imageForState(unsigned state) const;
  void setBackgroundImage(std::shared_ptr<Image> image, unsigned state);
  std::shared_ptr<Image> backgroundImageForState(unsigned state) const;
  void setAttributedTitle(std::optional<AttributedString> title, unsigned state);
  std::optional<AttributedString> attributedTitleForState(unsigned state) const;

  // What the current state shows.
  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
  std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }
  Color currentTitleColor() const;

  // The label and image view the button shows its title and image in.
  std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<ImageView> imageView() const { return imageView_; }
  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets) { contentInsets_ = insets; }
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets) { titleInsets_ = insets; }
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets) { imageInsets_ = insets; }
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool on) { adjustsImageWhenHighlighted_ = on; }
  bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
  void setShowsTouchWhenHighlighted(bool on) { showsTouchWhenHighlighted_ = on; }

  void setEnabled(bool on) override;
  void setSelected(bool on) override;
  void setHighlighted(bool on) override;
  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  void describeForDump(DumpAttributes& attributes) const override;
  bool dumpsSubviews() const override { return false; }

 private:
  template <typename T>
  static T lookup(const std::map<unsigned, T>& table, unsigned state);
  // Puts the current state's title, colour and image into the subviews.
  void refresh();

  ButtonType type_;
  std::map<unsigned, std::optional<std::string>> titles_;
  std::map<unsigned, std::optional<Color>> titleColors_;
  std::map<unsigned, std::shared_ptr<Image>> images_;
  std::map<unsigned, std::shared_ptr<Image>> backgroundImages_;
  std::map<unsigned, std::optional<AttributedString>> attributedTitles_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
  bool showsTouchWhenHighlighted_ = false;
};

}  // namespace talvenor::platform
