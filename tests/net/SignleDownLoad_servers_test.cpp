// The bank package downloader against servers and networks that misbehave:
// compressed replies, redirects to a mirror, a part already whole, a wrong
// partial file, connections cut midway, error pages and archives that do
// not unpack, and malformed ranges. Each case starts at the large part of
// the bank and ends with the part installed byte for byte, or with the
// failure reported and nothing installed or written outside the bank
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec/zip/zip_bundle.h"
#include "codec/zip/zip_extraction_limits.h"
#include "net/SignleDownLoad.h"
#include "signle_download_fixture.h"
#include "store/TalvenorClient.h"
#include "support/run_until.h"

namespace talvenor::testing {
namespace {

// Redirects point here; SetUp copies the large part's package to this path so the mirror serves
// the same bytes as the original.
const std::string kMirrorPath = std::string("/mirror") + kBigPart;
// kCompleted is what a start announces when it installs the large part; kFailed is what a start
// announces when the part fails.
const std::vector<std::string> kCompleted = {"ADDPROGRESS 3", "SETPROGRESS"};
const std::vector<std::string> kFailed = {"DOWNLOADFAILED"};

// One entry for zipOf: the name stored inside the archive and the bytes stored under it.
struct ZipEntrySource {
  std::string name;
  std::string content;
};

// Declared ahead because FaultCase holds functions that take ServerFaultTest&, and the class is
// defined after FaultCase.
class ServerFaultTest;

// One row of the fault table: arrange prepares disk and server before the first start, and the
// other fields are what run compares once every start has settled.
struct FaultCase {
  const char* name;
  std::function<void(ServerFaultTest&)> arrange;
  // How many times run calls startAndSettle; the knobs are cleared after each, so only the first
  // start meets the fault.
  int starts;
  std::vector<std::string> events;
  // The expected resumeIndex() at the end: "3" once the large part is installed, "1" when the bank
  // stays stopped at the large part.
  const char* record;
  bool installed;      // else: failed, and the large part is not installed
  bool partialLeft;    // the partial file of the large part is there at the end
  // What the server saw, or other figures of the case.
  std::function<void(ServerFaultTest&)> check;
};

// Runs each FaultCase against the shared fixture, resetting the downloader, server and bank folder
// between cases so one case's leftovers cannot satisfy the next.
class ServerFaultTest : public SignleDownLoadTest {
 protected:
  void SetUp() override {
    SignleDownLoadTest::SetUp();
    // kBigPart + 1 and substr(1) drop the leading slash, because joining an absolute path onto
    // packages_ would replace packages_ instead of nesting below it.
    fs::create_directories((packages_ / kMirrorPath.substr(1)).parent_path());
    fs::copy_file(packages_ / (kBigPart + 1), packages_ / kMirrorPath.substr(1));
  }
  void TearDown() override {
    // The extraction limits are process-wide, and one case lowers them, so they are put back
    // before the base fixture tears down.
    ZipExtractionLimits::setCurrent(savedLimits_);
    SignleDownLoadTest::TearDown();
  }

  // Forgets everything a case did: the bank folder, the resume record, the
  // knobs, the server's records and what the downloader announced.
  void resetForCase() {
    downloader_->requestStop();
    downloader_->clear();
    // A fresh downloader and receiver per case, so that announcements, failedBank and
    // figuresAtFailure from an earlier case do not leak into the next.
    downloader_ = SignleDownLoad::sampleSignleDownLoad();
    receiver_ = std::make_shared<DownloadReceiver>();
    downloader_->setDelegate(receiver_);
    server().knobs().clear();
    server().requests().clear();
    // Undoes the limits lowered by the "larger than the extraction limits" case before the next
    // case arranges its own faults.
    ZipExtractionLimits::setCurrent(savedLimits_);
    fs::remove_all(bankFolder());
    events_.clear();
    // Sets the resume record so that the start begins at the large part; the bank folder was just
    // removed, so no partial file survives from the previous case.
    resumeAtBigPart();
  }

  // A zip holding the given entries, as bytes.
  std::string zipOf(const std::vector<ZipEntrySource>& entries) const {
    // Each entry's bytes go to a numbered source file and are added under entry.name, so names
    // such as "../.." or the bank name never have to be valid paths on disk.
    const fs::path folder = fs::path(sandbox().temporary()) / "zip-sources";
    fs::create_directories(folder);
    const fs::path archive = folder / "made.zip";
    ZipBundle zip;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(zip.CreateZipFile2(archive.string()));
    int n = 0;
    for (const ZipEntrySource& entry : entries) {
      const fs::path source = folder / std::to_string(n++);
      std::ofstream(source, std::ios::binary) << entry.content;
      EXPECT_TRUE(zip.addFileToZip(source.string(), entry.name)) << entry.name;
    }
    EXPECT_TRUE(zip.CloseZipFile2());
    return readText(archive);
  }

  // Every file below the sandbox outside the bank folder and the resume
  // records' folder, to show that a failed part wrote nothing elsewhere.
  std::set<std::string> filesOutsideTheBank() const {
    std::set<std::string> found;
    // Walks all of caches(); the rfind(…, 0) == 0 test is a prefix match, so anything at or below
    // the bank folder is skipped.
    for (const auto& entry : fs::recursive_directory_iterator(sandbox().caches())) {
      const std::string path = entry.path().string();
      if (path.rfind(bankFolder().string(), 0) == 0) continue;
      found.insert(path);
    }
    return found;
  }

  // A knob that answers every request whose path starts with kBigPart with this status, content
  // type, body and headers instead of the served file.
  static standin::Knob cannedReply(int status, std::string contentType, std::string body,
                                   std::vector<std::pair<std::string, std::string>> headers = {}) {
    standin::Knob knob;
    knob.pathPrefix = kBigPart;
    knob.reply = standin::CannedReply{status, std::move(contentType), std::move(body), std::move(headers)};
    return knob;
  }

  // The table of faults; a case reaches the fixture's helpers.
  std::vector<FaultCase> cases();
  void run(const FaultCase& c);

  ZipExtractionLimits savedLimits_ = ZipExtractionLimits::current();
};

std::vector<FaultCase> ServerFaultTest::cases() {
  // package is the large part's archive bytes and size is its length as decimal text, used to
  // build the expected Range and Content-Range values.
  const std::string package = bigPackage();
  const std::string size = std::to_string(package.size());
  // Lists the Range header of each request to path in arrival order, with "none" for a request
  // that carried none, such as a first full fetch.
  const auto ranges = [this](const std::string& path) {
    std::vector<std::string> seen;
    for (const auto& request : server().requests().to(path)) {
      seen.push_back(request.hasHeader("Range") ? request.header("Range") : "none");
    }
    return seen;
  };
  // Every request to path must have asked for Accept-Encoding: identity.
  const auto askedForIdentity = [this](const std::string& path) {
    for (const auto& request : server().requests().to(path)) EXPECT_EQ(request.header("Accept-Encoding"), "identity");
  };
  // With 100000 bytes saved, the large part redirects to the mirror; both the original and the
  // mirror must see bytes=100000-, and the part is then installed with no partial file left.
  const auto redirectCase = [&](const char* name, int status) {
    return FaultCase{name,
                     [status](ServerFaultTest& t) {
                       t.savePartial(t.bigPackage().substr(0, 100000));
                       t.server().knobs().add(standin::Knob::redirect(kBigPart, status, kMirrorPath));
                     },
                     1, kCompleted, "3", true, false,
                     [=](ServerFaultTest&) {
                       EXPECT_EQ(ranges(kBigPart), std::vector<std::string>{"bytes=100000-"});
                       EXPECT_EQ(ranges(kMirrorPath), std::vector<std::string>{"bytes=100000-"});
                       askedForIdentity(kMirrorPath);
                     }};
  };
  // With 1000 bytes saved, the server answers 206 with the remaining bytes but with the given
  // Content-Range headers; the part fails, the record stays "1", and the partial file is gone.
  const auto refusedRange = [&](const char* name, std::vector<std::pair<std::string, std::string>> headers) {
    return FaultCase{name,
                     [headers, package](ServerFaultTest& t) {
                       t.savePartial(package.substr(0, 1000));
                       t.server().knobs().add(cannedReply(206, "application/zip", package.substr(1000), headers));
                     },
                     1, kFailed, "1", false, false,
                     [=](ServerFaultTest&) { EXPECT_EQ(ranges(kBigPart), std::vector<std::string>{"bytes=1000-"}); }};
  };
  // The server answers 200 with this body; body(t) is called inside arrange, so it can use fixture
  // helpers such as zipOf.
  const auto badArchive = [&](const char* name, std::function<std::string(ServerFaultTest&)> body) {
    return FaultCase{name,
                     [body](ServerFaultTest& t) {
                       t.server().knobs().add(cannedReply(200, "application/zip", body(t)));
                     },
                     1, kFailed, "1", false, false, nullptr};
  };

  return {
      {"a compressed reply is decoded",
       [](ServerFaultTest& t) {
         // The knob gzips the body even though the request asked for identity; the part must still
         // install byte for byte.
         standin::Knob gzip;
         gzip.pathPrefix = kBigPart;
         gzip.gzipBody = true;
         t.server().knobs().add(gzip);
       },
       1, kCompleted, "3", true, false,
       [=](ServerFaultTest&) {
         EXPECT_EQ(ranges(kBigPart), std::vector<std::string>{"none"});
         askedForIdentity(kBigPart);
       }},
      {"a compressed reply to a resumed part replaces the saved bytes",
       [](ServerFaultTest& t) {
         // Resumes from 5000 bytes and asks for bytes=5000-, yet the gzipped reply must not leave
         // the saved bytes in front of the decoded data.
         t.savePartial(t.bigPackage().substr(0, 5000));
         standin::Knob gzip;
         gzip.pathPrefix = kBigPart;
         gzip.gzipBody = true;
         t.server().knobs().add(gzip);
       },
       1, kCompleted, "3", true, false,
       [=](ServerFaultTest&) { EXPECT_EQ(ranges(kBigPart), std::vector<std::string>{"bytes=5000-"}); }},
      redirectCase("a 302 to a mirror carries Range along", 302),
      redirectCase("a 307 to a mirror carries Range along", 307),
      {"a 416 with the whole part saved completes it from disk",
       [](ServerFaultTest& t) { t.savePartial(t.bigPackage()); }, 1, kCompleted, "3", true, false,
       [=](ServerFaultTest&) { EXPECT_EQ(ranges(kBigPart), std::vector<std::string>{"bytes=" + size + "-"}); }},
      {"a 416 with a wrong partial file fetches the part again",
       [](ServerFaultTest& t) { t.savePartial(t.bigPackage() + "junk"); }, 1, kCompleted, "3", true, false,
       [=](ServerFaultTest&) {
         // The saved file is 4 bytes longer than the package, so the first request asks from size
         // + 4 (e.g. a size of 300000 gives bytes=300004-), and a second, Range-less request
         // fetches the part whole.
         EXPECT_EQ(ranges(kBigPart),
                   (std::vector<std::string>{"bytes=" + std::to_string(std::stoul(size) + 4) + "-", "none"}));
       }},
      {"a cut after N bytes resumes at N on the next start",
       [](ServerFaultTest& t) {
         standin::Knob cut;
         cut.pathPrefix = kBigPart;
         // The connection drops after 150000 bytes; the first start fails, and the second start
         // resumes from byte 150000 and installs.
         cut.dropAfterBytes = 150000;
         t.server().knobs().add(cut);
       },
       2, {"DOWNLOADFAILED", "ADDPROGRESS 3", "SETPROGRESS"}, "3", true, false,
       [=](ServerFaultTest& t) {
         EXPECT_EQ(ranges(kBigPart), (std::vector<std::string>{"none", "bytes=150000-"}));
         // figuresAtFailure holds the received and total sizes as floats when the failure was
         // reported; here that is 150000 of the whole package.
         EXPECT_EQ(t.receiver_->figuresAtFailure, std::make_pair(150000.0f, static_cast<float>(package.size())));
       }},
      badArchive("an HTML error page with status 200 fails the part",
                 [](ServerFaultTest&) { return std::string("<html><body><h1>Maintenance</h1></body></html>\n"); }),
      badArchive("an archive cut short fails the part",
                 [package](ServerFaultTest&) { return package.substr(0, package.size() / 2); }),
      badArchive("a zip with no entries fails the part", [](ServerFaultTest& t) { return t.zipOf({}); }),
      badArchive("a zip whose entry is named like the bank folder fails the part",
                 [](ServerFaultTest& t) { return t.zipOf({{kBank, "not the part"}}); }),
      badArchive("a zip whose entry climbs out of the bank folder fails the part",
                 [](ServerFaultTest& t) { return t.zipOf({{"../../77/big.bin", "outside"}}); }),
      {"a zip larger than the extraction limits fails the part",
       [](ServerFaultTest&) {
         ZipExtractionLimits limits = ZipExtractionLimits::current();
         // 1000 bytes is below what the real package unpacks to, so extraction is refused;
         // resetForCase and TearDown restore the limits.
         limits.maxTotalBytes = 1000;
         ZipExtractionLimits::setCurrent(limits);
       },
       1, kFailed, "1", false, false, nullptr},
      refusedRange("a 206 without Content-Range discards the partial file", {}),
      refusedRange("a 206 with a malformed Content-Range discards the partial file",
                   {{"Content-Range", "bytes 1000-x/" + size}}),
      refusedRange("a 206 with a range beyond the file discards the partial file",
                   {{"Content-Range", "bytes 1000-" + std::to_string(std::stoul(size) + 10) + "/" + size}}),
      {"a 206 that ends before the part does fails it and keeps the bytes",
       [package, size](ServerFaultTest& t) {
         // With 1000 bytes saved, the reply covers only bytes 1000-1999; the part fails but keeps
         // the appended bytes, so the partial file holds the package's first 2000 bytes.
         t.savePartial(package.substr(0, 1000));
         t.server().knobs().add(cannedReply(206, "application/zip", package.substr(1000, 1000),
                                            {{"Content-Range", "bytes 1000-1999/" + size}}));
       },
       1, kFailed, "1", false, true,
       [package](ServerFaultTest& t) { EXPECT_TRUE(sameBytes(readText(t.bigPartial()), package.substr(0, 2000))); }},
      refusedRange("a 206 at another offset discards the partial file",
                   {{"Content-Range", "bytes 2000-" + std::to_string(std::stoul(size) - 1) + "/" + size}}),
  };
}

void ServerFaultTest::run(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  resetForCase();
  c.arrange(*this);
  // Taken after arrange, so anything arrange itself wrote counts as part of the baseline.
  const std::set<std::string> outsideBefore = filesOutsideTheBank();
  for (int i = 0; i < c.starts; ++i) {
    ASSERT_TRUE(startAndSettle());
    // The knobs make the first start misbehave; later ones meet a sound server.
    server().knobs().clear();
  }

  EXPECT_EQ(events_, c.events);
  EXPECT_EQ(resumeIndex(), c.record);
  EXPECT_EQ(fs::exists(bigPartial()), c.partialLeft);
  // The large part's archive must never remain in the bank folder, whether the part was installed
  // or failed.
  EXPECT_FALSE(fs::exists(bankFolder() / "big.bin._.zip"));
  if (c.installed) {
    EXPECT_TRUE(sameBytes(readText(bankFolder() / "big.bin"), bigContent()));
    EXPECT_TRUE(fs::is_regular_file(bankFolder() / "moni.png"));
    // Only a case whose events include a failure, such as the cut-and-resume case, expects the
    // receiver to have recorded the bank as failed.
    const bool failedOnce = std::count(c.events.begin(), c.events.end(), kDownloadFailedNotification) > 0;
    EXPECT_EQ(receiver_->failedBank, failedOnce ? kBank : "");
  } else {
    EXPECT_EQ(receiver_->failedBank, kBank);
    // The bank keeps what it had: nothing but a kept partial file.
    std::vector<std::string> left;
    // directory_iterator order is unspecified, but the expected list holds at most one entry, so
    // order does not matter.
    for (const auto& entry : fs::directory_iterator(bankFolder())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, c.partialLeft ? std::vector<std::string>{kBigPartial} : std::vector<std::string>{});
    // Shows that a failed part wrote nothing new outside the bank folder.
    EXPECT_EQ(filesOutsideTheBank(), outsideBefore);
  }
  if (c.check) c.check(*this);
}

TEST_F(ServerFaultTest, EachFaultEndsInstalledByteForByteOrReportedWithNothingInstalled) {
  // All cases run in one test and in table order; resetForCase isolates each case, and
  // SCOPED_TRACE names whichever case failed.
  for (const FaultCase& c : cases()) run(c);
}

TEST_F(ServerFaultTest, APartCutAtFiveRandomPlacesResumesFromEachAndEndsIdentical) {
  const std::string package = bigPackage();
  // The seed is printed through SCOPED_TRACE, so a failing run can be repeated by fixing the seed.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Choosing from 1 to size - 1 means every cut leaves some bytes saved and some still to fetch.
  std::uniform_int_distribution<std::size_t> place(1, package.size() - 1);
  std::set<std::size_t> chosen;
  while (chosen.size() < 5) chosen.insert(place(random));
  resumeAtBigPart();

  std::size_t saved = 0;
  std::vector<std::string> expectedRanges;
  for (const std::size_t cutAt : chosen) {
    standin::Knob cut;
    cut.pathPrefix = kBigPart;
    // The drop counts bytes of this reply, which starts at saved; for example, saved 40000 and a
    // cut at 90000 drop after 50000, leaving 90000 on disk.
    cut.dropAfterBytes = cutAt - saved;
    const int id = server().knobs().add(cut);
    ASSERT_TRUE(startAndSettle());
    // Removed by id after the start, so the next start meets only its own cut.
    server().knobs().remove(id);
    // The first start has nothing saved, so it sends no Range.
    expectedRanges.push_back(saved == 0 ? "none" : "bytes=" + std::to_string(saved) + "-");
    ASSERT_EQ(events_.back(), kDownloadFailedNotification);
    EXPECT_EQ(resumeIndex(), "1");
    EXPECT_TRUE(sameBytes(readText(bigPartial()), package.substr(0, cutAt)));
    EXPECT_EQ(receiver_->figuresAtFailure, std::make_pair(static_cast<float>(cutAt), static_cast<float>(package.size())));
    saved = cutAt;
  }
  // The last start must ask from the final cut and finish the part.
  expectedRanges.push_back("bytes=" + std::to_string(saved) + "-");
  ASSERT_TRUE(startAndSettle());
  EXPECT_EQ(events_.back(), kSetProgressNotification);
  EXPECT_EQ(resumeIndex(), "3");
  EXPECT_TRUE(sameBytes(readText(bankFolder() / "big.bin"), bigContent()));
  EXPECT_FALSE(fs::exists(bigPartial()));

  std::vector<std::string> ranges;
  for (const auto& request : server().requests().to(kBigPart)) {
    ranges.push_back(request.hasHeader("Range") ? request.header("Range") : "none");
  }
  EXPECT_EQ(ranges, expectedRanges);
}

}  // namespace
}  // namespace talvenor::testing
