// Builds the stand-in's generated data at build time: the bank packages of
// every sample bank (servers/data/packages/<bank id>/update.xml, with the
// bank database built from the bank SQL, or from "vorq_update_<bank id>.sql"
// beside it when the bank has its own), the packages of a bank's next
// version into packages-next/ (from <bank id>/next/update.xml, when there
// is one), the PNG pictures listed in
// servers/data/web/images.list and the media files (videos, audio) listed
// in servers/data/web/media.list.
//
// Usage: standin_packer --sql <bank SQL> --data <data folder> --out <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "standin/packaging/bank_package.h"
#include "standin/packaging/png_image.h"

namespace fs = std::filesystem;
using namespace talvenor::standin;

namespace {

bool readText(const fs::path& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int failWith(const std::string& message) {
  std::fprintf(stderr, "standin_packer: %s\n", message.c_str());
  return 1;
}

bool writeFile(const fs::path& target, const std::vector<uint8_t>& content, std::string* error) {
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  if (!out) *error = "cannot write " + target.string();
  return static_cast<bool>(out);
}

// Calls `each` with every line of a list file but blank lines and lines
// starting with "#", until it answers false.
bool forEachListLine(const fs::path& list, const std::function<bool(const std::string&)>& each, std::string* error) {
  std::ifstream in(list);
  if (!in) {
    *error = "cannot read " + list.string();
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (!each(line)) return false;
  }
  return true;
}

// Each line of the list is "<path below the web root> <width> <height>".
bool writePictures(const fs::path& list, const fs::path& webRoot, std::string* error) {
  return forEachListLine(list, [&](const std::string& line) {
    std::istringstream fields(line);
    std::string path;
    int width = 0;
    int height = 0;
    if (!(fields >> path >> width >> height) || path.find("..") != std::string::npos || width <= 0 ||
        height <= 0 || width > 4096 || height > 4096) {
      *error = "bad picture line: " + line;
      return false;
    }
    return writeFile(webRoot / path, makePngImage(width, height, path), error);
  }, error);
}

// Each line of the list is a path below the web root.
bool writeMedia(const fs::path& list, const fs::path& webRoot, std::string* error) {
  return forEachListLine(list, [&](const std::string& path) {
    if (path.find("..") != std::string::npos || path[0] == '/') {
      *error = "bad media line: " + path;
      return false;
    }
    const fs::path target = webRoot / path;
    return writeFile(target, sampleMediaContent(target.filename().string()), error);
  }, error);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path sqlPath;
  fs::path dataDir;
  fs::path outDir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--sql") {
      sqlPath = argv[i + 1];
    } else if (option == "--data") {
      dataDir = argv[i + 1];
    } else if (option == "--out") {
      outDir = argv[i + 1];
    } else {
      return failWith("unknown option " + option);
    }
  }
  if (sqlPath.empty() || dataDir.empty() || outDir.empty()) {
    return failWith("usage: standin_packer --sql <bank SQL> --data <data folder> --out <folder>");
  }
  std::string sql;
  if (!readText(sqlPath, &sql)) return failWith("cannot read " + sqlPath.string());

  std::error_code ec;
  fs::remove_all(outDir / "packages", ec);
  fs::remove_all(outDir / "packages-next", ec);
  for (const auto& bank : fs::directory_iterator(dataDir / "packages")) {
    if (!bank.is_directory()) continue;
    BankSources sources;
    sources.bankId = bank.path().filename().string();
    sources.databaseSql = sql;
    const fs::path ownSql = sqlPath.parent_path() / ("vorq_update_" + sources.bankId + ".sql");
    if (fs::exists(ownSql) && !readText(ownSql, &sources.databaseSql)) {
      return failWith("cannot read " + ownSql.string());
    }
    if (!readText(bank.path() / "update.xml", &sources.updateXml)) {
      return failWith("cannot read " + (bank.path() / "update.xml").string());
    }
    std::string error;
    if (!writeBankPackages((outDir / "packages").string(), sources, &error)) return failWith(error);
    const fs::path next = bank.path() / "next" / "update.xml";
    if (!fs::exists(next)) continue;
    if (!readText(next, &sources.updateXml)) return failWith("cannot read " + next.string());
    if (!writeBankPackages((outDir / "packages-next").string(), sources, &error)) return failWith(error);
  }
  std::string error;
  if (!writePictures(dataDir / "web" / "images.list", outDir / "web", &error)) return failWith(error);
  if (!writeMedia(dataDir / "web" / "media.list", outDir / "web", &error)) return failWith(error);
  return 0;
}
