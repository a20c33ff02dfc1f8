#pragma once
// Shared helpers of the tests: fixture paths, temporary files, and reading a whole file through
// the read protocol the way the host does.

#include <string>
#include <string_view>
#include <vector>

namespace qxtest {

std::string dataPath(std::string_view relative);
std::string readFile(const std::string& path);
// Writes content into a fresh temporary folder under the given file name; returns the path.
std::string writeTempFile(std::string_view name, std::string_view content);

struct ReadResult {
    std::vector<std::string> texts;   // the text of every structure, chunks concatenated
    std::vector<std::string> names;   // the name buffer after each structure
    std::vector<std::string> errors;  // every -1 message, in order
    std::vector<std::size_t> chunkCounts;
    bool opened = false;
};

// Opens path with GenericOpen2(mode) and reads until the end of the file, with an output
// buffer of outSize bytes. Checks on the way that no chunk ever exceeds its buffer.
ReadResult readAll(const std::string& path, int mode, int outSize = 65536, int nameLen = 256,
                   std::string_view initialName = {});

// The whole output of readAll, structures joined.
std::string joined(const ReadResult& r);

}  // namespace qxtest
