/*
 * Decodes a body that passed the validation gate into an image through the limited decoder, at the
 * serializer's scale. A decoding plan is worked out from the reply's MIME type and the body's
 * header, and decides whether a still image is redrawn into a bitmap of its own. decodingPlanFor
 * offers the same plan to callers without decoding anything. Coding and copying carry the scale
 * and the inflation flag.
 */
#include "httpclient/HcImageResponseSerializer.h"

#include "codec/image/image_decoding.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/collections.h"
#include "platform/net/network_errors.h"
#include "platform/ui/device.h"

namespace talvenor {

namespace {

// The same keys are used by encodeWithCoder and initWithCoder, so they must stay in step.
constexpr std::string_view kImageScaleKey = "imageScale";
constexpr std::string_view kInflatesKey = "automaticallyInflatesResponseImage";

// The decoded pixels drawn once into a bitmap of their own at `scale`.
std::shared_ptr<platform::Image> inflated(const platform::Image& decoded, double scale) {
  // Builds a new image from the decoded pixel width, height and RGBA bytes, with the same scale
  // the decoder was given.
  return platform::Image::imageWithPixels(decoded.pixelWidth(), decoded.pixelHeight(), decoded.rgba(), scale);
}

// A body of an image type that does not decode (or not within the limits)
// is a failed reply, not a successful one without an image.
platform::ErrorRef imageDecodingError() {
  // The English text serves as both the lookup key and the fallback in the main bundle.
  const std::string description = "The image could not be decoded.";
  auto userInfo = platform::Dictionary::make(
      {{std::string(platform::NSLocalizedDescriptionKey),
        platform::Value(platform::Bundle::mainBundle()->localizedStringForKey(description, description, ""))}});
  return std::make_shared<platform::Error>(std::string(HcURLResponseSerializationErrorDomain),
                                           platform::NSURLErrorCannotDecodeContentData, userInfo->copy());
}

}  // namespace

std::shared_ptr<HcImageResponseSerializer> HcImageResponseSerializer::serializer() {
  return std::make_shared<HcImageResponseSerializer>();
}

// The scale is read once, when the serializer is built.
HcImageResponseSerializer::HcImageResponseSerializer()
    : imageScale_(static_cast<float>(platform::Screen::mainScreen().scale())) {
  // Only the formats the decoder reads: a type it cannot read would be
  // accepted and then answered with no image and no error.
  setAcceptableContentTypes(
      ContentTypes{"image/jpeg", "image/gif", "image/png", "image/bmp", "image/x-bmp", "image/x-win-bitmap"});
}

HcImageResponseSerializer::DecodingPlan HcImageResponseSerializer::decodingPlanFor(
    const platform::URLResponseRef& response, const platform::Data& data) const {
  // Only the header is read from the body, and it goes through the same planFor that
  // responseObjectForResponse uses.
  return planFor(response, RemoteImageHeader::read(data));
}

HcImageResponseSerializer::DecodingPlan HcImageResponseSerializer::planFor(const platform::URLResponseRef& response,
                                                                          const RemoteImageHeader& header) const {
  // With no response or no MIME type the string is empty, which matches no direct path, so the
  // plan stays General.
  const std::string mimeType = response && response->MIMEType() ? *response->MIMEType() : "";
  DecodingPlan plan;
  // The declared type and the sniffed header must agree: a PNG body served as "image/jpeg" takes
  // the General path.
  if (mimeType == "image/png" && header.format == RemoteImageHeader::Format::PNG) {
    plan.path = DecodingPath::DirectPNG;
  } else if (mimeType == "image/jpeg" && header.format == RemoteImageHeader::Format::JPEG && !header.isCMYK()) {
    plan.path = DecodingPath::DirectJPEG;
  }
  // Widened before multiplying. For example, 1024 x 1024 = 1048576 equals the cap and inflates,
  // while 1025 x 1024 does not.
  const long long pixels = static_cast<long long>(header.pixelWidth) * header.pixelHeight;
  plan.inflates = automaticallyInflatesResponseImage_ && header.hasSize() && header.frameCount < 2 &&
                  pixels <= kMaximumInflatedPixels && header.bitsPerComponent() <= 8;
  return plan;
}

platform::Value HcImageResponseSerializer::responseObjectForResponse(const platform::URLResponseRef& response,
                                                                     const std::optional<platform::Data>& data,
                                                                     platform::ErrorRef* error) const {
  // When the gate refuses, it may already have set *error, and nothing is decoded.
  if (!passesValidationGate(response, data, error)) return platform::Value();
  // An absent or empty body gives no image, and *error is left as the gate left it.
  if (!data || data->empty()) return platform::Value();
  // Every path goes through the one limited decoder; the plan decides
  // whether the result is inflated.
  const RemoteImageHeader header = RemoteImageHeader::read(*data);
  // Null means the body did not decode, or fell outside the decoder's limits.
  auto decoded = decodeImageWithinLimits(*data, header, imageScale_);
  if (!decoded) {
    // The decoding error wraps whatever the gate left in *error, such as a status error.
    if (error) *error = HcErrorWithUnderlyingError(imageDecodingError(), *error);
    return platform::Value();
  }
  // Only a result with no frame list is inflated, and only when the plan allows it; any other
  // result is returned as decoded.
  if (decoded->images().empty() && planFor(response, header).inflates) {
    return platform::Value(inflated(*decoded, imageScale_));
  }
  return platform::Value(decoded);
}

void HcImageResponseSerializer::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // The base class writes its keys first; the same order holds when decoding.
  HcHTTPResponseSerializer::encodeWithCoder(coder);
  coder.encodeFloat(imageScale_, kImageScaleKey);
  coder.encodeBool(automaticallyInflatesResponseImage_, kInflatesKey);
}

bool HcImageResponseSerializer::initWithCoder(platform::KeyedUnarchiver& coder) {
  // If the base refuses the archive, scale and flag keep their previous values.
  if (!HcHTTPResponseSerializer::initWithCoder(coder)) return false;
  imageScale_ = coder.decodeFloatForKey(kImageScaleKey);
  automaticallyInflatesResponseImage_ = coder.decodeBoolForKey(kInflatesKey);
  return true;
}

std::shared_ptr<HcHTTPResponseSerializer> HcImageResponseSerializer::copy() const {
  // Built through serializer(), so base-class settings come from the constructor rather than from
  // this object; only the two fields below are carried over.
  auto fresh = serializer();
  fresh->imageScale_ = imageScale_;
  fresh->automaticallyInflatesResponseImage_ = automaticallyInflatesResponseImage_;
  return fresh;
}

}  // namespace talvenor
