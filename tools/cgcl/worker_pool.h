// Work spread over the cores: each thread takes the next item as it comes
// free, so that a slow item holds up only its own thread.
#pragma once

#include <cstddef>
#include <functional>

namespace cgcl {

// Runs task for each index below count, on up to threads threads with the
// calling one among them, and returns when all are done. Where fewer threads
// can be started, the ones there are do the rest.
void RunOnThreads(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& task);

} // namespace cgcl
