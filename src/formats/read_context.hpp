#pragma once
// What a reader works on: the open stream, the line read ahead, the structure it fills and the
// counters of its file. The read protocol owns one per handle and hands it to the format's reader
// once per structure.

#include <cstdio>
#include <deque>
#include <new>
#include <string>
#include <string_view>

#include "structure/structure_record.hpp"
#include "text/host_texts.hpp"
#include "text/input_stream.hpp"
#include "text/name_buffer.hpp"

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
};

// Results of readers. End of input is never an error code.
constexpr int kReadOk = 0;               // one structure read
constexpr int kNoMoreStructures = -999;  // the input holds no further structure
constexpr int kMessageLimit = 2047;      // characters of a reader's error text

// The storage message of every reader that runs out of memory.
constexpr std::string_view kAllocationMessage = host_text::kAllocationFailure;

// A reader's body, with running out of storage answered as every reader answers it: code 2 and
// the storage message. The message is emptied first.
template <class Body>
int readWithStorageGuard(std::string& message, Body&& body) {
    message.clear();
    try {
        return body();
    } catch (const std::bad_alloc&) {
        message = kAllocationMessage;
        return 2;
    }
}

// Readers: one structure per call into context.record. kReadOk, kNoMoreStructures at the end of
// the input, anything else an error code with its text in message (at most kMessageLimit
// characters).
using ReaderFunction = int (*)(ReadContext& context, NameBuffer& name, std::string& message);

}  // namespace qx
