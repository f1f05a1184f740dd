/*
 * Turns failures into Cocoa-domain errors. fileError maps the errno through codeFor to a read or
 * write code and puts a POSIX-domain error, holding the errno and its strerror text, under
 * NSUnderlyingErrorKey. cocoaError builds one straight from a code, a description and a path.
 */
#include "platform/foundation/cocoa_error.h"

#include <cerrno>
#include <cstring>

namespace talvenor::platform {
namespace {

// The direction splits only some errnos. ENOENT gives 260 on read but 4 on write, while EEXIST,
// ENOTEMPTY, ENOSPC, EDQUOT and EROFS give write codes even for a read. Any other errno falls to
// the unknown code, 256 or 512.
long codeFor(int posixError, FileOperation operation) {
  const bool read = operation == FileOperation::Read;
  switch (posixError) {
    case ENOENT:
    case ENOTDIR:
      return read ? NSFileReadNoSuchFileError : NSFileNoSuchFileError;
    case EEXIST:
    case ENOTEMPTY:
      return NSFileWriteFileExistsError;
    case EACCES:
    case EPERM:
      return read ? NSFileReadNoPermissionError : NSFileWriteNoPermissionError;
    case ENAMETOOLONG:
    case EINVAL:
      return read ? NSFileReadInvalidFileNameError : NSFileWriteInvalidFileNameError;
    case ENOSPC:
    case EDQUOT:
      return NSFileWriteOutOfSpaceError;
    case EROFS:
      return NSFileWriteVolumeReadOnlyError;
    case EFBIG:
      return read ? NSFileReadTooLargeError : NSFileWriteOutOfSpaceError;
    default:
      return read ? NSFileReadUnknownError : NSFileWriteUnknownError;
  }
}

}  // namespace

ErrorRef fileError(int posixError, FileOperation operation, const std::string& path) {
  auto posix = Error::make(std::string(NSPOSIXErrorDomain), posixError, std::strerror(posixError));
  auto info = Dictionary::make(true);
  if (!path.empty()) info->setObject(path, NSFilePathErrorKey);
  info->setObject(Value(posix), NSUnderlyingErrorKey);
  return std::make_shared<Error>(std::string(NSCocoaErrorDomain), codeFor(posixError, operation), info);
}

ErrorRef cocoaError(long code, std::string description, const std::string& path) {
  auto info = Dictionary::make(true);
  if (!description.empty()) info->setObject(std::move(description), NSLocalizedDescriptionKey);
  if (!path.empty()) info->setObject(path, NSFilePathErrorKey);
  return std::make_shared<Error>(std::string(NSCocoaErrorDomain), code, info);
}

}  // namespace talvenor::platform
