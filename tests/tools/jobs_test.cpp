// Worker processes (qxcli::runJobs): every job is delivered once, in the order of the jobs,
// with the output it wrote, also when jobs are handed to the workers several at a time and a
// worker dies with jobs queued on it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "qxext/cli_platform.hpp"

namespace {

struct Delivered {
    int job = 0;
    qxcli::JobNumbers numbers{};
    std::string out;
    std::string stopped;
};

std::string copied(const std::function<bool(std::FILE*)>& copy) {
    std::FILE* f = std::tmpfile();
    if (f == nullptr || !copy(f)) return "(not copied)";
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    const std::size_t n = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    text.resize(n);
    return text;
}

// Runs count jobs on workers; a job in dies ends the process running it.
std::vector<Delivered> runAll(int workers, int count, std::int64_t size, const std::vector<int>& dies,
                              const std::vector<int>& ownProcess) {
    const auto in = [](const std::vector<int>& jobs, int job) {
        for (int j : jobs) {
            if (j == job) return true;
        }
        return false;
    };
    std::vector<Delivered> delivered;
    qxcli::JobsCallbacks callbacks;
    callbacks.run = [&](int job, qxcli::JobContext& context) {
        std::fprintf(context.out, "job %d\n", job);
        if (in(dies, job)) {
            std::fflush(nullptr);
#if !defined(_WIN32)
            _exit(3);
#endif
        }
        return qxcli::JobNumbers{job, 1, 2, 3};
    };
    callbacks.done = [&](int job, const qxcli::JobNumbers& numbers, const std::function<bool(std::FILE*)>& copyOut,
                         const std::function<bool(std::FILE*)>& copyErr, const std::string& stopped) {
        copied(copyErr);
        delivered.push_back({job, numbers, copied(copyOut), stopped});
    };
    callbacks.ownProcess = [&](int job) { return in(ownProcess, job); };
    callbacks.size = [size](int) { return size; };
    EXPECT_TRUE(qxcli::runJobs(workers, count, callbacks));
    return delivered;
}

TEST(Jobs, SmallAndLargeJobsAreDeliveredInOrderEvenWhenWorkersDie) {
    if (!qxcli::canRunWorkers()) GTEST_SKIP() << "no worker processes on this platform";
    struct Case {
        int workers, count;
        std::int64_t size;  // of every job: small ones are queued ahead, large ones are not
        std::vector<int> dies, ownProcess;
    };
    const std::vector<Case> cases = {
        {3, 40, 10, {}, {}},
        {3, 40, 1 << 30, {}, {}},
        {2, 3, 10, {}, {}},
        // A worker dies in a job with more queued behind it, twice; a job's own process dies.
        {3, 60, 10, {5, 6, 31}, {}},
        {4, 30, 10, {9}, {9, 10}},
        {2, 12, 1 << 30, {0, 11}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Delivered> got = runAll(c.workers, c.count, c.size, c.dies, c.ownProcess);
        ASSERT_EQ(got.size(), static_cast<std::size_t>(c.count)) << c.workers << " " << c.count;
        for (int job = 0; job < c.count; ++job) {
            const Delivered& d = got[static_cast<std::size_t>(job)];
            EXPECT_EQ(d.job, job);
            bool dies = false, own = false;
            for (int j : c.dies) dies = dies || j == job;
            for (int j : c.ownProcess) own = own || j == job;
            // What a job wrote is delivered, unless the worker itself died in it (its output
            // range went with it); a job's own process that dies leaves what it wrote.
            EXPECT_EQ(d.out, dies && !own ? "" : "job " + std::to_string(job) + "\n") << job;
            if (dies) {
                EXPECT_NE(d.stopped.find("stopped: exit status 3"), std::string::npos) << job << ": " << d.stopped;
            } else {
                EXPECT_EQ(d.stopped, "") << job;
                EXPECT_EQ(d.numbers, (qxcli::JobNumbers{job, 1, 2, 3})) << job;
            }
        }
    }
}

}  // namespace
