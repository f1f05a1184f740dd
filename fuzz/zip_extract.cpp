// Fuzzes opening and extracting an archive with both wrappers into a fresh
// folder, under small extraction limits so that no input fills the disk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "codec/zip/zip_bundle.h"
#include "codec/zip/zip_extraction_limits.h"
#include "codec/zip/zip_utility.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  talvenor::ZipExtractionLimits::setCurrent({.maxTotalBytes = 1 << 20, .maxEntries = 64});
  std::string pattern = (fs::temp_directory_path() / "zip-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 0;
  const fs::path folder = pattern;
  const std::string archive = (folder / "input.zip").string();
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  talvenor::ZipBundle bundle;
  if (bundle.UnzipOpenFile(archive, "password")) {
    bundle.UnzipFileTo((folder / "bundle").string(), true);
    bundle.UnzipCloseFile();
  }
  talvenor::platform::ErrorRef error;
  talvenor::ZipUtility::unzipFileAtPath(archive, (folder / "utility").string(), true, "", &error);

  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
