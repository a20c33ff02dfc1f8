#include "plugin/protocol.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "emit/mol2_emitter.hpp"
#include "emit/native_emitter.hpp"
#include "emit/sdf_emitter.hpp"
#include "formats/format_table.hpp"
#include "bonds/formal_charges.hpp"
#include "formats/registry.hpp"
#include "plugin/result_codes.hpp"
#include "text/file_signature.hpp"
#include "text/host_texts.hpp"
#include "text/numbers.hpp"

namespace qx {

OpenMode splitMode(int mode) noexcept {
    return {mode % 100, (mode / 100) % 10, (mode / 1000) % 10};
}

int genericKnownExtensions(int index, const char** extension, const char** description) noexcept {
    if (index < 0 || index >= formatRowCount()) return 0;
    const FormatEntry& row = kFormatTable[static_cast<std::size_t>(index)];
    if (extension != nullptr) *extension = row.extension.data();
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
    handle->input.file = std::fopen(path, "rb");
    if (handle->input.file == nullptr) return nullptr;
    handle->input.stream = InputStream(handle->input.file);
    // A byte-order mark is no text of the format; a compressed file is refused at the first read.
    handle->compression = compressionOf(handle->input.stream.buffered());
    passOverByteOrderMark(handle->input.stream);
    // Bit 2 of the open option asks for bonds where the file has none; the readers see the
    // other bits (option 3 is the concatenated files' option 1 with bonds).
    handle->perceiveBonds = (mode.openOption & kPerceiveBondsOption) != 0;
    handle->input.openOption = mode.openOption & ~kPerceiveBondsOption;
    handle->formatType = mode.formatType;
    handle->outputStyle = mode.outputStyle;
    return handle.release();
}

// The name a structure has before its reader runs: the host's own for the first structure of
// an archive (a file the host named), else Molecule%2d or M%04d as the buffer allows.
void writeDefaultName(const ImportHandle& handle, NameBuffer& name) {
    const std::string_view given = name.view();
    const bool keep = handle.input.structureCount == 1 && handle.formatType == 12 && !given.empty() &&
                      (isAlpha(given[0]) || isDigit(given[0]) || given[0] == '(' || given[0] == '[');
    if (keep) return;
    std::string text;
    if (name.capacity > 10) {
        text = "Molecule";
        putInt(text, handle.input.structureCount, 2);
    } else if (name.capacity > 5) {
        text = "M";
        std::string digits;
        putInt(digits, handle.input.structureCount);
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

namespace {

// Empties the record and puts the emitter back to its start, for the next structure.
void beginStructure(ImportHandle& h) {
    h.input.record.clear();
    h.cursor.reset();
}

// The file's own text, chunk by chunk.
int passThrough(ImportHandle& h, const FormatDescriptor& format, OutputBuffer& out, NameBuffer& name) {
    const ListChunk chunk = format.passThrough(h.input, h.phase == Phase::kParse, out, name);
    h.phase = chunk.length == 0 || chunk.complete ? Phase::kComplete : Phase::kEmit;
    return chunk.length;
}

// Reads the next structure into the record. Nothing when there is one, else GenericRead's
// answer, with its message in the buffer.
std::optional<int> readStructure(ImportHandle& h, const FormatDescriptor& format, NameBuffer& name, char* outBuf,
                                 int outSize) {
    std::string message;
    const int result = format.reader(h.input, name, message);
    if (result == kReadOk) return std::nullopt;
    if (result == kNoMoreStructures) {
        if (h.input.structureCount > 1) return 0;
        writeMessage(outBuf, outSize, cat(host_text::kNoStructuresFound, format.description, "' file\n"));
        return -1;
    }
    if (message.size() > static_cast<std::size_t>(kMessageLimit)) message.resize(static_cast<std::size_t>(kMessageLimit));
    writeMessage(outBuf, outSize,
                 message.empty() ? cat(" Problem [", result, "] reading ", format.description, " format")
                                 : cat(" Problem [", result, "] reading ", format.description, " format: ", message));
    return -1;
}

// Files of these types give atoms and coordinates but no bonds: q-chem input, xyz, Z-matrix,
// AMSOL/AMPAC input, archives and checkpoints. Q-chem, AMSOL and checkpoint files state the
// total charge.
bool typeHasNoBonds(int type) noexcept {
    return type == 5 || type == 6 || type == 7 || type == 11 || type == 12 || type == 13;
}
bool typeGivesTotalCharge(int type) noexcept { return type == 5 || type == 11 || type == 13; }

}  // namespace

EmitterFunction emitterFor(int outputStyle) noexcept {
    // Style 0 (and any unknown style) is native text; 1 mol2; 2 SDF.
    constexpr std::array<EmitterFunction, 3> kEmitters = {&emitNative, &emitMol2, &emitSdf};
    if (outputStyle == 1 || outputStyle == 2) return kEmitters[static_cast<std::size_t>(outputStyle)];
    return kEmitters[0];
}

int genericRead(ImportHandle* handle, char* outBuf, int outSize, char* nameBuf, int nameLen) {
    if (handle == nullptr) return 0;
    if (outBuf == nullptr) return -1;
    if (outSize < kMinimumOutputSize) {
        writeMessage(outBuf, outSize, cat(host_text::kBufferTooSmall, outSize, host_text::kBufferTooSmallEnd, kMinimumOutputSize));
        return -1;
    }
    ImportHandle& h = *handle;
    NameBuffer name{nameBuf, nameLen};
    if (h.phase == Phase::kComplete) {
        h.phase = Phase::kParse;
        return 0;
    }
    if (h.phase == Phase::kParse) {
        ++h.input.structureCount;
        writeDefaultName(h, name);
        beginStructure(h);
    }
    outBuf[0] = '\0';
    OutputBuffer out{outBuf, outSize, 0};
    const FormatDescriptor* format = findFormat(h.formatType);
    if (format == nullptr) {
        writeMessage(outBuf, outSize, cat(host_text::kBadInputType, h.formatType, " (", formatDescription(h.formatType), ") in QxExt"));
        return -1;
    }
    if (!h.compression.empty()) {
        if (h.input.structureCount > 1) return 0;
        writeMessage(outBuf, outSize, cat(" ", format->description, ": compressed file (", h.compression, "): decompress it first\n"));
        return -1;
    }
    if (format->passThrough != nullptr) return passThrough(h, *format, out, name);

    if (h.phase == Phase::kParse) {
        if (const std::optional<int> answer = readStructure(h, *format, name, outBuf, outSize)) return *answer;
        if (h.perceiveBonds && typeHasNoBonds(h.formatType)) {
            perceiveBondsFromGeometry(h.input.record, typeGivesTotalCharge(h.formatType));
        }
        h.phase = Phase::kEmit;
    }
    const EmitStatus status = emitterFor(h.outputStyle)(h.input.record, h.cursor, out, name);
    const int n = out.length;
    if (status == EmitStatus::kDone || n == 0) h.phase = Phase::kComplete;
    return n;
}

void genericClose(ImportHandle* handle) noexcept {
    if (handle == nullptr) return;
    if (handle->input.file != nullptr && handle->input.file != stdin) std::fclose(handle->input.file);
    delete handle;
}

}  // namespace qx
