#pragma once
// The diagnostics sink. Readers report what they skip or cannot handle through logMessage; the
// module-wide callback writes each finished message to standard error.

#include <initializer_list>
#include <string>
#include <string_view>

namespace qx {

using LogCallback = void (*)(const char* text);

// Writes text unchanged to standard error; a single non-blank character (a progress mark) is
// flushed at once, longer messages go with the stream's own buffering.
void writeStandardError(const char* text);

// Hands text, cut to 2046 characters, to the sink. Returns its length, negative when cut.
int logMessage(std::string_view text);

// The sink's slot. It holds writeStandardError from load time on; tests swap it to capture
// messages and must put back what they found.
LogCallback setLogCallback(LogCallback callback) noexcept;

// The console: what the module prints on standard output ("DEBUG:" lines, warnings of the
// checkpoint converter), up to the text's first NUL. Every such write goes through here; the
// read protocol's callers divert standard output to standard error while they convert. Tests swap
// the sink to capture it and must put back what they found.
void writeConsole(const std::string& text);
// The same for a text in pieces, as if joined: standard output gets them as they are, with no
// copy of the whole text made first.
void writeConsole(std::initializer_list<std::string_view> pieces);
LogCallback setConsoleCallback(LogCallback callback) noexcept;

}  // namespace qx
