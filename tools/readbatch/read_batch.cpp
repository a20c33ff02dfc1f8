// The three entry points of the batch reader: the host's read loop over a plug-in handle, one
// batch of structures per call. No exception leaves them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_loop.hpp"
#include "readbatch/read_batch.h"

namespace {

// GenericRead through the caller's pointer, noting a chunk that does not fit its buffer (the
// loop would cut it to the buffer; the caller reports it instead).
struct CheckedRead {
    QxGenericReadFunction read = nullptr;
    int* badChunk = nullptr;
    int operator()(void* handle, char* out, int outSize, char* name, int nameLen) const {
        const int n = read(handle, out, outSize, name, nameLen);
        if (n > 0 && n >= outSize) *badChunk = n;
        return n;
    }
};

constexpr int kColumns = 5;  // index, failed, text start, name start (the text's end), name end

// No byte of [data, data + size) is 0x80 or above; 32 bytes at a time.
bool allAscii(const char* data, std::size_t size) {
    std::uint64_t seen[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, data + i, sizeof words);
        for (int k = 0; k < 4; ++k) seen[k] |= words[k];
    }
    std::uint64_t all = seen[0] | seen[1] | seen[2] | seen[3];
    for (; i < size; ++i) all |= static_cast<unsigned char>(data[i]);
    return (all & 0x8080808080808080ULL) == 0;
}

// A growable block of bytes whose new room is not cleared: GenericRead writes its chunks
// straight into it.
class Block {
public:
    char* data() noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }
    // Room for n more bytes after the end.
    char* reserve(std::size_t n) {
        if (capacity_ - size_ < n) {
            std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 1 << 16);
            while (capacity - size_ < n) capacity *= 2;
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        return data_.get() + size_;
    }
    // The first n bytes are the block, n within the room reserve() made (bytes written there).
    void setSize(std::size_t n) noexcept { size_ = std::min(n, capacity_); }
    void append(const void* bytes, std::size_t n) {
        char* at = reserve(n);
        if (n != 0) std::memcpy(at, bytes, n);
        size_ += n;
    }
    void resize(std::size_t n) {
        if (n > size_) {
            std::memset(reserve(n - size_), 0, n - size_);
        }
        size_ = n;
    }
    // Keeps [from, size()) only, moved to the front.
    void keepFrom(std::size_t from) noexcept {
        if (from == 0) return;
        if (size_ > from) std::memmove(data_.get(), data_.get() + from, size_ - from);
        size_ = size_ > from ? size_ - from : 0;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class Reader {
public:
    // GenericRead writes each chunk right after the last one, so a structure's text is never
    // copied here; outSize is the room each call is given.
    Reader(QxGenericReadFunction read, void* handle, int outSize, char* name, int nameLen, bool strict)
        : outSize_(outSize),
          name_(name),
          nameLen_(nameLen),
          loop_(CheckedRead{read, &badChunk_}, handle,
                [this] {
                    return qxhost::Buffers{block_.reserve(static_cast<std::size_t>(outSize_)), outSize_, name_,
                                           nameLen_};
                },
                qxhost::Events{[this](std::string_view chunk) { addChunk(chunk); },
                               [this](int structure, std::string_view n) { record(structure, false, {}, n); },
                               [this](int structure, std::string_view message) {
                                   record(structure, true, message, qxhost::textIn(name_, nameLen_));
                               }}) {
        if (strict) loop_.setRules(qxhost::Rules{qxhost::Rules{}.zerosEndingFile, 1});
    }

    int read(int maxStructures, long long maxBytes, QxBatchResult& result) {
        // What the last batch left: the chunks of the structure being read, moved to the front.
        block_.resize(textSize_);
        block_.keepFrom(current_);
        current_ = 0;
        table_.clear();
        completed_ = 0;
        bytes_ = 0;
        badChunk_ = 0;
        while (completed_ < maxStructures && bytes_ < maxBytes && badChunk_ == 0) {
            if (!loop_.step()) break;
        }
        textSize_ = block_.size();
        // The records end where the structure being read begins.
        const bool ascii = allAscii(block_.data(), current_);
        block_.resize((block_.size() + 7) / 8 * 8);
        const auto tableOffset = static_cast<long long>(block_.size());
        block_.append(table_.data(), table_.size() * sizeof(std::int64_t));

        result.data = block_.data();
        result.size = static_cast<long long>(block_.size());
        result.textSize = static_cast<long long>(current_);
        result.tableOffset = tableOffset;
        result.records = static_cast<int>(table_.size() / kColumns);
        result.ascii = ascii ? 1 : 0;
        result.failuresInARow = loop_.failuresInARow();
        result.badChunk = badChunk_;
        result.reserved = 0;
        if (badChunk_ != 0) {
            result.end = QX_BATCH_BAD_CHUNK;
        } else {
            switch (loop_.end()) {
            case qxhost::End::Reading: result.end = QX_BATCH_MORE; break;
            case qxhost::End::EndOfFile: result.end = QX_BATCH_END_OF_FILE; break;
            case qxhost::End::GaveUp:
            case qxhost::End::CallBound: result.end = QX_BATCH_GAVE_UP; break;
            }
        }
        return result.end;
    }

private:
    // The chunk is already in place, right after the text before it.
    void addChunk(std::string_view chunk) {
        block_.setSize(block_.size() + chunk.size());
        bytes_ += static_cast<long long>(chunk.size());
    }

    // A completed structure (its text is the chunks received since current_) or a failed one
    // (its message, written where the next chunk would have gone, replaces them), then its name.
    void record(int structure, bool failed, std::string_view message, std::string_view name) {
        if (failed) {
            std::memmove(block_.data() + current_, message.data(), message.size());
            block_.setSize(current_ + message.size());
        }
        const auto nameStart = static_cast<std::int64_t>(block_.size());
        block_.append(name.data(), name.size());
        table_.insert(table_.end(), {static_cast<std::int64_t>(structure), failed ? 1 : 0,
                                     static_cast<std::int64_t>(current_), nameStart,
                                     static_cast<std::int64_t>(block_.size())});
        current_ = block_.size();
        if (!failed) ++completed_;
    }

    int outSize_;
    char* name_;
    int nameLen_;
    int badChunk_ = 0;
    // The batch handed out: the records' text, then the table. Between batches it also holds,
    // from current_ to textSize_, the chunks of the structure being read.
    Block block_;
    std::size_t current_ = 0;   // where the structure being read begins
    std::size_t textSize_ = 0;  // the end of the text of the last batch
    std::vector<std::int64_t> table_;
    int completed_ = 0;
    long long bytes_ = 0;
    qxhost::ReadLoop<CheckedRead, void*> loop_;
};

}  // namespace

extern "C" {

QX_EXPORT void* QX_CALL QxBatchReaderCreate(QxGenericReadFunction read, void* handle, int outSize, char* nameBuf,
                                            int nameLen, int strict) {
    if (read == nullptr || outSize < 2 || nameBuf == nullptr || nameLen < 1) return nullptr;
    try {
        return new Reader(read, handle, outSize, nameBuf, nameLen, strict != 0);
    } catch (...) {
        return nullptr;
    }
}

QX_EXPORT int QX_CALL QxBatchReaderRead(void* reader, int maxStructures, long long maxBytes, QxBatchResult* result) {
    if (result == nullptr) return QX_BATCH_NO_MEMORY;
    *result = QxBatchResult{};
    if (reader == nullptr) return result->end = QX_BATCH_NO_MEMORY;
    try {
        return static_cast<Reader*>(reader)->read(maxStructures, maxBytes, *result);
    } catch (...) {
        *result = QxBatchResult{};
        return result->end = QX_BATCH_NO_MEMORY;
    }
}

QX_EXPORT void QX_CALL QxBatchReaderFree(void* reader) { delete static_cast<Reader*>(reader); }

}  // extern "C"
