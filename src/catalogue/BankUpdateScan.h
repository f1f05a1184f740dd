// BankUpdateScan: the update scan of the user's downloaded banks. It walks
// the banks of the user's database in database order, once, and for each
// downloaded bank (state "2") fetches the file-list package from the
// package host, unpacks the list beside the stored one ("tempupdate.xml"),
// and compares the two by path: a path that is new or whose version
// changed is marked for fetching again. A marked bank becomes "4" with
// isUpdate "1" in the database, its parts to fetch again go to its
// "updatefile" record {"update": paths}, and its saved row record
// ("Videoinfo") shows the update; the fetched list then replaces the
// stored one. Dropped paths mark nothing.
//
// A bank in another state is passed over; a list that cannot be fetched,
// unpacked or read leaves that bank as it was (the stored list stays) and
// the scan goes on with the next bank.
//
// The all-categories view starts one scan when it is created, and the
// older home page owns one too; each owner keeps its scan alive while it
// runs.
//
// Thread safety: main thread only; its requests report on the main
// thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/WireHTTPRequestDelegate.h"

namespace talvenor {

class WireHTTPRequest;
class WireNetworkQueue;

class BankUpdateScan final : public WireHTTPRequestDelegate, public std::enable_shared_from_this<BankUpdateScan> {
 public:
  // The list package every downloaded bank is checked against.
  static constexpr const char* kListPackageName = "update.xml._.zip";

  static std::shared_ptr<BankUpdateScan> make();
  ~BankUpdateScan() override;
  BankUpdateScan(const BankUpdateScan&) = delete;
  BankUpdateScan& operator=(const BankUpdateScan&) = delete;

  // Checks the banks from the current position on: fetches the list of the
  // next downloaded bank, or ends the scan when none is left. Does nothing
  // while a list is on its way or after the end.
  void startXmlDownload();

  // The versions of a list text, in order; an empty list for a text that
  // does not parse.
  static std::vector<std::string> AnalysisTheXmlWith(const std::optional<std::string>& text);
  // The paths of a list text ("\" made "/"); none for an empty or missing
  // text, or one that does not parse.
  static std::optional<std::vector<std::string>> AnalysisTheURLXmlWith(const std::optional<std::string>& text);

  // Whether every bank has been checked.
  bool ended() const { return ended_; }
  // The bank being checked.
  const std::string& currentExamId() const { return examId_; }
  // Called once, when the scan ends.
  void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }

  // ---- WireHTTPRequestDelegate ----
  void requestFinished(WireHTTPRequest& request) override;
  void requestFailed(WireHTTPRequest& request) override;

 private:
  BankUpdateScan() = default;

  // Starts the list fetch of the bank; false when it cannot be started.
  bool fetchList(const std::string& examId);
  // Compares the fetched list with the stored one and records the update.
  void takeFetchedList(const std::string& examId, const std::string& packagePath);
  // Moves on to the next bank.
  void next();
  void end();

  std::size_t index_ = 0;  // the position in the database's bank list
  std::string examId_;
  std::shared_ptr<WireNetworkQueue> queue_;
  std::shared_ptr<WireHTTPRequest> request_;
  bool ended_ = false;
  std::function<void()> onEnd_;
};

}  // namespace talvenor
