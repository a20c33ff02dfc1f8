#pragma once
// The files qxext reads: a path as given, standard input ("-"), or a compressed file (.gz, .bz2,
// .xz), the last two spooled to a temporary file that the plug-in opens by name. Compression is
// undone here, in the command-line host; the plug-in only ever sees plain text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qxext/cli_platform.hpp"

namespace qxcli {

enum class Compression { None, Gzip, Bzip2, Xz };

// The compression a file name's last extension names (any case), and the name without it.
Compression compressionOfName(std::string_view name);
std::string_view withoutCompressionExtension(std::string_view name);
const char* compressionName(Compression c);
// Whether this build can decompress it (the Windows build may lack bzip2 and xz).
bool canDecompress(Compression c);

// The name a file's format is judged by: without a compression extension.
std::string_view formatName(std::string_view path);
// The file's base name without its compression and format extensions ("x.sdf.gz": "x").
std::string baseName(std::string_view path);

struct OpenedInput {
    std::string path;       // what the plug-in opens
    std::int64_t size = 0;  // the size of what was given (compressed size for a compressed file)
    std::int64_t plainSize = 0;  // the size of the text the plug-in reads
    std::unique_ptr<TempPath> spool;  // the temporary file behind path, if any
};

// Prepares the input `given` for the plug-in. On failure the message says why ("no such file",
// "is a directory", a decompressor's complaint).
bool openInput(const std::string& given, OpenedInput& input, std::string& message);

}  // namespace qxcli
