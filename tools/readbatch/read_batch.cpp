// The three entry points of the batch reader: the host's read loop over a plug-in handle, one
// batch of structures per call. No exception leaves them.

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// No byte of [data, data + size) is 0x80 or above; eight bytes at a time.
bool allAscii(const char* data, std::size_t size) {
    std::uint64_t seen = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        seen |= word;
    }
    for (; i < size; ++i) seen |= static_cast<unsigned char>(data[i]);
    return (seen & 0x8080808080808080ULL) == 0;
}

class Reader {
public:
    Reader(QxGenericReadFunction read, void* handle, char* out, int outSize, char* name, int nameLen, bool strict)
        : name_(name),
          nameLen_(nameLen),
          loop_(CheckedRead{read, &badChunk_}, handle, qxhost::Buffers{out, outSize, name, nameLen},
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
        block_.erase(0, current_);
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
        block_.append((8 - block_.size() % 8) % 8, '\0');
        const auto tableOffset = static_cast<long long>(block_.size());
        block_.append(reinterpret_cast<const char*>(table_.data()), table_.size() * sizeof(std::int64_t));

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
    // The chunks of a structure go straight into the block, after the records before it.
    void addChunk(std::string_view chunk) {
        block_.append(chunk);
        bytes_ += static_cast<long long>(chunk.size());
    }

    // A completed structure (its text is the chunks received since current_) or a failed one
    // (its message replaces them), then its name.
    void record(int structure, bool failed, std::string_view message, std::string_view name) {
        if (failed) {
            block_.resize(current_);
            block_.append(message);
        }
        const auto nameStart = static_cast<std::int64_t>(block_.size());
        block_.append(name);
        table_.insert(table_.end(), {static_cast<std::int64_t>(structure), failed ? 1 : 0,
                                     static_cast<std::int64_t>(current_), nameStart,
                                     static_cast<std::int64_t>(block_.size())});
        current_ = block_.size();
        if (!failed) ++completed_;
    }

    char* name_;
    int nameLen_;
    int badChunk_ = 0;
    // The batch handed out: the records' text, then the table. Between batches it also holds,
    // from current_ to textSize_, the chunks of the structure being read.
    std::string block_;
    std::size_t current_ = 0;   // where the structure being read begins
    std::size_t textSize_ = 0;  // the end of the text of the last batch
    std::vector<std::int64_t> table_;
    int completed_ = 0;
    long long bytes_ = 0;
    qxhost::ReadLoop<CheckedRead, void*> loop_;
};

}  // namespace

extern "C" {

QX_EXPORT void* QX_CALL QxBatchReaderCreate(QxGenericReadFunction read, void* handle, char* outBuf, int outSize,
                                            char* nameBuf, int nameLen, int strict) {
    if (read == nullptr || outBuf == nullptr || outSize < 2 || nameBuf == nullptr || nameLen < 1) return nullptr;
    try {
        return new Reader(read, handle, outBuf, outSize, nameBuf, nameLen, strict != 0);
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
