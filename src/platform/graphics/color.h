// A colour: red, green, blue and alpha components in 0...1, made from RGB,
// a white level, one of the platform's named colours, or hexadecimal text.
// A pattern colour paints by tiling an image instead (made and read by the
// UI layer, platform/ui/image.h, which knows images); it compares equal
// only to a pattern colour of the same image.
//
// Thread safety: a plain value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

namespace talvenor::platform {

struct Color {
  double red = 0, green = 0, blue = 0, alpha = 1;
  // The tiled image of a pattern colour (a platform Image); null otherwise.
  std::shared_ptr<const Object> patternImage = nullptr;

  bool operator==(const Color&) const = default;

  static Color fromRGBA(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
  // From 0...255 components (the common "RGB(r, g, b)" form).
  static Color fromRGB255(int r, int g, int b, double a = 1);
  static Color fromWhite(double w, double a = 1) { return {w, w, w, a}; }
  // "#RGB", "#RRGGBB" or "#RRGGBBAA", with "#", "0x" or no prefix, any case;
  // nullopt for anything else.
  static std::optional<Color> fromHexString(std::string_view text);

  static Color blackColor() { return fromWhite(0); }
  static Color darkGrayColor() { return fromWhite(1.0 / 3); }
  static Color lightGrayColor() { return fromWhite(2.0 / 3); }
  static Color whiteColor() { return fromWhite(1); }
  static Color grayColor() { return fromWhite(0.5); }
  static Color redColor() { return {1, 0, 0, 1}; }
  static Color greenColor() { return {0, 1, 0, 1}; }
  static Color blueColor() { return {0, 0, 1, 1}; }
  static Color cyanColor() { return {0, 1, 1, 1}; }
  static Color yellowColor() { return {1, 1, 0, 1}; }
  static Color magentaColor() { return {1, 0, 1, 1}; }
  static Color orangeColor() { return {1, 0.5, 0, 1}; }
  static Color purpleColor() { return {0.5, 0, 0.5, 1}; }
  static Color brownColor() { return {0.6, 0.4, 0.2, 1}; }
  static Color clearColor() { return {0, 0, 0, 0}; }

  Color withAlpha(double a) const { return {red, green, blue, a}; }
  // "#RRGGBB", or "#RRGGBBAA" when not opaque; for dumps and tests.
  std::string hexString() const;
};

}  // namespace talvenor::platform
