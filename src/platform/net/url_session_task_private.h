// The inside of a URL session task, shared by the task's own accessors and
// the session that runs it. Not part of the public interface.
//
// Thread safety: fields above the marker are guarded by `mutex`; the rest
// belong to the session's loader thread.
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/net/url_connection.h"
#include "platform/net/url_session.h"
#include "platform/net/url_session_task.h"

namespace talvenor::platform {

struct URLSessionTask::Private {
  std::mutex mutex;
  std::weak_ptr<URLSession> session;
  URLRequest current;
  URLResponseRef response;
  ErrorRef error;
  URLSessionTaskState state = URLSessionTaskState::Suspended;
  long long received = 0;
  long long sent = 0;
  long long expectedToSend = NSURLSessionTransferSizeUnknown;
  long long expectedToReceive = NSURLSessionTransferSizeUnknown;
  std::map<std::uint64_t, StateObserver> observers;
  std::uint64_t nextObserverToken = 1;
  // Changes of `state` made and not yet told, oldest first, each with the
  // observers there were when it was made.
  struct UntoldChange {
    URLSessionTaskState from = URLSessionTaskState::Suspended;
    URLSessionTaskState to = URLSessionTaskState::Suspended;
    std::vector<StateObserver> observers;
  };
  std::deque<UntoldChange> untoldChanges;
  bool tellingObservers = false;  // a thread is telling the observers of a change
  bool started = false;
  URLSession::DataCompletion dataCompletion;
  URLSession::DownloadCompletion downloadCompletion;

  // ---- loader thread only ----
  URLConnectionRef connection;
  std::shared_ptr<URLConnectionDelegate> connectionDelegate;
  Data collected;               // body for a completion handler
  std::FILE* file = nullptr;    // a download's temporary file
  std::string filePath;
  bool finished = false;        // the outcome has been reported
  Data heldWhileSuspended;      // body that arrived after suspend(), delivered on resume()
  // A download continued from resume data: the partial file and its
  // length, or why the resume data could not be used.
  std::string resumeFilePath;
  long long resumeOffset = -1;
  ErrorRef resumeError;
};

}  // namespace talvenor::platform
