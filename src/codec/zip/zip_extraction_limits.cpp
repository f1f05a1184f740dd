/*
 * One process-wide set of extraction limits sits behind a mutex; current() returns a copy taken
 * under the lock, so a later setCurrent() never changes the values an extraction already holds.
 */
#include "codec/zip/zip_extraction_limits.h"

#include <mutex>

namespace talvenor {

namespace {

std::mutex& limitsMutex() {
  static std::mutex mutex;
  return mutex;
}

ZipExtractionLimits& storedLimits() {
  static ZipExtractionLimits limits;
  return limits;
}

}  // namespace

ZipExtractionLimits ZipExtractionLimits::current() {
  std::lock_guard lock(limitsMutex());
  return storedLimits();
}

void ZipExtractionLimits::setCurrent(const ZipExtractionLimits& limits) {
  std::lock_guard lock(limitsMutex());
  storedLimits() = limits;
}

}  // namespace talvenor
