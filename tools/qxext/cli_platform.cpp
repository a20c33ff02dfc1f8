/*
 * Holds what qxext needs from the operating system: a temporary file with a usable path, capture
 * of everything printed to standard output and error, the read offset of a file someone else
 * opened, and worker processes. Capture points descriptors 1 and 2 at a temporary file and, with
 * the GNU C library, also swaps stdout and stderr for streams that keep text in memory. runJobs
 * forks workers, sends job numbers down one pipe per worker, reads fixed-size messages from one
 * shared pipe, and hands results to the caller in job order. On Windows there are no workers and
 * no read offset.
 */
#include "qxext/cli_platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/platform.hpp"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qxcli {

namespace {

// What one take() keeps of the plug-in's messages: a reader printing a line for each line of a
// hostile file must not make qxext hold the file's size in memory.
constexpr std::int64_t kMaxCapturedBytes = 1 << 20;

#if defined(_WIN32)
int dupFd(int fd) { return _dup(fd); }
int dup2Fd(int from, int to) { return _dup2(from, to); }
int closeFd(int fd) { return _close(fd); }
std::int64_t seekFd(int fd, std::int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }
int readFd(int fd, char* data, unsigned size) { return _read(fd, data, size); }
bool truncateFd(int fd) { return _chsize_s(fd, 0) == 0; }
#else
int dupFd(int fd) { return dup(fd); }
int dup2Fd(int from, int to) { return dup2(from, to); }
int closeFd(int fd) { return close(fd); }
std::int64_t seekFd(int fd, std::int64_t offset, int whence) { return lseek(fd, static_cast<off_t>(offset), whence); }
int readFd(int fd, char* data, unsigned size) { return static_cast<int>(read(fd, data, size)); }
bool truncateFd(int fd) { return ftruncate(fd, 0) == 0; }
#endif

}  // namespace

// ---- TempPath

TempPath::~TempPath() {
    // The stream is closed before the file is removed, because Windows does not delete a file that
    // is still open this way.
    if (stream_ != nullptr) std::fclose(stream_);
    if (removeOnClose_) std::remove(path_.c_str());
}

// Opens an empty file and sets path_ to a name by which it can be opened again. On false, whatever
// was already created is left to the destructor.
bool TempPath::create() {
#if defined(_WIN32)
    char folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(static_cast<DWORD>(sizeof(folder)), folder);
    // A result above MAX_PATH is the length the call would have needed, not a path it wrote.
    if (n == 0 || n > MAX_PATH) return false;
    char name[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder, "qxi", 0, name) == 0) return false;
    path_ = name;
    // GetTempFileNameA has already created the file, so it is marked for removal before fopen can
    // fail.
    removeOnClose_ = true;
    stream_ = std::fopen(name, "w+b");
    return stream_ != nullptr;
#else
    stream_ = std::tmpfile();
    if (stream_ != nullptr) {
        // The file from tmpfile has no name of its own; this path leads to it for as long as
        // stream_ stays open, and only within this process.
        path_ = "/proc/self/fd/" + std::to_string(fileno(stream_));
        if (access(path_.c_str(), R_OK) == 0) return true;
        std::fclose(stream_);
        stream_ = nullptr;
    }
    // No /proc: a named file, removed when done.
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/qxext.XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable copy that ends in NUL.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return false;
    path_ = buffer.data();
    removeOnClose_ = true;
    stream_ = fdopen(fd, "w+b");
    // When fdopen fails the descriptor still belongs to the caller; the named file is removed by
    // the destructor.
    if (stream_ == nullptr) close(fd);
    return stream_ != nullptr;
#endif
}

// ---- Capture

namespace {

// text holds the first bytes of size written; past the limit it ends at a line end and says how
// much was left out.
void sayWhatWasLeftOut(std::string& text, std::int64_t size) {
    // With 1048676 bytes written and 1048576 kept, a last line end at index 1048499 cuts the text
    // to 1048500 bytes, and the note counts 176 left out. Text without a line end is not cut
    // further.
    if (size <= kMaxCapturedBytes) return;
    const auto lastLine = text.find_last_of('\n');
    if (lastLine != std::string::npos) text.resize(lastLine + 1);
    char note[80];
    std::snprintf(note, sizeof note, "(%lld more bytes of messages left out)\n",
                  static_cast<long long>(size - static_cast<std::int64_t>(text.size())));
    text.append(note);
}

#if defined(__GLIBC__)
ssize_t keepWritten(void* capture, const char* data, std::size_t size) {
    static_cast<Capture*>(capture)->keep(data, size);
    // Reports all bytes as written even when keep() drops some, since a smaller count would put
    // the stream into its error state.
    return static_cast<ssize_t>(size);
}

// Unbuffered, so that what the two streams are given keeps its order.
std::FILE* keepingStream(Capture* capture) {
    cookie_io_functions_t functions{};
    functions.write = keepWritten;
    std::FILE* stream = fopencookie(capture, "w", functions);
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}
#endif

}  // namespace

Capture::~Capture() {
    // stop() comes first: it puts the real stdout and stderr back before the streams standing in
    // for them are closed.
    stop();
    if (heldOutput_ != nullptr) std::fclose(heldOutput_);
    if (heldError_ != nullptr) std::fclose(heldError_);
    if (error_ != nullptr) std::fclose(error_);
    if (file_ != nullptr) std::fclose(file_);
}

// Saves the real descriptors, opens error_ on the real standard error, then redirects. On false,
// stop() still restores whatever was saved, because it tests each saved descriptor by itself.
bool Capture::start() {
    // Text printed before the capture must leave for its old destination now, or it would end up
    // in the captured file.
    std::fflush(stdout);
    std::fflush(stderr);
    savedOutput_ = dupFd(1);
    savedError_ = dupFd(2);
    if (savedOutput_ < 0 || savedError_ < 0) return false;
    // error_ gets a duplicate of its own, because fclose closes the descriptor under a stream and
    // stop() still needs savedError_.
    const int forError = dupFd(savedError_);
    if (forError < 0) return false;
#if defined(_WIN32)
    error_ = _fdopen(forError, "w");
#else
    error_ = fdopen(forError, "w");
#endif
    if (error_ == nullptr) return false;
    std::setvbuf(error_, nullptr, _IONBF, 0);
    if (!redirect()) return false;
#if defined(__GLIBC__)
    // The GNU C library lets stdout and stderr be assigned.
    heldOutput_ = keepingStream(this);
    heldError_ = keepingStream(this);
    // Both streams are swapped or neither. A non-null savedStdout_ is what tells take() and stop()
    // that text is being held in memory; otherwise the file alone catches it.
    if (heldOutput_ != nullptr && heldError_ != nullptr) {
        savedStdout_ = stdout;
        savedStderr_ = stderr;
        stdout = heldOutput_;
        stderr = heldError_;
    }
#endif
    return true;
}

bool Capture::redirect() {
    file_ = qx::platform::anonymousTempFile();
    if (file_ == nullptr) return false;
    // Descriptors 1 and 2 still lead to the previous target here, so buffered text goes there and
    // not into the new file.
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = fileno(file_);
    // Both descriptors become duplicates of one, so they share a single offset: writes to either
    // follow each other and do not overwrite.
    return dup2Fd(fd, 1) >= 0 && dup2Fd(fd, 2) >= 0;
}

// Drops what has been captured and moves to a new file. After a fork the old file and its offset
// are shared with the other process, which emptying it would disturb.
bool Capture::restart() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    held_.clear();
    heldSize_ = 0;
    return redirect();
}

void Capture::keep(const char* data, std::size_t size) {
    heldSize_ += static_cast<std::int64_t>(size);
    // held_ never grows past the limit, so this cannot wrap. With 1048570 bytes held, a write of
    // 10 keeps 6, while heldSize_ still grows by 10 for the note about omitted bytes.
    const std::size_t room = static_cast<std::size_t>(kMaxCapturedBytes) - held_.size();
    held_.append(data, size < room ? size : room);
}

// Returns the captured text and forgets it. While stdout and stderr are swapped, the file receives
// only what bypasses them and writes to the descriptors directly; that part follows the held text,
// or stays in the file for a later call when withFile is false.
std::string Capture::take(bool withFile) {
    if (savedStdout_ == nullptr) return takeFile();
    std::string text;
    if (heldSize_ > 0) {
        // text is empty at this point, so the swap also clears held_.
        text.swap(held_);
        sayWhatWasLeftOut(text, heldSize_);
        heldSize_ = 0;
    }
    if (withFile) text += takeFile();
    return text;
}

std::string Capture::takeFile() {
    if (file_ == nullptr) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = fileno(file_);
    // The offset is shared with descriptors 1 and 2 and starts at 0, so where it stands now is the
    // number of bytes written.
    const std::int64_t size = seekFd(fd, 0, SEEK_CUR);
    if (size <= 0) return {};
    std::string text;
    if (seekFd(fd, 0, SEEK_SET) == 0) {
        const std::int64_t keep = size < kMaxCapturedBytes ? size : kMaxCapturedBytes;
        text.resize(static_cast<std::size_t>(keep));
        std::size_t got = 0;
        while (got < text.size()) {
            const int n = readFd(fd, text.data() + got, static_cast<unsigned>(text.size() - got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        sayWhatWasLeftOut(text, size);
    }
    truncateFd(fd);
    // Truncating does not move the offset. Without this seek the next write would leave a gap of
    // zero bytes before it, and the next size would count the gap.
    seekFd(fd, 0, SEEK_SET);
    return text;
}

// Puts back the streams, then the descriptors. A second call finds nothing saved and returns, so
// the destructor may follow an explicit stop().
void Capture::stop() {
#if defined(__GLIBC__)
    if (savedStdout_ != nullptr) {
        stdout = savedStdout_;
        stderr = savedStderr_;
        savedStdout_ = savedStderr_ = nullptr;
    }
#endif
    if (savedOutput_ < 0 && savedError_ < 0) return;
    // Flushed while 1 and 2 still lead to the file, so that late text stays captured and does not
    // appear on the real output.
    std::fflush(stdout);
    std::fflush(stderr);
    if (savedOutput_ >= 0) {
        dup2Fd(savedOutput_, 1);
        closeFd(savedOutput_);
    }
    if (savedError_ >= 0) {
        dup2Fd(savedError_, 2);
        closeFd(savedError_);
    }
    savedOutput_ = savedError_ = -1;
}

// ---- ReadPosition

#if defined(_WIN32)

void ReadPosition::beforeOpen(const std::string&) { known_ = false; }
void ReadPosition::afterOpen() {}
// The same answer as on the other platforms when no descriptor was found.
std::int64_t ReadPosition::position() const { return -1; }
void ReadPosition::clear() { known_ = false; }

#else

namespace {
// Calls f(fd) for each open file descriptor of the process below 256 that is the file
// (device, inode).
template <class F>
void forEachDescriptorOf(std::uint64_t device, std::uint64_t inode, F f) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return;
    // Reading the directory opens a descriptor that is listed too; it is skipped.
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Entries such as "." have no leading number and are passed over. The range is checked
        // before f runs, since the callers use fd as an index.
        if (end == entry->d_name || *end != '\0' || fd == own || fd < 0 || fd >= 256) continue;
        struct stat st {};
        if (fstat(static_cast<int>(fd), &st) == 0 && st.st_dev == device && st.st_ino == inode) f(static_cast<int>(fd));
    }
    closedir(dir);
}
}  // namespace

// Notes which descriptors already lead to the file, so that afterOpen() can pick out the new one.
// Call it just before the file is opened. Anything but a regular file leaves known_ false, and
// position() then answers -1.
void ReadPosition::beforeOpen(const std::string& path) {
    clear();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    known_ = true;
    forEachDescriptorOf(device_, inode_, [this](int fd) { openBefore_[static_cast<std::size_t>(fd)] = true; });
}

void ReadPosition::afterOpen() {
    if (!known_) return;
    forEachDescriptorOf(device_, inode_, [this](int fd) {
        // Takes the first descriptor on the same file that was not there before. Comparing device
        // and inode makes this work whatever path the reader opened.
        if (fd_ < 0 && !openBefore_[static_cast<std::size_t>(fd)]) fd_ = fd;
    });
}

std::int64_t ReadPosition::position() const {
    if (fd_ < 0) return -1;
    // Moving by 0 only asks for the offset. It counts what was read from the descriptor, which can
    // be ahead of what a buffering reader has used.
    return static_cast<std::int64_t>(lseek(fd_, 0, SEEK_CUR));
}

void ReadPosition::clear() {
    known_ = false;
    fd_ = -1;
    openBefore_.fill(false);
}

#endif

// ---- Workers

#if defined(_WIN32)

bool canRunWorkers() { return false; }
bool runJobs(int, int, const JobsCallbacks&) { return false; }

#else

namespace {

// What a worker, or a process it forked, sends to the parent. All of them write to the same pipe,
// so each message names its worker and job; the ranges are positions in that worker's output
// files.
struct Message {
    std::int32_t kind = 0;  // 1 progress, 2 done, 3 the job's process died (unused: its status)
    std::int32_t worker = 0;
    std::int32_t job = 0;
    std::int32_t unused = 0;
    std::int64_t outStart = 0, outLength = 0, errStart = 0, errLength = 0;
    JobNumbers numbers{};
};
static_assert(sizeof(Message) <= PIPE_BUF, "one write of a message is atomic");

// The parent's record of one job until it is delivered. out and err stay null when the job has no
// output to copy, as when its worker died in it.
struct Job {
    bool done = false;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    std::int64_t outStart = 0, outLength = 0, errStart = 0, errLength = 0;
    JobNumbers numbers{};
    std::string stopped;
};

struct Worker {
    pid_t pid = -1;
    int commands = -1;  // the write end of its command pipe
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    // The jobs handed to it and not done, in the order it runs them: the first is running.
    std::deque<int> jobs;
    std::int64_t queuedSize = 0;  // their sizes, summed
    JobNumbers running{};
};

// A worker is handed small jobs ahead, so that it goes from one to the next without waiting for
// the parent: jobs are queued on it while their sizes sum to less than this, up to kMaxAhead.
constexpr std::int64_t kAheadSize = 256 * 1024;
// Sixteen job numbers of 4 bytes are 64 bytes, far below what a pipe holds, so handing out work
// does not block the parent.
constexpr std::size_t kMaxAhead = 16;

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A worker that has gone shows up here as a failed write, since runJobs ignores SIGPIPE.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 is the end of the pipe, which ends the worker's loop just as -1 for a job
        // does.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool copyRange(std::FILE* from, std::int64_t start, std::int64_t length, std::FILE* to) {
    if (length <= 0) return true;
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 16)));
    const int fd = fileno(from);
    while (length > 0) {
        const std::size_t want = length < static_cast<std::int64_t>(buffer.size()) ? static_cast<std::size_t>(length) : buffer.size();
        // pread leaves the file's offset alone. The worker shares that offset and may be writing a
        // later job, so seeking here would misplace its output. A length of 100000 is copied as
        // 65536 and then 34464 bytes.
        const ssize_t n = pread(fd, buffer.data(), want, static_cast<off_t>(start));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), to) != static_cast<std::size_t>(n)) return false;
        start += n;
        length -= n;
    }
    return true;
}

// The worker's side: jobs from its command pipe until -1 or the pipe's end. A job that needs it
// runs in a process forked from the worker, which itself never runs such a job: it starts from
// the state the plug-in has after loading, whichever jobs the worker ran before. The others run
// in the worker, saving the fork.
[[noreturn]] void workerLoop(int index, int commands, int results, std::FILE* out, std::FILE* err,
                             const JobsCallbacks& callbacks) {
    if (callbacks.workerStart) callbacks.workerStart();
    const int outFd = fileno(out);
    const int errFd = fileno(err);
    std::int32_t job = -1;
    while (readAll(commands, &job, sizeof job) && job >= 0) {
        Message m;
        m.worker = index;
        m.job = job;
        // The previous job's output was flushed before it was reported, so the end of the file is
        // where this job's text begins.
        m.outStart = static_cast<std::int64_t>(lseek(outFd, 0, SEEK_END));
        m.errStart = static_cast<std::int64_t>(lseek(errFd, 0, SEEK_END));
        // Runs the job here and sends its numbers; false when they could not be sent.
        const auto runHere = [&] {
            JobContext context;
            context.out = out;
            context.err = err;
            context.progress = [&](const JobNumbers& numbers) {
                Message p;
                p.kind = 1;
                p.worker = index;
                p.job = job;
                p.numbers = numbers;
                // The result is ignored: a lost progress message only affects the running totals,
                // not the job.
                writeAll(results, &p, sizeof p);
            };
            m.numbers = callbacks.run(job, context);
            // The lengths below are measured on the descriptors, so buffered text has to be
            // written first. A forked job also leaves through _exit, which does not flush.
            std::fflush(nullptr);
            m.kind = 2;
            m.outLength = static_cast<std::int64_t>(lseek(outFd, 0, SEEK_END)) - m.outStart;
            m.errLength = static_cast<std::int64_t>(lseek(errFd, 0, SEEK_END)) - m.errStart;
            return writeAll(results, &m, sizeof m);
        };
        // Without an ownProcess callback each job gets a process of its own.
        if (callbacks.ownProcess && !callbacks.ownProcess(job)) {
            if (!runHere()) break;
            continue;
        }
        const pid_t child = fork();
        // The child sends its own result and exits with 0 only if that worked, so the worker knows
        // whether a report is still owed.
        if (child == 0) _exit(runHere() ? 0 : 1);
        int status = 0;
        if (child < 0) {
            // Marks that no process was started; real wait statuses go through howItStopped() in
            // the parent instead.
            m.unused = -1;
        } else {
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;  // it sent its numbers
            m.unused = status;
        }
        // The job's process died (or never started): what it wrote stays, with the reason.
        m.kind = 3;
        // The child wrote through the same open files, so the end now includes all it had flushed
        // before it died.
        m.outLength = static_cast<std::int64_t>(lseek(outFd, 0, SEEK_END)) - m.outStart;
        m.errLength = static_cast<std::int64_t>(lseek(errFd, 0, SEEK_END)) - m.errStart;
        if (!writeAll(results, &m, sizeof m)) break;
    }
    // _exit skips the exit handlers and stream buffers inherited from the parent, which are the
    // parent's to run and flush.
    _exit(0);
}

// Puts a wait status into words: a process that called _exit(3) gives "exit status 3", and one
// ended by a signal gives its number and, if known, its name.
std::string howItStopped(int status) {
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + (name != nullptr ? std::string(" (") + name + ")" : "");
    }
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

}  // namespace

bool canRunWorkers() { return true; }

// Runs jobs 0 to count - 1 on workers and calls done once for each, in that order, in the calling
// process. False means no job was handed out; once any was, jobs that cannot be run are delivered
// with a reason in stopped.
bool runJobs(int workerCount, int count, const JobsCallbacks& callbacks) {
    if (count <= 0) return true;
    if (workerCount > count) workerCount = count;
    int results[2];
    if (pipe(results) != 0) return false;
    // readResults() reads until the pipe is empty, which would block without this flag.
    fcntl(results[0], F_SETFL, fcntl(results[0], F_GETFL) | O_NONBLOCK);
    fcntl(results[0], F_SETFD, FD_CLOEXEC);

    std::vector<Job> jobs(static_cast<std::size_t>(count));
    std::vector<Worker> workers(static_cast<std::size_t>(workerCount));
    std::vector<std::FILE*> files;  // every worker's output files, closed at the end
    int next = 0;
    std::deque<int> returned;  // jobs handed to a worker that stopped before it began them
    const auto left = [&] { return !returned.empty() || next < count; };
    std::vector<std::int64_t> sizes(static_cast<std::size_t>(count), -1);  // asked for once per job
    const auto size = [&](int job) {
        std::int64_t& known = sizes[static_cast<std::size_t>(job)];
        // Negative sizes become 0, because -1 means not asked yet. Without a size callback one job
        // already fills the allowance, so nothing is queued ahead.
        if (known < 0) known = callbacks.size ? std::max<std::int64_t>(callbacks.size(job), 0) : kAheadSize;
        return known;
    };
    // No worker is handed more than its share of the jobs ahead, so that a few files still
    // spread over the workers.
    const std::size_t share = static_cast<std::size_t>((count + workerCount - 1) / workerCount);
    const std::size_t ahead = std::min(kMaxAhead, share);

    // Tops up a worker's queue; closes its command pipe once it has nothing left to run.
    const auto dispatch = [&](Worker& w) {
        // An idle worker gets a job whatever its size. The sum is tested before adding, so the
        // last job queued may pass kAheadSize; jobs of 1 << 30 bytes therefore go out one at a
        // time.
        while (w.commands >= 0 && left() &&
               (w.jobs.empty() || (w.jobs.size() < ahead && w.queuedSize < kAheadSize))) {
            std::int32_t job = 0;
            // Returned jobs go first: they have lower numbers than next, and delivery in order is
            // waiting for them.
            if (!returned.empty()) {
                job = returned.front();
                returned.pop_front();
            } else {
                job = next++;
            }
            if (!writeAll(w.commands, &job, sizeof job)) {
                // The worker is gone; the job goes back, and the worker is reaped below.
                returned.push_front(job);
                close(w.commands);
                w.commands = -1;
                break;
            }
            w.jobs.push_back(job);
            w.queuedSize += size(job);
        }
        if (w.jobs.empty() && !left() && w.commands >= 0) {
            // Closing the pipe is the signal to finish: the worker's next read meets the end and
            // it exits.
            close(w.commands);
            w.commands = -1;
        }
    };
    // Starts a worker in the given slot, also to replace one that died. The replacement gets new
    // output files; the old ones stay in files, because finished jobs still point into them.
    const auto spawn = [&](int index) -> bool {
        Worker& w = workers[static_cast<std::size_t>(index)];
        w.out = std::tmpfile();
        w.err = std::tmpfile();
        if (w.out == nullptr || w.err == nullptr) return false;
        files.push_back(w.out);
        files.push_back(w.err);
        int commands[2];
        if (pipe(commands) != 0) return false;
        // Text left in a buffer would be copied by the fork and written a second time when the
        // worker flushes.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) {
            close(commands[0]);
            close(commands[1]);
            return false;
        }
        if (pid == 0) {
            close(commands[1]);
            close(results[0]);
            // A write end kept open here would stop another worker from ever seeing its pipe end,
            // and the parent would wait for it without end.
            for (const Worker& other : workers) {
                if (other.commands >= 0) close(other.commands);
            }
            workerLoop(index, commands[0], results[1], w.out, w.err, callbacks);
        }
        // With the parent's copy of the read end closed, writing to a dead worker fails and does
        // not fill a pipe nobody reads.
        close(commands[0]);
        fcntl(commands[1], F_SETFD, FD_CLOEXEC);
        w.pid = pid;
        w.commands = commands[1];
        dispatch(w);
        return true;
    };

    // A worker that dies would otherwise stop the parent at its next command.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    // The old handling is kept and put back on return. Workers are forked with the signal ignored
    // as well, so a failed send reaches them as a false from writeAll().
    sigaction(SIGPIPE, &ignore, &previous);

    bool started = true;
    // spawn() stands first in the expression, so the remaining workers are tried even after one
    // failed.
    for (int i = 0; i < workerCount; ++i) started = spawn(i) && started;
    // If any job was handed out the run goes on with the workers there are.
    if (!started && next == 0) {
        close(results[0]);
        close(results[1]);
        sigaction(SIGPIPE, &previous, nullptr);
        return false;
    }

    // Bytes read but not yet forming a whole message stay here for the next call.
    std::vector<char> pending;
    const auto readResults = [&] {
        char buffer[64 * sizeof(Message)];
        for (;;) {
            const ssize_t n = read(results[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // An empty pipe gives an error here, not an end, because the parent keeps the write
            // end open for later workers.
            if (n <= 0) break;
            pending.insert(pending.end(), buffer, buffer + n);
        }
        std::size_t used = 0;
        while (pending.size() - used >= sizeof(Message)) {
            Message m;
            std::memcpy(&m, pending.data() + used, sizeof m);
            used += sizeof m;
            if (m.worker < 0 || m.worker >= workerCount || m.job < 0 || m.job >= count) continue;
            Worker& w = workers[static_cast<std::size_t>(m.worker)];
            if (m.kind == 1) {
                // Only the job at the front is running, so progress for another one is stale.
                if (!w.jobs.empty() && w.jobs.front() == m.job) w.running = m.numbers;
                continue;
            }
            Job& j = jobs[static_cast<std::size_t>(m.job)];
            if (j.done) continue;
            j.done = true;
            if (m.kind == 3) {
                j.stopped = m.unused < 0 ? std::string("no process could be started to convert it")
                                         : "the process converting it stopped: " + howItStopped(m.unused);
            }
            // Copied into the job, since the worker's slot may later hold a replacement with other
            // files.
            j.out = w.out;
            j.err = w.err;
            j.outStart = m.outStart;
            j.outLength = m.outLength;
            j.errStart = m.errStart;
            j.errLength = m.errLength;
            j.numbers = m.numbers;
            if (!w.jobs.empty() && w.jobs.front() == m.job) {
                w.jobs.pop_front();
                // size() remembers its first answer, so exactly what dispatch() added is taken
                // off.
                w.queuedSize -= size(m.job);
                w.running = {};
                dispatch(w);
            }
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    };

    int delivered = 0;
    while (delivered < count) {
        pollfd p{results[0], POLLIN, 0};
        // A worker that dies without a message does not wake poll, so the 200 ms limit is what
        // gets it noticed, and it keeps tick running.
        poll(&p, 1, 200);
        readResults();
        // Workers that stopped: what they sent before is read first.
        int status = 0;
        pid_t pid = 0;
        // This collects any child of the process, so the caller must not have other children whose
        // exit status it needs.
        while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
            // Must come before spawn() reuses the slot: messages from the dead worker refer to its
            // own files, which w.out and w.err still name.
            readResults();
            for (std::size_t i = 0; i < workers.size(); ++i) {
                Worker& w = workers[i];
                if (w.pid != pid) continue;
                w.pid = -1;
                if (w.commands >= 0) close(w.commands);
                w.commands = -1;
                if (!w.jobs.empty()) {
                    // The first was running; the others were never begun and go to another worker.
                    Job& j = jobs[static_cast<std::size_t>(w.jobs.front())];
                    if (!j.done) j.stopped = "the worker process converting it stopped: " + howItStopped(status);
                    j.done = true;
                    w.jobs.pop_front();
                    // They go back in front in their old order. If a worker held 5, 8 and 9 and
                    // died in 5, then 8 and 9 are the next jobs handed out.
                    returned.insert(returned.begin(), w.jobs.begin(), w.jobs.end());
                    w.jobs.clear();
                    w.queuedSize = 0;
                    w.running = {};
                }
                // The replacement takes the same slot, and spawn() already hands it the first
                // returned jobs.
                if (left() && !spawn(static_cast<int>(i))) {
                    // No new worker: the jobs not started yet are reported as not run.
                    for (; !returned.empty(); returned.pop_front()) {
                        jobs[static_cast<std::size_t>(returned.front())].done = true;
                        jobs[static_cast<std::size_t>(returned.front())].stopped = "no worker process could be started";
                    }
                    // With next at count and nothing returned, the other workers finish what they
                    // hold and get no more.
                    for (; next < count; ++next) {
                        jobs[static_cast<std::size_t>(next)].done = true;
                        jobs[static_cast<std::size_t>(next)].stopped = "no worker process could be started";
                    }
                }
            }
        }
        // Job 2 may finish before job 1, but it waits here until job 1 has been delivered.
        while (delivered < count && jobs[static_cast<std::size_t>(delivered)].done) {
            const Job& j = jobs[static_cast<std::size_t>(delivered)];
            // Without a file there is nothing to copy, which counts as success. The functions
            // refer to j and to files closed at the end of the run, so they are for use inside
            // done().
            const auto copyOut = [&j](std::FILE* to) { return j.out == nullptr || copyRange(j.out, j.outStart, j.outLength, to); };
            const auto copyErr = [&j](std::FILE* to) { return j.err == nullptr || copyRange(j.err, j.errStart, j.errLength, to); };
            callbacks.done(delivered, j.numbers, copyOut, copyErr, j.stopped);
            ++delivered;
        }
        if (callbacks.tick) {
            JobNumbers sum{};
            // Adds up the latest progress of the running jobs alone; a finished job's numbers were
            // reset when it left the queue.
            for (const Worker& w : workers) {
                for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += w.running[k];
            }
            callbacks.tick(sum);
        }
    }
    // All pipes are closed before the first wait, so the workers can finish side by side.
    for (Worker& w : workers) {
        if (w.commands >= 0) close(w.commands);
        w.commands = -1;
    }
    for (Worker& w : workers) {
        if (w.pid > 0) {
            int status = 0;
            while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    // Not before this point, since the copy functions read from these files until the last
    // delivery.
    for (std::FILE* f : files) std::fclose(f);
    close(results[0]);
    close(results[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    return true;
}

#endif

}  // namespace qxcli
