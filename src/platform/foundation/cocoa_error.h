// The platform's error domains and the Cocoa error codes that file,
// property-list and archive operations report, with helpers that turn a
// failed system call into the error the platform would give.
//
// Thread safety: free functions without shared state.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace talvenor::platform {

inline constexpr std::string_view NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::string_view NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

enum CocoaErrorCode : long {
  NSFileNoSuchFileError = 4,
  NSFileLockingError = 255,
  NSFileReadUnknownError = 256,
  NSFileReadNoPermissionError = 257,
  NSFileReadInvalidFileNameError = 258,
  NSFileReadCorruptFileError = 259,
  NSFileReadNoSuchFileError = 260,
  NSFileReadTooLargeError = 263,
  NSFileWriteUnknownError = 512,
  NSFileWriteNoPermissionError = 513,
  NSFileWriteInvalidFileNameError = 514,
  NSFileWriteFileExistsError = 516,
  NSFileWriteOutOfSpaceError = 640,
  NSFileWriteVolumeReadOnlyError = 642,
  NSPropertyListReadCorruptError = 3840,
  NSPropertyListReadUnknownVersionError = 3841,
  NSPropertyListWriteInvalidError = 3852,
  NSCoderReadCorruptError = 4864,
  NSCoderValueNotFoundError = 4865,
  NSCoderInvalidValueError = 4866,
};

// Which kind of operation failed: the same errno maps to a read code or a
// write code.
enum class FileOperation { Read, Write };

// A Cocoa-domain error for a failed system call on `path`: the code the
// platform uses for that errno, NSFilePath in the user info and the POSIX
// error as the underlying error.
ErrorRef fileError(int posixError, FileOperation operation, const std::string& path);

// A Cocoa-domain error with a code and a description.
ErrorRef cocoaError(long code, std::string description, const std::string& path = {});

// Stores `error` in *out when out is not null. Returns false, so callers can
// write `return fail(out, error);`.
inline bool fail(ErrorRef* out, ErrorRef error) {
  if (out) *out = std::move(error);
  return false;
}

}  // namespace talvenor::platform
