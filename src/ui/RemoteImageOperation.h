// The cancellable handle of an image load: what the image manager hands
// back for a load and what the downloader's operations are. Cancelling
// means the caller no longer wants the result; what else it stops depends
// on the kind of load.
//
// Thread safety: cancel() may be called from any thread.
#pragma once

namespace talvenor {

class RemoteImageOperation {
 public:
  virtual ~RemoteImageOperation() = default;
  virtual void cancel() = 0;
};

}  // namespace talvenor
