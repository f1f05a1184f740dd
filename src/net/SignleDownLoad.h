// SignleDownLoad: the application's one downloader of bank packages. A bank
// is an update file and a list of parts, each part a zip holding one file.
// The downloader fetches a bank's parts strictly one after another over the
// request engine, resumes an interrupted part with a Range request, unpacks
// each part into the bank folder as soon as it has arrived, remembers the
// next part's index across runs (the resume record "question<K><E>.plist",
// key {"questionId"}), and tells the screens about progress by
// notifications. It also fetches one bank's update file for the update
// check and hands the finished file to its delegate.
//
// Part downloads and the update-file download keep separate state (request,
// partial file, paths), so an update check during a part download disturbs
// neither; the size, progress and path properties describe the part, and
// only its current transfer: where the reply starts in the part, the bytes
// of that reply since, and the part's whole length.
//
// Packages are zips and must stay byte ranges of the files on the server,
// so the downloader asks for the identity encoding, decodes a gzip reply
// that comes anyway and takes replies as PackageReply judges them.
// Redirects are followed (Range and the encoding go along), and only the
// final reply counts. Bytes are written through to the partial file as they
// arrive, so a stop or a dropped connection resumes with "Range" from
// there. A 416 whose Content-Range total is the partial file's length
// completes the part with what is on disk; any other 416, or a 206 that
// does not continue the partial file, discards the partial file.
//
// A part counts as done only when its archive unpacks into the bank
// folder; then its archive is removed (the database part's too: nothing
// reads it again). A failed part (a refused reply, a dropped connection, an
// archive that does not unpack) keeps the resume record at that part, is
// reported to the delegate (downLoadFailed) and by the notification
// kDownloadFailedNotification, and keeps its partial file unless the file
// is wrong; a part that does not unpack loses its file, so the next start
// fetches it afresh.
//
// Names from outside become URLs and file names: the exam id and each
// segment of a part entry are percent-escaped as path segments, and only the
// entry's last segment, checked by the store, names a file.
//
// Thread safety: main thread only, as are the request callbacks it
// receives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/PackageReply.h"
#include "net/WireHTTPRequestDelegate.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor {

class WireDataDecompressor;
class WireHTTPRequest;
class WireNetworkQueue;
namespace platform {
class FileHandle;
}

// Posted after each finished part except the last, with {"AMONG": the
// number of parts, as decimal text}.
inline constexpr const char* kAddProgressNotification = "ADDPROGRESS";
inline constexpr const char* kAmongKey = "AMONG";
// Posted when a start finds no part left: the bank is complete.
inline constexpr const char* kSetProgressNotification = "SETPROGRESS";
// Posted when a part fails, with {"examid": the bank, "index": the failed
// part's index, as decimal text}.
inline constexpr const char* kDownloadFailedNotification = "DOWNLOADFAILED";

class SignleDownLoadDelegate {
 public:
  virtual ~SignleDownLoadDelegate() = default;
  virtual void getProgress(float progress) { (void)progress; }
  // The finished update file's path.
  virtual void downLoadFinish(const std::string& path) = 0;
  // A part or the update file of the bank failed; the download stopped.
  virtual void downLoadFailed(const std::string& examId) { (void)examId; }
};

class SignleDownLoad final : public WireHTTPRequestDelegate, public std::enable_shared_from_this<SignleDownLoad> {
 public:
  static constexpr double kUpdateFileTimeout = 30;  // seconds

  // The shared downloader, made on first use.
  static std::shared_ptr<SignleDownLoad> sampleSignleDownLoad();

  ~SignleDownLoad() override;
  SignleDownLoad(const SignleDownLoad&) = delete;
  SignleDownLoad& operator=(const SignleDownLoad&) = delete;

  // Starts or continues the bank's parts (entries such as "/41.db").
  // With no part left posts kSetProgressNotification and shows "下载完成";
  // otherwise does nothing more unless pasuse is set.
  void startDownLoad(const platform::ArrayRef& parts, const std::string& examId);
  // Fetches one update file into the bank folder; the delegate gets its
  // path.
  void startXmlDownload(const std::string& url, const std::string& examId);
  // Stops the part in flight and keeps its bytes in the partial file, so
  // the next start resumes with a Range request.
  void requestStop();
  // Zeroes sizes and progress, drops the paths and forgets the shared
  // downloader (the next sampleSignleDownLoad makes a new one).
  void clear();

  // The URL of one part: the package host, "/", the escaped exam id, the
  // escaped entry and "._.zip".
  static std::string partURL(const std::string& examId, const std::string& entry);
  // The URL of a file at the top of the bank's package, such as its list
  // package "update.xml._.zip": the package host, "/", the escaped exam
  // id, "/" and the escaped name.
  static std::string packageFileURL(const std::string& examId, const std::string& name);

  // ---- Properties ----
  bool canuse() const { return canuse_; }
  void setCanuse(bool on) { canuse_ = on; }
  bool pasuse() const { return pasuse_; }
  void setPasuse(bool on) { pasuse_ = on; }
  float allSize() const { return allSize_; }
  void setAllSize(float size) { allSize_ = size; }
  float curSize() const { return curSize_; }
  void setCurSize(float size) { curSize_ = size; }
  float progress() const { return progress_; }
  void setProgress(float progress) { progress_ = progress; }
  const std::string& curTempFilePath() const { return part_.tempPath; }
  void setCurTempFilePath(std::string path) { part_.tempPath = std::move(path); }
  const std::string& curFilePath() const { return part_.filePath; }
  void setCurFilePath(std::string path) { part_.filePath = std::move(path); }
  const platform::ArrayRef& mut_arr() const { return mut_arr_; }
  void setMut_arr(platform::ArrayRef parts) { mut_arr_ = std::move(parts); }
  const std::shared_ptr<WireNetworkQueue>& netWorkQueue() const { return netWorkQueue_; }
  void setNetWorkQueue(std::shared_ptr<WireNetworkQueue> queue) { netWorkQueue_ = std::move(queue); }
  std::shared_ptr<SignleDownLoadDelegate> delegate() const { return delegate_.lock(); }
  // Not retained.
  void setDelegate(const std::shared_ptr<SignleDownLoadDelegate>& delegate) { delegate_ = delegate; }

  // The index of the part being fetched, and whether the last transfer was
  // stopped, failed or finished.
  int index() const { return index_; }
  bool isStop() const { return isStop_; }
  // Whether a part or an update file is on its way now (its request sent
  // and not yet finished, failed or stopped).
  bool isFetching() const { return part_.request || update_.request; }
  // The bank of the update file fetched last: the one a downLoadFinish
  // belongs to.
  const std::string& updateExamId() const { return updateExamId_; }

  // ---- WireHTTPRequestDelegate ----
  bool respondsToSelector(WireSelector selector) const override;
  void requestDidReceiveResponseHeaders(WireHTTPRequest& request, const platform::DictionaryRef& headers) override;
  void requestWillRedirectToURL(WireHTTPRequest& request, const platform::URL& newURL) override;
  void requestDidReceiveData(WireHTTPRequest& request, const platform::Data& data) override;
  void requestFinished(WireHTTPRequest& request) override;
  void requestFailed(WireHTTPRequest& request) override;

 private:
  // One download in flight: a part or the update file.
  struct Transfer {
    Transfer();
    ~Transfer();
    Transfer(Transfer&&) noexcept;
    Transfer& operator=(Transfer&&) noexcept;

    std::shared_ptr<WireHTTPRequest> request;
    std::string filePath;    // the finished file
    std::string tempPath;    // the partial file
    // The request asked for the rest of the partial file, from this byte.
    // A reply (the engine may retry once) continues from here, whatever
    // arrived before it.
    std::optional<std::uint64_t> rangeStart;
    std::string range;  // the "Range" value sent
    bool redirecting = false;  // the last reply is a redirect: its body is not the file
    bool refused = false;      // the reply was not acceptable; its body is dropped
    std::unique_ptr<platform::FileHandle> file;       // the partial file, open while a body arrives
    std::shared_ptr<WireDataDecompressor> inflater;   // set while a gzip body arrives
    std::optional<std::uint64_t> fileLength;          // the whole file's length, when the reply says
  };
  // How a transfer ended when it did not finish.
  enum class PartialFile { kKeep, kDiscard };

  SignleDownLoad() = default;

  // "<K><E>": K the user id, or "0" when nobody is signed in.
  static std::string resumeKey(const std::string& examId);
  int readResumeIndex(const std::string& examId) const;
  void writeResumeIndex(int index) const;

  Transfer* transferOf(const WireHTTPRequest& request);
  // Judges the reply of a transfer's request and acts on it: waits for a
  // redirect's target, opens the partial file for a body, completes a part
  // already whole, fetches a wrong one again, or fails the transfer.
  void takeReply(Transfer& transfer, WireHTTPRequest& request, const platform::DictionaryRef& headers);
  // Sends the part request for the current index, asking for the rest of
  // the partial file when `resume` is set.
  void requestPart(bool resume);
  // The headers every package request carries, again after a redirect.
  static void addPackageHeaders(WireHTTPRequest& request, const Transfer& transfer);
  // Opens the partial file for the body of an accepted reply.
  bool openPartialFile(Transfer& transfer, const PackageReply& reply);
  // Writes one chunk of the body, decoded when needed; false on failure.
  bool writeChunk(Transfer& transfer, const platform::Data& data);
  // Closes the partial file; true when it holds the whole file as far as
  // the reply told.
  bool closePartialFile(Transfer& transfer);
  // Moves the whole partial file to the finished path.
  static bool installFinishedFile(const Transfer& transfer);
  void finishPart();
  void finishUpdateFile();
  // Stops the part at the current index and reports it.
  void failPart(PartialFile partial);
  void failUpdateFile();
  void fail(Transfer& transfer, PartialFile partial);

  Transfer part_;
  Transfer update_;
  std::string updateExamId_;
  std::string curExamid_;
  int index_ = 0;
  bool isdownload_ = false;
  bool isStop_ = false;
  bool canuse_ = false;
  bool pasuse_ = false;
  float allSize_ = 0;
  float curSize_ = 0;
  float progress_ = 0;
  platform::ArrayRef mut_arr_;
  std::shared_ptr<WireNetworkQueue> netWorkQueue_;
  std::weak_ptr<SignleDownLoadDelegate> delegate_;
};

}  // namespace talvenor
