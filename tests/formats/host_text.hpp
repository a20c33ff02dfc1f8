#pragma once
// Test helpers for the host's own files: the native text of a record as the emitter writes it
// (the text that list and concatenated files carry), and reading a text through the protocol.

#include <string>
#include <string_view>
#include <vector>

#include "emit/emit_text.hpp"
#include "emit/native_emitter.hpp"
#include "plugin/import_handle.hpp"
#include "host/host_loop.hpp"
#include "plugin/protocol.hpp"
#include "support/test_support.hpp"

namespace qxtest {

inline std::string emitNativeText(const qx::StructureRecord& record, std::string_view name) {
    qx::EmitCursor cursor;
    std::vector<char> nameBuffer(256, '\0');
    qx::NameBuffer nb{nameBuffer.data(), static_cast<int>(nameBuffer.size())};
    nb.set(name);
    std::vector<char> buffer(65536, '\0');
    std::string text;
    for (bool done = false; !done;) {
        qx::OutputBuffer out{buffer.data(), static_cast<int>(buffer.size()), 0};
        done = qx::emitNative(record, cursor, out, nb) == qx::EmitStatus::kDone;
        text.append(buffer.data(), static_cast<std::size_t>(out.length));
    }
    return text;
}

// Writes text to a temporary file with the given extension and reads it all with mode.
inline ReadResult readText(std::string_view text, std::string_view extension, int mode, int outSize = 65536,
                           int nameLen = 256) {
    const std::string path = writeTempFile(std::string("input.") + std::string(extension), text);
    // An empty initial name that still points somewhere: readAll copies it with memcpy.
    return readAll(path, mode, outSize, nameLen, std::string_view(""));
}

// Reads a file the way the host does: chunks up to a 0 make a structure, and a 0 where a
// structure would begin ends the file. (readAll is more lenient: it reads on past such a 0.)
struct HostRead {
    std::vector<std::string> texts;
    std::vector<std::string> names;
    std::vector<std::string> errors;
};

inline HostRead readLikeHost(const std::string& path, int mode, int outSize = 65536) {
    HostRead r;
    qx::ImportHandle* h = qx::genericOpen2(path.c_str(), mode);
    if (h == nullptr) return r;
    std::vector<char> out(static_cast<std::size_t>(outSize), '\0');
    std::vector<char> name(256, '\0');
    std::string current;
    qxhost::Events events;
    events.chunk = [&](std::string_view chunk) { current.append(chunk); };
    events.structureEnd = [&](int, std::string_view structureName) {
        r.texts.push_back(current);
        r.names.emplace_back(structureName);
        current.clear();
    };
    events.failure = [&](int, std::string_view message) { r.errors.emplace_back(message); };
    qxhost::ReadLoop loop(&qx::genericRead, h, qxhost::Buffers{out.data(), outSize, name.data(), static_cast<int>(name.size())},
                          std::move(events), 1000000);
    loop.setRules(qxhost::kStrictHost);
    loop.run();
    qx::genericClose(h);
    return r;
}

}  // namespace qxtest
