#include "plugin/protocol.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "formats/format_table.hpp"
#include "plugin/result_codes.hpp"
#include "text/numbers.hpp"

namespace qx {

OpenMode splitMode(int mode) noexcept {
    return {mode % 100, (mode / 100) % 10, (mode / 1000) % 10};
}

int genericKnownExtensions(int index, const char** extension, const char** description) noexcept {
    if (index < 0 || index >= formatRowCount()) return 0;
    const FormatEntry& row = kFormatTable[static_cast<std::size_t>(index)];
    if (extension != nullptr) *extension = row.extension;
    if (description != nullptr) *description = formatDescription(row.type).data();
    return 1;
}

int genericType(const char* path) noexcept {
    if (path == nullptr) return 0;
    return formatTypeOfPath(path);
}

namespace {

ImportHandle* openHandle(const char* path, OpenMode mode) {
    if (path == nullptr) return nullptr;
    if (mode.formatType < 1) {
        mode.formatType = formatTypeOfPath(path);
        if (mode.formatType == 0) return nullptr;
    }
    auto handle = std::make_unique<ImportHandle>();
    handle->file = std::fopen(path, "rb");
    if (handle->file == nullptr) return nullptr;
    handle->stream = InputStream(handle->file);
    handle->structureCount = 0;
    handle->phase = 0;
    handle->formatType = mode.formatType;
    handle->outputStyle = mode.outputStyle;
    handle->openOption = mode.openOption;
    handle->pendingLine.clear();
    resetStructure(*handle);
    return handle.release();
}

// The name a structure has before its reader runs: the host's own for the first structure of
// an archive (a file the host named), else Molecule%2d or M%04d as the buffer allows.
void writeDefaultName(const ImportHandle& handle, NameBuffer& name) {
    const std::string_view given = name.view();
    const bool keep = handle.structureCount == 1 && handle.formatType == 12 && !given.empty() &&
                      (isAlpha(given[0]) || isDigit(given[0]) || given[0] == '(' || given[0] == '[');
    if (keep) return;
    std::string text;
    if (name.capacity > 10) {
        text = "Molecule";
        putInt(text, handle.structureCount, 2);
    } else if (name.capacity > 5) {
        text = "M";
        std::string digits;
        putInt(digits, handle.structureCount);
        if (digits.size() < 4) text.append(4 - digits.size(), '0');
        text.append(digits);
    } else {
        return;
    }
    name.set(text);
}

}  // namespace

ImportHandle* genericOpen(const char* path) { return openHandle(path, OpenMode{}); }

ImportHandle* genericOpen2(const char* path, int mode) { return openHandle(path, splitMode(mode)); }

void writeMessage(char* outBuf, int outSize, std::string_view text) noexcept {
    if (outBuf == nullptr || outSize <= 0) return;
    const std::size_t room = static_cast<std::size_t>(outSize) - 1;
    const std::size_t n = text.size() < room ? text.size() : room;
    if (n != 0) std::memcpy(outBuf, text.data(), n);
    outBuf[n] = '\0';
}

int genericRead(ImportHandle* handle, char* outBuf, int outSize, char* nameBuf, int nameLen) {
    if (handle == nullptr) return 0;
    if (outBuf == nullptr) return -1;
    if (outSize < kMinimumOutputSize) {
        writeMessage(outBuf, outSize, cat("Internal Errror: buffer size (", outSize, ") must be larger than ", kMinimumOutputSize));
        return -1;
    }
    ImportHandle& h = *handle;
    NameBuffer name{nameBuf, nameLen};
    if (h.phase == 2) {
        h.phase = 0;
        return 0;
    }
    if (h.phase == 0) {
        ++h.structureCount;
        writeDefaultName(h, name);
        resetStructure(h);
    }
    outBuf[0] = '\0';
    OutputBuffer out{outBuf, outSize, 0};

    if (h.formatType == 1) {
        if (ListFunction list = listReader(); list != nullptr) {
            const int result = list(h, out, name);
            if (result == 0) h.phase = 2;
            return result;
        }
    }

    if (h.phase == 0) {
        std::string message;
        const std::string_view description = formatDescription(h.formatType);
        const ReaderFunction reader = readerFor(h.formatType);
        if (reader == nullptr) {
            writeMessage(outBuf, outSize, cat(" Bad input type ", h.formatType, " (", description, ") in QxExt"));
            return -1;
        }
        const int result = reader(h, name, message);
        if (result == kNoMoreStructures) {
            if (h.structureCount > 1) return 0;
            writeMessage(outBuf, outSize, cat(" No structures found in '", description, "' file\n"));
            return -1;
        }
        if (result != kReadOk) {
            if (message.size() > static_cast<std::size_t>(kMessageLimit)) message.resize(static_cast<std::size_t>(kMessageLimit));
            writeMessage(outBuf, outSize,
                         message.empty() ? cat(" Problem [", result, "] reading ", description, " format")
                                         : cat(" Problem [", result, "] reading ", description, " format: ", message));
            return -1;
        }
        h.phase = 1;
    }

    const EmitterFunction emit = emitterFor(h.outputStyle);
    const int result = emit != nullptr ? emit(h, out, name) : 1;
    if (result != 0) {
        writeMessage(outBuf, outSize, cat(" Problem [", result, "] converting file"));
        return -1;
    }
    const int n = out.length;
    if (n == 0) h.phase = 2;
    return n;
}

void genericClose(ImportHandle* handle) noexcept {
    if (handle == nullptr) return;
    resetStructure(*handle);
    if (handle->file != nullptr && handle->file != stdin) std::fclose(handle->file);
    delete handle;
}

}  // namespace qx
