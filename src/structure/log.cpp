#include "structure/log.hpp"

#include <array>
#include <cstdio>
#include <cstring>

namespace qx {

namespace {
LogCallback gLogCallback = &writeStandardError;
void writeStandardOutput(const char* text) { std::fputs(text, stdout); }
LogCallback gConsoleCallback = &writeStandardOutput;
constexpr std::size_t kMessageLimit = 2046;
}  // namespace

void writeStandardError(const char* text) {
    if (text == nullptr) return;
    std::fputs(text, stderr);
    if (text[0] != '\0' && text[0] != ' ' && text[1] == '\0') std::fflush(stderr);
}

int logMessage(std::string_view text) {
    std::array<char, kMessageLimit + 2> area{};
    const bool cut = text.size() > kMessageLimit;
    const std::size_t n = cut ? kMessageLimit : text.size();
    if (n != 0) std::memcpy(area.data(), text.data(), n);
    area[n] = '\0';
    if (gLogCallback != nullptr) gLogCallback(area.data());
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

LogCallback setConsoleCallback(LogCallback callback) noexcept {
    const LogCallback old = gConsoleCallback;
    gConsoleCallback = callback;
    return old;
}

}  // namespace qx
