#include "platform/foundation/processor_placement.h"

#include <sched.h>

namespace talvenor::platform {

int currentProcessor() { return sched_getcpu(); }

void leaveProcessor(int processor) {
  if (processor < 0 || sched_getcpu() != processor) return;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  cpu_set_t others = allowed;
  CPU_CLR(processor, &others);
  if (CPU_COUNT(&others) == 0) return;
  // Narrowing the thread's processors moves it at once; restoring them
  // leaves it where it went.
  if (sched_setaffinity(0, sizeof others, &others) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace talvenor::platform
