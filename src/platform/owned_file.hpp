#pragma once
// A C stream owned by one object: closed when its owner goes, on every path out of a scope,
// exceptions included. A temporary file left open would stay in the user's temporary folder
// until the host exits, and use up one of the process's streams.

#include <cstdio>
#include <memory>

namespace qx::platform {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept {
        if (file != nullptr) std::fclose(file);
    }
};

using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace qx::platform
