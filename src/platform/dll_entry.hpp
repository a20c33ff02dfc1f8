#pragma once
// The library's entry point, DllMain: silent for the four standard notifications, one debug
// line on standard output for any other reason code, always 1.

namespace qx {
// The reason-code handling, shared by the real Windows entry point and the Linux export.
int handleDllNotification(unsigned long reason) noexcept;
}  // namespace qx
