// The image response serializer: after the validation gate, decodes the
// body into an image at imageScale, only within the decoding limits the
// image loader applies (decodeImageWithinLimits). With automatic
// inflation on (the default), a still image of at most 1024 x 1024 pixels
// and 8 bits per component is drawn once into an offscreen bitmap of its
// own, so the returned image holds decoded pixels; animated, larger or
// deeper images come back as decoded. A PNG or JPEG reply is decoded
// directly by its type, except a CMYK JPEG, which takes the general path.
// Only the types the decoder reads are acceptable (JPEG, GIF, PNG, BMP),
// and a body that does not decode is answered with no image and the
// decoding error -1016 (over the status error, if any).
//
// Thread safety: as HcHTTPResponseSerializer.
#pragma once

#include "codec/image/RemoteImageHeader.h"
#include "httpclient/HcHTTPResponseSerializer.h"

namespace talvenor {

class HcImageResponseSerializer : public HcHTTPResponseSerializer {
 public:
  // Which decoder a body goes through and whether its image is inflated.
  enum class DecodingPath { DirectPNG, DirectJPEG, General };
  struct DecodingPlan {
    DecodingPath path = DecodingPath::General;
    bool inflates = false;
    bool operator==(const DecodingPlan&) const = default;
  };
  // Inflated images are at most this many pixels.
  static constexpr long long kMaximumInflatedPixels = 1024ll * 1024;

  static std::shared_ptr<HcImageResponseSerializer> serializer();
  HcImageResponseSerializer();

  // Default: the main screen's scale.
  float imageScale() const { return imageScale_; }
  void setImageScale(float scale) { imageScale_ = scale; }
  bool automaticallyInflatesResponseImage() const { return automaticallyInflatesResponseImage_; }
  void setAutomaticallyInflatesResponseImage(bool on) { automaticallyInflatesResponseImage_ = on; }

  // The plan for a body of this reply, read from its leading bytes.
  DecodingPlan decodingPlanFor(const platform::URLResponseRef& response, const platform::Data& data) const;

  // The image (a platform::Image object), or absent when the gate refused
  // or the body is no image within the limits.
  platform::Value responseObjectForResponse(const platform::URLResponseRef& response,
                                            const std::optional<platform::Data>& data,
                                            platform::ErrorRef* error) const override;

  // Adds "imageScale" and "automaticallyInflatesResponseImage".
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  bool initWithCoder(platform::KeyedUnarchiver& coder) override;
  std::shared_ptr<HcHTTPResponseSerializer> copy() const override;
  std::string className() const override { return "HcImageResponseSerializer"; }

 private:
  DecodingPlan planFor(const platform::URLResponseRef& response, const RemoteImageHeader& header) const;

  float imageScale_;
  bool automaticallyInflatesResponseImage_ = true;
};

}  // namespace talvenor
