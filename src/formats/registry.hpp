#pragma once
// One descriptor per format type: what it is called, how it is read and which fuzz dictionary
// its inputs use. A type is read either by a reader, which fills the record that an emitter then
// writes in the chosen style, or by a pass-through, which copies the file's own text.

#include <string_view>

#include "emit/emit_text.hpp"
#include "formats/list.hpp"
#include "formats/read_context.hpp"

namespace qx {

using PassThroughFunction = ListChunk (*)(ReadContext& context, bool starting, OutputBuffer& out, NameBuffer& name);

struct FormatDescriptor {
    int type = 0;
    std::string_view description;           // the host's name of the format, in messages
    ReaderFunction reader = nullptr;         // one structure per call into the record
    PassThroughFunction passThrough = nullptr;  // or: the file's text, chunk by chunk
    std::string_view fuzzDictionary;         // under fuzz/dict/
};

// The descriptor of a type 1..13, or null.
const FormatDescriptor* findFormat(int type) noexcept;

// The host's description of a type, or "XXX file format" for a type without one.
std::string_view formatDescription(int type) noexcept;

}  // namespace qx
