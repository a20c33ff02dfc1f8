#pragma once
// Work shared among threads where the standard library has them: the Windows plug-in is built
// with the win32 thread model, which has no std::thread, and there the work runs in the calling
// thread. The split of the work never depends on the threads, so neither does any result.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <vector>

#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#define QX_BONDS_THREADS 1
#include <mutex>
#include <system_error>
#include <thread>
#else
#define QX_BONDS_THREADS 0
#endif

namespace qx {

inline constexpr std::size_t kMaxWorkThreads = 16;

// Calls work(k) for every k in [0, count), on up to kMaxWorkThreads threads when threaded is
// true (each k once, in no fixed order); the first exception a call throws is thrown again
// here, after every thread has ended.
template <class Work>
void forEachShared(std::size_t count, [[maybe_unused]] bool threaded, Work&& work) {
    std::size_t threads = 1;
#if QX_BONDS_THREADS
    if (threaded) threads = std::min<std::size_t>({std::thread::hardware_concurrency(), kMaxWorkThreads, count});
#endif
    if (threads <= 1) {
        for (std::size_t k = 0; k < count; ++k) work(k);
        return;
    }
#if QX_BONDS_THREADS
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto loop = [&] {
        try {
            for (std::size_t k = next++; k < count; k = next++) work(k);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> pool;
    try {
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(loop);
    } catch (const std::system_error&) {
        // No more threads: those started and this one do the rest.
    }
    loop();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
#endif
}

}  // namespace qx
