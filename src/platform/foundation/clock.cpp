/*
 * Keeps one process-wide clock behind a mutex. now() answers either the system time in fractional
 * seconds or a frozen virtual reading, and the advance calls move that reading forward only while
 * virtual mode is on.
 */
#include "platform/foundation/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace talvenor::platform {
namespace {

std::mutex g_clockMutex;
bool g_virtual = false;
double g_virtualNow = 0;

double systemNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

double Clock::now() {
  std::lock_guard lock(g_clockMutex);
  return g_virtual ? g_virtualNow : systemNow();
}

void Clock::setVirtual(bool on) {
  std::lock_guard lock(g_clockMutex);
  // Freezes at the system reading only when switching from off to on, so a repeated
  // setVirtual(true) keeps time already advanced.
  if (on && !g_virtual) g_virtualNow = systemNow();
  g_virtual = on;
}

bool Clock::isVirtual() {
  std::lock_guard lock(g_clockMutex);
  return g_virtual;
}

void Clock::advance(double seconds) {
  std::lock_guard lock(g_clockMutex);
  if (g_virtual && seconds > 0) g_virtualNow += seconds;
}

void Clock::advanceTo(double secondsSince1970) {
  std::lock_guard lock(g_clockMutex);
  if (g_virtual && secondsSince1970 > g_virtualNow) g_virtualNow = secondsSince1970;
}

}  // namespace talvenor::platform
