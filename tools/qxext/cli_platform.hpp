#pragma once
// What qxext does differently on Linux and on Windows, beyond what the platform layer
// (src/platform) offers: temporary files the plug-in can open by name, the capture of what the
// plug-in prints, where the plug-in has got to in its file, and worker processes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace qxcli {

// A temporary file with a name that another open() reaches: the plug-in opens files by path.
// On Linux an anonymous file reached through /proc/self/fd (nothing is left behind whatever
// happens to the process); on Windows a named file in the user's temporary folder, removed
// when this object goes.
class TempPath {
public:
    TempPath() = default;
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    ~TempPath();

    bool create();  // false when no temporary file can be made
    [[nodiscard]] std::FILE* stream() const noexcept { return stream_; }
    [[nodiscard]] const std::string& path() const noexcept { return path_; }

private:
    std::FILE* stream_ = nullptr;
    std::string path_;
    bool removeOnClose_ = false;
};

// Standard output and standard error pointed at an anonymous temporary file while the plug-in
// runs, so that what it prints can be told apart call by call. Everything qxext itself prints
// goes to error(), a stream to the standard error the process had before start().
// With the GNU C library the stdio streams stdout and stderr are moreover replaced by streams
// that keep what is written in memory: asking the kernel where the file stands after every call
// cost two system calls a structure (8-10% of converting an SDF file). Bytes written to the
// descriptors by other means still reach the file, and are taken with the file's own messages.
class Capture {
public:
    Capture() = default;
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    ~Capture();

    bool start();
    // What the plug-in wrote since the last take: through stdio, and with withFile also what
    // reached the descriptors otherwise (asked of the kernel: once a file, not once a call).
    std::string take(bool withFile = true);
    // Points standard output and error back; error() stays usable until destruction.
    void stop();
    // In a worker process: a capture file of its own (the one inherited is the parent's).
    bool restart();
    [[nodiscard]] std::FILE* error() const noexcept { return error_; }

    // Where the stdio streams' bytes go (called by the streams).
    void keep(const char* data, std::size_t size);

private:
    bool redirect();
    std::string takeFile();
    std::FILE* file_ = nullptr;
    std::FILE* error_ = nullptr;
    int savedOutput_ = -1;
    int savedError_ = -1;
    // The replaced streams and their stand-ins (null where stdio cannot be replaced).
    std::FILE* savedStdout_ = nullptr;
    std::FILE* savedStderr_ = nullptr;
    std::FILE* heldOutput_ = nullptr;
    std::FILE* heldError_ = nullptr;
    std::string held_;          // the first bytes since the last take
    std::int64_t heldSize_ = 0;  // all of them
};

// How far the plug-in has read the file it opened at path, for the progress line: found once
// after GenericOpen2 (attach) and asked cheaply afterwards. Where that cannot be told (Windows)
// position() is -1.
class ReadPosition {
public:
    void beforeOpen(const std::string& path);
    void afterOpen();
    [[nodiscard]] std::int64_t position() const;
    void clear();

private:
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool known_ = false;
    int fd_ = -1;
    std::array<bool, 256> openBefore_{};
};

// Worker processes. Jobs 0..count-1 run in up to `workers` processes forked from this one;
// each job writes its output and diagnostics to the streams it is handed, and returns a few
// numbers. The parent hands each job's output and diagnostics back in the order of the jobs.
// Where there are no worker processes (Windows), canRunWorkers() is false and the caller runs
// the jobs itself.
using JobNumbers = std::array<std::int64_t, 4>;
struct JobContext {
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    // Called now and then with the numbers so far; delivered to the parent's tick.
    std::function<void(const JobNumbers&)> progress;
};
struct JobsCallbacks {
    // Runs in the worker. Its numbers come back to done().
    std::function<JobNumbers(int job, JobContext& context)> run;
    // In the parent, in the order of the jobs: copyOut and copyErr write the job's output and
    // diagnostics to a stream. stopped is non-empty when the worker died inside the job.
    std::function<void(int job, const JobNumbers& numbers, const std::function<bool(std::FILE*)>& copyOut,
                       const std::function<bool(std::FILE*)>& copyErr, const std::string& stopped)>
        done;
    // In the parent, at least every 200 ms: the latest numbers of the jobs running (summed).
    std::function<void(const JobNumbers& running)> tick;
    // In a new worker, first.
    std::function<void()> workerStart;
    // Whether a job needs a process of its own, forked from the worker so that it starts from
    // the plug-in's state after loading (empty: every job does). Other jobs run in the worker.
    std::function<bool(int job)> ownProcess;
    // The size of a job's input in bytes (empty: every job counts as large). Small jobs are
    // handed to a worker several at a time, so that it need not wait for the parent between them.
    std::function<std::int64_t(int job)> size;
};
bool canRunWorkers();
// False when the workers could not be started (nothing has run then).
bool runJobs(int workers, int count, const JobsCallbacks& callbacks);

}  // namespace qxcli
