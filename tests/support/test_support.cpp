#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugin/protocol.hpp"

namespace qxtest {

std::string dataPath(std::string_view relative) { return std::string(QX_TEST_DATA_DIR) + "/" + std::string(relative); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string writeTempFile(std::string_view name, std::string_view content) {
    static std::atomic<int> counter{0};
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qx_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    const auto path = dir / std::string(name);
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return path.string();
}

ReadResult readAll(const std::string& path, int mode, int outSize, int nameLen, std::string_view initialName) {
    ReadResult r;
    qx::ImportHandle* h = qx::genericOpen2(path.c_str(), mode);
    if (h == nullptr) return r;
    r.opened = true;
    // Guard bytes after the buffers catch any write past outSize or nameLen.
    std::vector<char> out(static_cast<std::size_t>(outSize) + 64, '\x7f');
    std::vector<char> name(static_cast<std::size_t>(nameLen) + 64, '\x7f');
    if (nameLen > 0) {
        const std::size_t n = std::min(initialName.size(), static_cast<std::size_t>(nameLen - 1));
        if (n != 0) std::memcpy(name.data(), initialName.data(), n);
        name[n] = '\0';
    }
    std::string current;
    std::size_t chunks = 0;
    bool inStructure = false;
    int zeros = 0;
    int errorsInARow = 0;
    for (int call = 0; call < 10000000; ++call) {
        const int n = qx::genericRead(h, out.data(), outSize, name.data(), nameLen);
        for (std::size_t i = static_cast<std::size_t>(outSize); i < out.size(); ++i) {
            if (out[i] != '\x7f') {
                ADD_FAILURE() << "write past outSize " << outSize << " in " << path;
                break;
            }
        }
        for (std::size_t i = static_cast<std::size_t>(std::max(nameLen, 0)); i < name.size(); ++i) {
            if (name[i] != '\x7f') {
                ADD_FAILURE() << "write past nameLen " << nameLen << " in " << path;
                break;
            }
        }
        if (n > 0) {
            EXPECT_LT(n, outSize);
            EXPECT_EQ(std::strlen(out.data()), static_cast<std::size_t>(n));
            current.append(out.data(), static_cast<std::size_t>(n));
            ++chunks;
            inStructure = true;
            zeros = 0;
            errorsInARow = 0;
        } else if (n == 0) {
            if (inStructure) {
                r.texts.push_back(current);
                r.names.emplace_back(name.data(), ::strnlen(name.data(), static_cast<std::size_t>(std::max(nameLen, 0))));
                r.chunkCounts.push_back(chunks);
                current.clear();
                chunks = 0;
                inStructure = false;
                zeros = 1;
            } else if (++zeros >= 3) {
                break;
            }
        } else {
            r.errors.emplace_back(out.data(), ::strnlen(out.data(), static_cast<std::size_t>(outSize)));
            inStructure = false;
            zeros = 0;
            if (++errorsInARow > 50) break;
        }
    }
    qx::genericClose(h);
    return r;
}

std::string joined(const ReadResult& r) {
    std::string s;
    for (const auto& t : r.texts) s += t;
    return s;
}

}  // namespace qxtest
