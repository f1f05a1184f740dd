// The Pim SDK's log: every line goes to standard output and to
// Documents/"PimApi.log", stamped with the local time and marked
// "-PIMAPI- ", followed by the calling source file's name and line.
//
// The file is opened on the first line of the process and kept open; a
// file grown past 1048576 bytes is first cut back to its last 524288 bytes
// (through Documents/"PimApiTemp.log"), and each opening writes a
// "BEGIN LOG" header. Both files are created owner-only (0600). The values
// of secrets in URLs ("access_token", "token_key", "openid", "serial",
// "skey", "uin") are written as "***". The log never fails its caller: a
// file that cannot be opened silences the file output only.
//
// Thread safety: main thread only.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/format.h"

namespace talvenor {

namespace pim_api_log {

inline constexpr const char* kFileName = "PimApi.log";
inline constexpr const char* kTemporaryFileName = "PimApiTemp.log";
inline constexpr std::uint64_t kCutAbove = 1048576;  // bytes
inline constexpr std::uint64_t kKeptWhenCut = 524288;  // bytes

// Writes one line of `message` for the given source path and line.
void write(std::string_view sourcePath, int line, std::string_view message);
// Closes the file; the next line opens it again (in the current sandbox).
void closeFile();
// `text` with the values of the secret keys replaced by "***".
std::string redacted(std::string_view text);

}  // namespace pim_api_log

// The log call of the Pim SDK: a format of the platform's formatter and its
// values.
template <typename... Args>
void PimApiLog(std::string_view sourcePath, int line, std::string_view format, Args&&... args) {
  pim_api_log::write(sourcePath, line, platform::format(format, std::forward<Args>(args)...));
}

}  // namespace talvenor

// Logs with the calling file and line.
#define PIM_API_LOG(...) ::talvenor::PimApiLog(__FILE__, __LINE__, __VA_ARGS__)
