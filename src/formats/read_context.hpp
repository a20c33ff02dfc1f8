#pragma once
// What a reader works on: the open stream, the line read ahead, the structure it fills and the
// counters of its file. The read protocol owns one per handle and hands it to the format's reader
// once per structure.

#include <cstdio>
#include <deque>
#include <new>
#include <string>
#include <string_view>

#include "geometry/space_groups.hpp"
#include "platform/platform.hpp"
#include "structure/structure_record.hpp"
#include "text/host_texts.hpp"
#include "text/input_stream.hpp"
#include "text/line_reader.hpp"
#include "text/name_buffer.hpp"
#include "text/numbers.hpp"
#include "text/text_row_memo.hpp"

namespace qx {

struct ReadContext {
    std::FILE* file = nullptr;  // owned by the handle; closed by GenericClose
    InputStream stream;         // buffered reading of file
    int structureCount = 0;     // structures begun on this file
    int openOption = 0;         // hundreds digit of the mode number
    StructureRecord record;
    // A line read ahead that begins the next structure. The host's field holds 255 characters;
    // a longer line is carried whole, since cutting it would change the next structure.
    std::string pendingLine;
    // Structures a reader found together with the one it handed over (the later models of a
    // CIF ensemble), handed out by its next calls, in order, before it reads on.
    struct QueuedStructure {
        StructureRecord record;
        std::string name;
        int passedOver = 0;  // what the reader left out of it, for its log line
    };
    std::deque<QueuedStructure> queued;
    // The lines of the file read so far, for the readers that name the line of what they report:
    // the number of the last line read, counting physical lines from 1 through every structure,
    // and whether that read was a piece of a longer line whose rest is still to come.
    long long lineNumber = 0;
    bool lineUnfinished = false;
    // The last space-group name and cell a CIF block was looked up with, and the answer.
    SpaceGroupMemo spaceGroups;
    CellVectorsMemo cells;  // and the last cell's vectors
    TextRowMemo cifTags;    // the keyword rows of the CIF tags met lately
};

// Reads one line under policy, as readLine does, and counts it in context.lineNumber. The pieces
// of a long line are one line; this needs a policy whose whole lines end in "\n" (kInputPieces,
// kRawPieces) or that cuts long lines.
inline bool readCountedLine(ReadContext& context, std::string& line, const LinePolicy& policy) {
    bool metEnd = false;
    if (!readLine(context.stream, line, policy, &metEnd)) return false;
    if (!context.lineUnfinished) ++context.lineNumber;
    context.lineUnfinished = policy.longLines == LongLines::split && !metEnd && (line.empty() || line.back() != '\n');
    return true;
}

// readCountedLine giving the line as a view (readLineView): it lasts until the next read of the
// stream or of storage.
inline bool readCountedLineView(ReadContext& context, std::string_view& line, std::string& storage, const LinePolicy& policy) {
    bool metEnd = false;
    if (!readLineView(context.stream, line, storage, policy, &metEnd)) return false;
    if (!context.lineUnfinished) ++context.lineNumber;
    context.lineUnfinished = policy.longLines == LongLines::split && !metEnd && (line.empty() || line.back() != '\n');
    return true;
}

// The bytes of input after the stream's position: the rest of the file, or where its size cannot
// be told, what is buffered.
inline std::int64_t bytesLeft(ReadContext& context) {
    const std::int64_t size = context.file != nullptr ? platform::fileSize(context.file) : -1;
    return size >= 0 ? size - context.stream.tell() : static_cast<std::int64_t>(context.stream.buffered().size());
}

// A count and its noun for the readers' messages: "1 atom", "3 atoms".
inline std::string counted(long long n, std::string_view one, std::string_view many) {
    return cat(n, " ", n == 1 ? one : many);
}

// Results of readers. End of input is never an error code.
constexpr int kReadOk = 0;               // one structure read
constexpr int kNoMoreStructures = -999;  // the input holds no further structure
constexpr int kMessageLimit = 2047;      // characters of a reader's error text

// The storage message of every reader that runs out of memory.
constexpr std::string_view kAllocationMessage = host_text::kAllocationFailure;

// A reader's body, with running out of storage answered as every reader answers it: code 2 and
// the storage message, followed by the line the reader had reached. The message is emptied
// first.
template <class Body>
int readWithStorageGuard(const ReadContext& context, std::string& message, Body&& body) {
    message.clear();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        message = cat(kAllocationMessage, "while reading line ", context.lineNumber, "\n");
        return 2;
    }
}

// Readers: one structure per call into context.record. kReadOk, kNoMoreStructures at the end of
// the input, anything else an error code with its text in message (at most kMessageLimit
// characters).
using ReaderFunction = int (*)(ReadContext& context, NameBuffer& name, std::string& message);

}  // namespace qx
