// Peak memory of decoding the 1 MB catalogue-like reply: the strict decoder
// against RapidJSON's DOM (a fresh Document; from its Debian package, used
// here only). The decoder is made inside the measured parse, so its parse
// state and key cache count, as for the codec's one-shot functions
// (objectFromJSONString and the like) and for the first reply a thread of
// the HTTP client decodes; the HTTP client's JSON response serializer keeps
// that decoder for the thread's later replies, which do not make that state
// again. Each parse runs in a process of its own, forked once the text is
// made, so that neither inherits the other's heap; the figure is the
// growth of the process's peak resident size over its size before the
// parse, with the decoded document still held. Before the parse the child
// hands every free page of its heap back (malloc_trim), so that memory the
// parent freed while making the text cannot serve the parse without being
// counted; the application's heap setting holds on both sides.
//
// Run by hand: bench_json_memory [repetitions]. Prints the heap setting and
// one line per parser: the median and the range of the repetitions, in KiB;
// read the strict decoder's median divided by RapidJSON's.
#include <malloc.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "catalogue_reply.h"
#include "codec/json/json_decoder.h"
#include "platform/foundation/heap_setting.h"

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
long statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return -1;
}

// Resets the peak resident size to the current one.
bool resetPeak() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  return static_cast<bool>(clearRefs.flush());
}

// Runs the parse in a child process and answers the growth of its peak
// resident size in KiB, or -1.
long peakGrowthKiB(const std::function<bool()>& parse) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    long growth = -1;
    ::malloc_trim(0);
    if (resetPeak()) {
      const long before = statusKiB("VmRSS");
      if (parse()) growth = statusKiB("VmHWM") - before;
    }
    const bool sent = ::write(pipeEnds[1], &growth, sizeof growth) == sizeof growth;
    std::_Exit(sent ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  long growth = -1;
  if (pid < 0 || ::read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(pipeEnds[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return growth;
}

void measure(const char* name, int repetitions, const std::function<bool()>& parse) {
  std::vector<long> figures;
  for (int i = 0; i < repetitions; ++i) figures.push_back(peakGrowthKiB(parse));
  std::sort(figures.begin(), figures.end());
  std::printf("%-16s median %6ld KiB  (min %ld, max %ld, %d repetitions)\n", name, figures[figures.size() / 2],
              figures.front(), figures.back(), repetitions);
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string text = talvenor::bench::catalogueReply();
  std::printf("heap: %s\nreply: %zu bytes\n", talvenor::platform::heapSettingText().c_str(), text.size());
  measure("strict decoder", repetitions, [&] {
    talvenor::JSONDecoder decoder;
    static talvenor::platform::Value kept;  // held until the figure is read
    kept = decoder.objectWithUTF8String(text.data(), text.size());
    return !kept.isAbsent();
  });
  measure("RapidJSON DOM", repetitions, [&] {
    static rapidjson::Document document;  // held until the figure is read
    document.Parse(text.data(), text.size());
    return !document.HasParseError();
  });
  return 0;
}
