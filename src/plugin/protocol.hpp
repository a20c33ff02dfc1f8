#pragma once
// The read protocol behind the seven exports: listing the format table, recognising a file,
// opening it by extension or mode number, and GenericRead's state machine over a handle's
// phase, which drives one reader per structure and one emitter per chunk.

#include <string_view>

#include "emit/emit_text.hpp"
#include "plugin/import_handle.hpp"

namespace qx {

// mode = outputStyle * 1000 + openOption * 100 + formatType; digits above the thousands are
// ignored, a formatType below 1 means "by extension".
struct OpenMode {
    int formatType = 0;
    int openOption = 0;
    int outputStyle = 0;
};
OpenMode splitMode(int mode) noexcept;

int genericKnownExtensions(int index, const char** extension, const char** description) noexcept;
int genericType(const char* path) noexcept;
ImportHandle* genericOpen(const char* path);
ImportHandle* genericOpen2(const char* path, int mode);
int genericRead(ImportHandle* handle, char* outBuf, int outSize, char* nameBuf, int nameLen);
void genericClose(ImportHandle* handle) noexcept;

// Writes text into the host's buffer, cut to fit outSize bytes with its NUL.
void writeMessage(char* outBuf, int outSize, std::string_view text) noexcept;

// The emitter of an output style: 1 mol2, 2 SDF, any other native text.
EmitterFunction emitterFor(int outputStyle) noexcept;

}  // namespace qx
