// The request serializer's multipart forms: building a request with a
// streamed form body, and copying such a body into a file.
#include "httpclient/HcHTTPRequestSerializer.h"
#include "httpclient/HcQueryStringPair.h"
#include "httpclient/HcStreamingMultipartFormData.h"
#include "platform/foundation/charset.h"
#include "platform/foundation/dispatch.h"
#include "platform/net/network_errors.h"

namespace talvenor {

namespace {

using platform::URLRequest;
using platform::Value;

constexpr std::size_t kFileCopyBufferSize = 1024;

// The bytes a parameter value sends: data as it is, null as nothing, any
// other value as its description; nullopt when the encoding cannot hold
// the description.
std::optional<platform::Data> formFieldBytes(const Value& value, std::uint32_t stringEncoding) {
  if (const auto* data = value.asData()) return *data;
  if (value.isNilOrNull()) return platform::Data{};
  auto encoding = platform::encodingFromNumber(stringEncoding);
  if (!encoding) return std::nullopt;
  return platform::dataUsingEncoding(value.description(), *encoding);
}

// Writes all of `count` bytes; false when the stream fails.
bool writeAll(platform::OutputStream& output, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const long written = output.write(bytes, count);
    if (written <= 0 || output.streamError()) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies the input into the output through a small buffer; the first read
// or write error, or nullptr.
platform::ErrorRef copyStream(platform::InputStream& input, platform::OutputStream& output) {
  std::uint8_t buffer[kFileCopyBufferSize];
  while (input.hasBytesAvailable() && output.hasSpaceAvailable()) {
    const long read = input.read(buffer, sizeof buffer);
    if (input.streamError()) return input.streamError();
    if (read < 0) return platform::makeURLError(platform::NSURLErrorRequestBodyStreamExhausted);
    if (read == 0) break;
    if (!writeAll(output, buffer, static_cast<std::size_t>(read))) return output.streamError();
  }
  return nullptr;
}

}  // namespace

URLRequest HcHTTPRequestSerializer::multipartFormRequestWithMethod(std::string_view method, std::string_view URLString,
                                                                   const Value& parameters,
                                                                   const ConstructingBodyBlock& block,
                                                                   platform::ErrorRef* error) const {
  URLRequest plain = requestWithMethod(method, URLString, Value(), error).value_or(URLRequest());
  HcStreamingMultipartFormData form(std::move(plain), static_cast<std::uint32_t>(platform::Encoding::UTF8));
  if (!parameters.isAbsent()) {
    for (const auto& pair : queryPairsForKeyAndValue(Value(), parameters)) {
      if (auto bytes = formFieldBytes(pair.value(), stringEncoding_)) {
        form.appendPartWithFormData(*bytes, pair.field().description());
      }
    }
  }
  if (block) block(form);
  return form.requestByFinalizingMultipartFormData();
}

URLRequest HcHTTPRequestSerializer::requestWithMultipartFormRequest(const URLRequest& request,
                                                                    const platform::URL& fileURL,
                                                                    WriteCompletionHandler handler) const {
  URLRequest withoutStream = request;
  const auto& body = request.HTTPBodyStream();
  std::shared_ptr<platform::InputStream> input = body ? body->sourceStream() : nullptr;
  if (!input) return withoutStream;
  withoutStream.setHTTPBodyStream(nullptr);

  auto output = platform::OutputStream::outputStreamToFileAtPath(fileURL.path(), false);
  platform::DispatchQueue::global()->async([input, output, handler = std::move(handler)] {
    input->open();
    output->open();
    platform::ErrorRef error = output->streamError() ? output->streamError() : copyStream(*input, *output);
    output->close();
    input->close();
    if (handler) platform::DispatchQueue::main()->async([handler, error] { handler(error); });
  });
  return withoutStream;
}

}  // namespace talvenor
