#pragma once
// Texts that reach the host, or files it stores, exactly as written here. The host and the files
// it keeps compare them, so their spelling is part of the interface: "Errror", "formated" and
// "coodrs" are the host's own and must not be corrected. The format descriptions of the host's
// extension table are in formats/format_table.hpp.

#include <string_view>

namespace qx::host_text {

// GenericRead's answers.
inline constexpr std::string_view kBufferTooSmall = "Internal Errror: buffer size (";  // size, then:
inline constexpr std::string_view kBufferTooSmallEnd = ") must be larger than ";      // then the minimum
inline constexpr std::string_view kNoStructuresFound = " No structures found in '";   // description, "' file\n"
inline constexpr std::string_view kBadInputType = " Bad input type ";
inline constexpr std::string_view kInternalError = " Internal error in QxExt\n";
// GenericRead's answer when storage runs out, and the same text as a reader's message (after
// which GenericRead's own prefix follows).
inline constexpr std::string_view kAllocationAnswer = " Couldn't allocate space for atom lists\n";
inline constexpr std::string_view kAllocationFailure = kAllocationAnswer.substr(1);

// Notes that begin the comments of converted structures.
inline constexpr std::string_view kQchemNote = "Imported from a Q-chem input formated file\n";
inline constexpr std::string_view kCifNote = "Imported from a CIF formated file\n";

// Q-Chem: a READ geometry with nothing read before it.
inline constexpr std::string_view kReadWithoutCoordinates = " READ not implemented without previous coodrs";

}  // namespace qx::host_text
