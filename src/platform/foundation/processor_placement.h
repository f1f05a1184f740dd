// Where a thread runs. The scheduler tends to wake a thread on the
// processor of the thread that woke it; a worker handed a job then runs
// in its submitter's place (the main loop, most often) until it blocks,
// however many processors are idle, and the submitter stalls for the
// whole job. A worker moves itself away instead.
//
// Thread safety: acts on the calling thread only.
#pragma once

namespace talvenor::platform {

// The processor the calling thread runs on; -1 when it cannot be told.
int currentProcessor();

// Moves the calling thread off `processor` when it runs there and another
// processor is allowed; the thread may go anywhere it was allowed to
// afterwards.
void leaveProcessor(int processor);

}  // namespace talvenor::platform
