/*
 * Hands out indices from one atomic counter shared by the threads, so an index goes to exactly one
 * of them without a queue or a lock.
 */
#include "cgcl/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace cgcl {

void RunOnThreads(std::size_t count, unsigned threads,
                  const std::function<void(std::size_t)>& task) {
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        for (std::size_t i; (i = next++) < count;)
            task(i);
    };
    const std::size_t workers = std::min<std::size_t>(threads, count);
    std::vector<std::thread> started;
    for (std::size_t t = 1; t < workers; ++t) {
        try {
            started.emplace_back(work);
        } catch (const std::system_error&) {
            break; // fewer threads only make it slower
        }
    }
    // The calling thread is the first worker, hence the loop from 1, and finishes the work even if
    // no other started.
    work();
    for (std::thread& t : started)
        t.join();
}

} // namespace cgcl
