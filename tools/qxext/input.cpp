/*
 * Turns what the user names as input into a path that holds plain text and can be opened by name.
 * openInput goes by the name, not the content: an uncompressed file is handed on under its own
 * path, while standard input and compressed files are first written to a temporary file. For a
 * compressed file decompress picks the decoder, which streams the data through fixed buffers and
 * reports trouble as false with a message. The name functions share one suffix table, so the
 * choice to decompress and the name left for judging the format always agree.
 */
#include "qxext/input.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/platform.hpp"

#if QX_HAVE_ZLIB
#include <zlib.h>
#endif
#if QX_HAVE_BZIP2
#include <bzlib.h>
#endif
#if QX_HAVE_LZMA
#include <lzma.h>
#endif

namespace qxcli {

namespace {

// The size of the read and write buffers, 65536 bytes. zlib and bzip2 take sizes as unsigned and
// gzread returns an int, so it has to fit both.
constexpr std::size_t kChunk = 1 << 16;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the text is lowered, so the suffix must be given in lower case: "X.GZ" ends with ".gz", but
// nothing ends with ".GZ".
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (lower(tail[i]) != suffix[i]) return false;
    }
    return true;
}

struct Suffix {
    std::string_view text;
    Compression compression;
};
constexpr std::array<Suffix, 3> kSuffixes{{{".gz", Compression::Gzip}, {".bz2", Compression::Bzip2}, {".xz", Compression::Xz}}};

// Both separators count on every platform, so a backslash in a Unix file name splits it too. The
// result is a view into path.
std::string_view baseOf(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A size of 0 succeeds, which the decoders rely on when a step yields no text.
bool writeAll(std::FILE* to, const void* data, std::size_t size) { return std::fwrite(data, 1, size, to) == size; }

#if QX_HAVE_ZLIB
// zlib opens the file itself, and it copies a file that is not in gzip format unchanged.
bool gunzip(const std::string& path, std::FILE* to, std::string& message) {
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr) {
        message = "cannot open the file";
        return false;
    }
    // The buffer size can only be set before the first read.
    gzbuffer(in, 1 << 17);
    std::vector<char> buffer(kChunk);
    bool ok = true;
    for (;;) {
        const int n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) break;
        if (n == 0) break;
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(n))) {
            message = "cannot write the decompressed text to a temporary file";
            ok = false;
            break;
        }
    }
    // A file cut short can also end the loop with n == 0, so only the error code tells it from a
    // proper end. The text of the error belongs to the handle and has to be copied before gzclose.
    int code = Z_OK;
    const char* error = gzerror(in, &code);
    if (ok && code != Z_OK && code != Z_STREAM_END) {
        message = std::string("gzip: ") + (error != nullptr ? error : "corrupt data");
        ok = false;
    }
    gzclose(in);
    return ok;
}
#endif

#if QX_HAVE_BZIP2
bool bunzip2(std::FILE* from, std::FILE* to, std::string& message) {
    std::vector<char> in(kChunk), out(kChunk);
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) {
        message = "bzip2: cannot start the decoder";
        return false;
    }
    // atStreamEnd: the last call finished a stream. any: the decoder was called at all.
    // outputFull: it may hold more text than fitted.
    bool ok = true, atStreamEnd = false, any = false, outputFull = false;
    for (;;) {
        // A full output buffer may leave text inside the decoder: it is asked again first.
        if (s.avail_in == 0 && !outputFull) {
            const std::size_t n = std::fread(in.data(), 1, in.size(), from);
            if (n == 0) break;
            s.next_in = in.data();
            s.avail_in = static_cast<unsigned>(n);
        }
        // Reached only with input left over, so the end of the last stream does not start another
        // one.
        if (atStreamEnd) {
            // Another stream follows (files made with bzip2 of several parts, or cat).
            BZ2_bzDecompressEnd(&s);
            // The bytes already read belong to the next stream. Clearing s would lose their
            // position, so it is carried across the restart.
            char* nextIn = s.next_in;
            const unsigned availIn = s.avail_in;
            s = bz_stream{};
            if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) {
                message = "bzip2: cannot start the decoder";
                return false;
            }
            s.next_in = nextIn;
            s.avail_in = availIn;
            atStreamEnd = false;
        }
        s.next_out = out.data();
        s.avail_out = static_cast<unsigned>(out.size());
        const int r = BZ2_bzDecompress(&s);
        any = true;
        // If one call takes all the input and fills the 65536 bytes of output, the next turn skips
        // the read and calls the decoder with no input to fetch the rest.
        outputFull = s.avail_out == 0 && r != BZ_STREAM_END;
        if (!writeAll(to, out.data(), out.size() - s.avail_out)) {
            message = "cannot write the decompressed text to a temporary file";
            ok = false;
            break;
        }
        if (r == BZ_STREAM_END) {
            atStreamEnd = true;
        } else if (r != BZ_OK) {
            message = "bzip2: corrupt data (error " + std::to_string(r) + ")";
            ok = false;
            break;
        }
    }
    // An empty file never reaches the decoder, and a truncated one stops inside a stream; both end
    // the loop by a plain end of file.
    if (ok && (!any || !atStreamEnd)) {
        message = "bzip2: unexpected end of the file";
        ok = false;
    }
    BZ2_bzDecompressEnd(&s);
    return ok;
}
#endif

#if QX_HAVE_LZMA
bool unxz(std::FILE* from, std::FILE* to, std::string& message) {
    std::vector<std::uint8_t> in(kChunk), out(kChunk);
    lzma_stream s = LZMA_STREAM_INIT;
    // No memory limit is set. LZMA_CONCATENATED accepts several streams in one file, and with it
    // the decoder reports the end only once it is told LZMA_FINISH.
    if (lzma_stream_decoder(&s, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
        message = "xz: cannot start the decoder";
        return false;
    }
    lzma_action action = LZMA_RUN;
    bool ok = true;
    for (;;) {
        // At the end of the file the action changes for good: nothing more is read, and the loop
        // goes on until the decoder has given out its remaining text or reports an error.
        if (s.avail_in == 0 && action == LZMA_RUN) {
            const std::size_t n = std::fread(in.data(), 1, in.size(), from);
            s.next_in = in.data();
            s.avail_in = n;
            if (n == 0) action = LZMA_FINISH;
        }
        s.next_out = out.data();
        s.avail_out = out.size();
        const lzma_ret r = lzma_code(&s, action);
        // Written before the result is looked at, since the call that ends the stream may also
        // deliver text.
        if (!writeAll(to, out.data(), out.size() - s.avail_out)) {
            message = "cannot write the decompressed text to a temporary file";
            ok = false;
            break;
        }
        if (r == LZMA_STREAM_END) break;
        if (r != LZMA_OK) {
            message = r == LZMA_FORMAT_ERROR ? "xz: not in xz format"
                      : r == LZMA_BUF_ERROR  ? "xz: unexpected end of the file"
                                             : "xz: corrupt data (error " + std::to_string(static_cast<int>(r)) + ")";
            ok = false;
            break;
        }
    }
    lzma_end(&s);
    return ok;
}
#endif

// The caller checks canDecompress first: for a compression without its library this returns false
// and leaves the message empty.
bool decompress(Compression c, const std::string& path, std::FILE* to, std::string& message) {
    [[maybe_unused]] std::FILE* const output = to;  // unused where this build has no library
    if (c == Compression::Gzip) {
#if QX_HAVE_ZLIB
        return gunzip(path, to, message);
#endif
    }
    std::FILE* from = std::fopen(path.c_str(), "rb");
    if (from == nullptr) {
        message = "cannot open the file";
        return false;
    }
    bool ok = false;
    if (c == Compression::Bzip2) {
#if QX_HAVE_BZIP2
        ok = bunzip2(from, to, message);
#endif
    } else if (c == Compression::Xz) {
#if QX_HAVE_LZMA
        ok = unxz(from, to, message);
#endif
    }
    std::fclose(from);
    return ok;
}

bool spoolStandardInput(std::FILE* to, std::string& message) {
    qx::platform::setBinaryMode(stdin);
    std::vector<char> buffer(kChunk);
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0) {
        if (!writeAll(to, buffer.data(), n)) {
            message = "cannot write standard input to a temporary file";
            return false;
        }
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    if (std::ferror(stdin)) {
        message = "reading standard input failed";
        return false;
    }
    return true;
}

}  // namespace

// The base name must be longer than the suffix: "x.sdf.GZ" is gzip, but a file named just ".gz" is
// not compressed.
Compression compressionOfName(std::string_view name) {
    for (const Suffix& s : kSuffixes) {
        if (endsWithNoCase(baseOf(name), s.text) && baseOf(name).size() > s.text.size()) return s.compression;
    }
    return Compression::None;
}

// Takes off one suffix and keeps the folder: "d/x.sdf.gz" gives "d/x.sdf", and "x.gz.bz2" gives
// "x.gz". The result is a view into name.
std::string_view withoutCompressionExtension(std::string_view name) {
    for (const Suffix& s : kSuffixes) {
        if (endsWithNoCase(baseOf(name), s.text) && baseOf(name).size() > s.text.size()) {
            return name.substr(0, name.size() - s.text.size());
        }
    }
    return name;
}

const char* compressionName(Compression c) {
    switch (c) {
        case Compression::Gzip: return "gzip";
        case Compression::Bzip2: return "bzip2";
        case Compression::Xz: return "xz";
        case Compression::None: break;
    }
    return "none";
}

// The macros are used as values here, so each must be defined, as 0 where the library is absent.
bool canDecompress(Compression c) {
    switch (c) {
        case Compression::Gzip: return QX_HAVE_ZLIB != 0;
        case Compression::Bzip2: return QX_HAVE_BZIP2 != 0;
        case Compression::Xz: return QX_HAVE_LZMA != 0;
        case Compression::None: break;
    }
    return true;
}

std::string_view formatName(std::string_view path) { return withoutCompressionExtension(path); }

std::string baseName(std::string_view path) {
    std::string_view base = baseOf(formatName(path));
    const auto dot = base.find_last_of('.');
    // A leading dot is part of the name: ".sdf" stays ".sdf", while "a.b.sdf" gives "a.b".
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return std::string(base);
}

// The input is reset first, so whatever an earlier call left in it is dropped. A temporary file is
// owned by input.spool, so keep the input for as long as its path is in use.
bool openInput(const std::string& given, OpenedInput& input, std::string& message) {
    input = OpenedInput{};
    const Compression compression = given == "-" ? Compression::None : compressionOfName(given);
    if (given != "-") {
        std::error_code ec;
        const auto status = std::filesystem::status(given, ec);
        if (status.type() == std::filesystem::file_type::not_found) {
            message = "no such file";
            return false;
        }
        if (status.type() == std::filesystem::file_type::directory) {
            message = "is a directory";
            return false;
        }
        // Other kinds, such as a named pipe, are let through with a size of 0.
        if (status.type() == std::filesystem::file_type::regular) {
            const auto size = std::filesystem::file_size(given, ec);
            if (!ec) input.size = static_cast<std::int64_t>(size);
        }
        if (compression == Compression::None) {
            input.path = given;
            input.plainSize = input.size;
            return true;
        }
        if (!canDecompress(compression)) {
            message = std::string("this qxext was built without ") + compressionName(compression) +
                      " support: decompress it first";
            return false;
        }
    }
    input.spool = std::make_unique<TempPath>();
    if (!input.spool->create()) {
        message = "cannot make a temporary file";
        return false;
    }
    std::FILE* to = input.spool->stream();
    const bool ok = given == "-" ? spoolStandardInput(to, message) : decompress(compression, given, to, message);
    if (!ok) return false;
    // The plug-in opens the file by name and would miss bytes still in this stream's buffer.
    if (std::fflush(to) != 0) {
        message = "cannot write a temporary file";
        return false;
    }
    input.plainSize = qx::platform::fileSize(to);
    // For a compressed file, size stays the compressed one.
    if (given == "-") input.size = input.plainSize;
    input.path = input.spool->path();
    return true;
}

}  // namespace qxcli
