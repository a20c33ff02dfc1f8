/*
 * Routes diagnostics and console text through two replaceable callbacks, each kept in a global
 * slot that its writer reads and its setter swaps. logMessage copies a message into a stack buffer
 * so that the sink gets it ended by a NUL. writeConsole sends pieces straight to standard output
 * while the default sink is in place, and joins them into one text for a replacement. A null slot
 * drops the text.
 */
#include "structure/log.hpp"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/platform.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {
LogCallback gLogCallback = &writeStandardError;
void writeStandardOutput(const char* text) { std::fputs(text, stdout); }
LogCallback gConsoleCallback = &writeStandardOutput;
constexpr std::size_t kMessageLimit = 2046;
}  // namespace

void writeStandardError(const char* text) {
    if (text == nullptr) return;
    platform::writeStandardError(text);
    if (text[0] != '\0' && text[0] != ' ' && text[1] == '\0') std::fflush(stderr);
}

int logMessage(std::string_view text) {
    std::array<char, kMessageLimit + 2> area{};
    const bool cut = text.size() > kMessageLimit;
    const std::size_t n = cut ? kMessageLimit : text.size();
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (n != 0) std::memcpy(area.data(), text.data(), n);
    area[n] = '\0';
    if (gLogCallback != nullptr) gLogCallback(area.data());
    // A null sink does not change the result: 3000 characters still give -2046.
    return cut ? -static_cast<int>(n) : static_cast<int>(n);
}

LogCallback setLogCallback(LogCallback callback) noexcept {
    const LogCallback old = gLogCallback;
    gLogCallback = callback;
    return old;
}

void writeConsole(const std::string& text) {
    if (gConsoleCallback != nullptr) gConsoleCallback(text.c_str());
}

void writeConsole(std::initializer_list<std::string_view> pieces) {
    if (gConsoleCallback != &writeStandardOutput) {
        std::string text;
        for (const std::string_view piece : pieces) text.append(piece);
        writeConsole(text);
        return;
    }
    for (const std::string_view piece : pieces) {
        // Up to the text's first NUL, as for a whole text.
        const std::string_view shown = upToFirstNul(piece);
        if (!shown.empty()) std::fwrite(shown.data(), 1, shown.size(), stdout);
        // A NUL inside this piece ends the whole text, so later pieces must not be printed.
        if (shown.size() != piece.size()) return;
    }
}

LogCallback setConsoleCallback(LogCallback callback) noexcept {
    const LogCallback old = gConsoleCallback;
    gConsoleCallback = callback;
    return old;
}

}  // namespace qx
