#include "formats/archive.hpp"

#include <cstring>

#include "formats/read_context.hpp"
#include "geometry/zmatrix.hpp"
#include "text/line_reader.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr std::size_t kTokenLimit = 31;  // tokens live in 32-character fields
constexpr std::size_t kMethodWidth = 8;  // the job line's method column

// Header lines as the stream holds them: at most 255 characters, the line end (LF, or CR LF)
// kept untouched. The atom lines that follow come as input pieces.
constexpr LinePolicy kHeaderLines = kRawPieces;
constexpr LinePolicy kLines = kInputPieces;

void appendEcho(std::string* echo, std::string_view text) {
    if (echo != nullptr) echo->append(text);
}

std::string_view cutToken(std::string_view token) noexcept {
    return token.substr(0, token.size() < kTokenLimit ? token.size() : kTokenLimit);
}

// " OPT " unless the first "OPT" of the line follows the letter O (as in NOOPT) or there is none.
bool isOptimisation(std::string_view jobLine) noexcept {
    const std::size_t at = jobLine.find("OPT");
    if (at == std::string_view::npos) return false;
    return at == 0 || jobLine[at - 1] != 'O';
}

void appendKeywords(StructureRecord& record, std::string_view text) {
    std::string k = record.keywords;
    k.append(text);
    record.setKeywords(k);
}

// Reads the atom lines that follow a GEOMETRY line into zm. The line that ends the block is
// consumed with it.
void readAtomBlock(InputStream& in, std::string& line, std::string* echo, ZMatrix& zm) {
    for (;;) {
        if (!readLine(in, line, kLines)) line.clear();
        appendEcho(echo, line);
        if (line.empty() || line[0] == '\n' || isAlpha(line[0])) return;
        const auto w = splitWords<4>(line);
        if (w.count < 4) return;
        std::array<std::string, 3> xyz;
        for (std::size_t i = 0; i < 3; ++i) putFixed(xyz[i], parseDouble(w[i + 1]) * kAngstromPerBohr, 0, 12);
        addZMatrixRow(zm, cutToken(w[0]), xyz[0], xyz[1], xyz[2]);
    }
}

// Passes over the next line where it stands in the stream's buffer when it is plain: a short
// line ended by LF alone, without CR or FF, that does not begin with "GEOMETRY". It is then
// what readLine would give (and echo), and nothing to parse; false leaves every other line to
// readLine. The bulk of a converted checkpoint's archive is such lines of numbers.
bool skipPlainLine(InputStream& in, std::string* echo) {
    constexpr std::size_t kPlainLength = 200;  // well inside a piece
    const std::string_view b = in.buffered();
    if (b.empty()) return false;  // the end of the input: no buffer to look into
    const std::size_t window = b.size() < kPlainLength ? b.size() : kPlainLength;
    const void* lf = std::memchr(b.data(), '\n', window);
    if (lf == nullptr) return false;
    const auto n = static_cast<std::size_t>(static_cast<const char*>(lf) - b.data()) + 1;
    const std::string_view line = b.substr(0, n);
    if (line.starts_with("GEOMETRY") || std::memchr(line.data(), '\r', n) != nullptr ||
        std::memchr(line.data(), '\f', n) != nullptr) {
        return false;
    }
    appendEcho(echo, line);
    in.advance(n);
    return true;
}

}  // namespace

std::string parseMethodToken(std::string_view token) {
    std::string copy;
    for (const char c : token) {
        if (isSpace(c) || copy.size() >= kTokenLimit) break;
        copy.push_back(toUpper(c));
    }
    std::string_view rest = copy;
    if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
    if (rest.substr(0, 2) == "RO") {
        rest.remove_prefix(2);
    } else if (!rest.empty() && (rest[0] == 'R' || rest[0] == 'U')) {
        rest.remove_prefix(1);
    }
    const std::size_t end = rest.find_first_of(" (;");
    return std::string(rest.substr(0, end));
}

int readColumnInt(std::string_view line, int first, int last) noexcept {
    if (first < 1 || last < first) return 0;
    const std::string_view field = column(line, static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    if (trim(field).empty()) return 0;
    return parseInt(field);
}

int readArchive(InputStream& in, StructureRecord& record, std::string* echoBuffer) {
    if (echoBuffer != nullptr) echoBuffer->clear();

    std::string line;
    if (!readLine(in, line, kHeaderLines)) return kNoMoreStructures;
    if (!line.empty() && line[0] == ':') appendEcho(echoBuffer, " ");
    appendEcho(echoBuffer, line);
    if (!readLine(in, line, kHeaderLines)) return kNoMoreStructures;
    appendEcho(echoBuffer, line);
    std::string jobLine;
    if (!readLine(in, jobLine, kHeaderLines)) return kNoMoreStructures;
    appendEcho(echoBuffer, jobLine);

    appendKeywords(record, isOptimisation(jobLine) ? " OPT " : " SOPT ");

    // Method and basis tokens from column 33 on; the method column is 8 wide, so the tail of a
    // longer first token is the basis (and the second token is not looked at).
    const auto tokens = splitWords<2>(column(jobLine, 32, std::string_view::npos));
    std::string_view method = cutToken(tokens[0]);
    std::string_view basis = cutToken(tokens[1]);
    if (method.size() > kMethodWidth) {
        basis = method.substr(kMethodWidth);
        method = method.substr(0, kMethodWidth);
    }
    const std::string core = parseMethodToken(method);
    if (core != "MECH") appendKeywords(record, cat(" ", core));
    if (basis != core) appendKeywords(record, cat(" ", basis));
    if (jobLine.find("FREQ") != std::string::npos) appendKeywords(record, " FREQ ");

    record.charge = readColumnInt(jobLine, 17, 20);
    record.multiplicity = readColumnInt(jobLine, 21, 24);
    appendComment(record, " from CVARCHIVE file: (units in Bohr)\n");

    ZMatrix zm;
    zm.internalCoordinates = 0;
    for (;;) {
        if (skipPlainLine(in, echoBuffer)) continue;
        if (!readLine(in, line, kLines)) break;
        appendEcho(echoBuffer, line);
        if (line.starts_with("GEOMETRY") && !line.starts_with("GEOMETRY2")) readAtomBlock(in, line, echoBuffer, zm);
    }

    record.atomicNumbers.clear();
    record.coordinates.clear();
    record.atomLabels.clear();
    buildCartesian(zm, record);
    return kReadOk;
}

int readArchiveFile(ReadContext& context, NameBuffer& /*name*/, std::string& /*message*/) {
    return readArchive(context.stream, context.record, nullptr);
}

}  // namespace qx
