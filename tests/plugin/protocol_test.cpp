/*
 * Checks the interface a host program uses to import molecule files: finding a format from a path,
 * splitting the mode number, and the open, read, close cycle that hands out structures as text
 * chunks. Some tests drive genericOpen, genericRead and genericClose by hand to pin single return
 * values; the others go through readAll and compare the texts, names and errors it gathers. The
 * SDF clock, the C locale and what readers remember outlast a single reading, so tests that depend
 * on them fix or reset them around their calls.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>

#include "emit/sdf_emitter.hpp"
#include "formats/format_table.hpp"
#include "formats/registry.hpp"
#include "plugin/protocol.hpp"
#include "support/test_support.hpp"

namespace qx {
namespace {

using qxtest::readAll;
using qxtest::writeTempFile;

// The table pins the odd corners of the rule: case counts (water.XYZ gives 0), mol2 is known only
// with its trailing underscore, a dot in a folder name is not taken for an extension, and abxyz
// gives 6 without any dot.
TEST(FormatTable, TypeOfPathByTheHostsExtensionRule) {
    const std::pair<const char*, int> cases[] = {
        {"c:\\data\\water.xyz", 6}, {"water.XYZ", 0},     {"water.mol2", 0},   {"water.mol2_", 2},
        {"a.b", 0},                 {"abxyz", 6},         {"/home/a.b/water", 0}, {"x.", 0},
        {"ab", 0},                  {"mol.sybyl", 2},     {"m.fchk", 13},      {"job.cvprevarc_", 12},
        {"dir.d/x.in", 5},          {"C:file.cif", 4},    {"", 0},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(genericType(path), type) << path;
    EXPECT_EQ(genericType(("x." + std::string(31, 'a')).c_str()), 0);
    // An extension of 30 characters still comes back whole; one of 31, in the line before, gives
    // type 0.
    EXPECT_EQ(pathExtension("x." + std::string(30, 'a')), std::string(30, 'a'));
    EXPECT_EQ(genericType(nullptr), 0);
}

TEST(FormatTable, ListingAndDescriptions) {
    const char* ext = nullptr;
    const char* desc = nullptr;
    ASSERT_EQ(genericKnownExtensions(2, &ext, &desc), 1);
    EXPECT_STREQ(ext, "sybyl");
    EXPECT_STREQ(desc, "sybyl mol2");
    // Row numbers are not type numbers: fchk is listed in row 19, while its type is 13.
    ASSERT_EQ(genericKnownExtensions(19, &ext, &desc), 1);
    EXPECT_STREQ(ext, "fchk");
    EXPECT_STREQ(desc, "Gaussian checkpoint");
    // Both pointers are cleared first, so that ext still being null afterwards shows that a
    // refused row number leaves it unwritten. With 20 rows, 19 is the last valid one.
    ext = desc = nullptr;
    EXPECT_EQ(genericKnownExtensions(20, &ext, &desc), 0);
    EXPECT_EQ(genericKnownExtensions(-1, &ext, &desc), 0);
    EXPECT_EQ(ext, nullptr);
    EXPECT_EQ(formatRowCount(), 20);
    // Descriptions go by type number, not by row; 0 and 14 both fall back to the placeholder text.
    EXPECT_EQ(formatDescription(0), "XXX file format");
    EXPECT_EQ(formatDescription(14), "XXX file format");
    EXPECT_EQ(formatDescription(4), "CIF formated file");
    EXPECT_EQ(formatDescription(12), "Corvane archive with coordinates in Bohrs");
}

TEST(OpenMode, DigitsOfTheModeNumber) {
    // The last two digits are the type, the hundreds digit the open option and the thousands digit
    // the style: 12345 gives 45, 3 and 2. The ten-thousands digit does not reach the style.
    const auto m = splitMode(12345);
    EXPECT_EQ(m.formatType, 45);
    EXPECT_EQ(m.openOption, 3);
    EXPECT_EQ(m.outputStyle, 2);
    EXPECT_EQ(splitMode(1006).outputStyle, 1);
    EXPECT_EQ(splitMode(2000).formatType, 0);
}

TEST(GenericRead, ProtocolAnswers) {
    const std::string water = qxtest::dataPath("xyz/two_waters.xyz");
    char out[1024];
    char name[64] = "";
    EXPECT_EQ(genericRead(nullptr, out, sizeof out, name, sizeof name), 0);

    ImportHandle* h = genericOpen(water.c_str());
    ASSERT_NE(h, nullptr);
    // One byte below the minimum is refused with -1 and the reason is put in the output buffer.
    // The count staying at 0 shows that the refused call used up no structure, so the loop below
    // still gets both.
    EXPECT_EQ(genericRead(h, out, 767, name, sizeof name), -1);
    EXPECT_STREQ(out, "Internal Errror: buffer size (767) must be larger than 768");
    EXPECT_EQ(h->input.structureCount, 0);
    // Per structure: one or more chunks, then 0; at the end 0 for ever.
    const int expected[] = {1, 0, 1, 0, 0, 0, 0};
    for (const int e : expected) {
        const int n = genericRead(h, out, 768, name, sizeof name);
        // Positive results are folded to 1, so the test pins the sequence of answers and not the
        // chunk lengths.
        EXPECT_EQ(n > 0 ? 1 : n, e);
    }
    genericClose(h);
    genericClose(nullptr);
}

TEST(GenericRead, TypesWithoutReaderAndEmptyFiles) {
    const std::string any = writeTempFile("water.dat", "C 0 0 0\n");
    // A type without a reader still opens; the failure arrives as a message from the reading that
    // follows.
    auto r = readAll(any, 14);
    ASSERT_TRUE(r.opened);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_EQ(r.errors[0], " Bad input type 14 (XXX file format) in QxExt");
    EXPECT_EQ(genericOpen2(any.c_str(), 6000), nullptr);  // by extension, and dat is none
    EXPECT_EQ(genericOpen(any.c_str()), nullptr);
    auto native = readAll(any, 6006);  // style 6 is no style: native text
    ASSERT_EQ(native.texts.size(), 1u);
    // Eleven characters cover the whole first line, its newline included.
    EXPECT_EQ(native.texts[0].substr(0, 11), " SOPT MMFF\n");

    const std::string empty = writeTempFile("empty.xyz", "");
    r = readAll(empty, 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], " No structures found in 'xyz format (4/5 column)' file\n");
    EXPECT_TRUE(r.texts.empty());
    r = readAll(writeTempFile("empty.zmt", ""), 0);
    EXPECT_EQ(r.errors.at(0), " No structures found in 'Z-matrix format' file\n");

    // A directory opens (the C library allows it) but holds no structure; a missing file gives
    // no handle.
    r = readAll(std::filesystem::path(empty).parent_path().string() + "/", 6);
    if (r.opened) {
        EXPECT_EQ(r.errors.at(0), " No structures found in 'xyz format (4/5 column)' file\n");
    }
    EXPECT_EQ(genericOpen("/nonexistent/water.xyz"), nullptr);
}

TEST(GenericRead, DefaultNames) {
    std::string many;
    for (int i = 0; i < 100; ++i) many += "1\nx\nC 0 0 0\n";
    const std::string path = writeTempFile("many.xyz", many);
    auto r = readAll(path, 0, 65536, 256, "host name");
    ASSERT_EQ(r.names.size(), 100u);
    // The number is padded to two places, hence the blank in "Molecule 1" and none in
    // "Molecule12".
    EXPECT_EQ(r.names[0], "Molecule 1");
    EXPECT_EQ(r.names[11], "Molecule12");
    // "Molecule 1" needs 11 bytes with its terminator, so a buffer of 8 gets the short form. That
    // form needs 6, so with 5 bytes, as in the next check, the host's own name stays.
    EXPECT_EQ(readAll(path, 0, 65536, 8).names[0], "M0001");
    EXPECT_EQ(readAll(path, 0, 65536, 5, "abcd").names[0], "abcd");
    EXPECT_EQ(readAll(path, 0, 65536, 11).names[99], "Molecule10");  // "Molecule100" cut to fit

    // Only an archive's first structure keeps the host's name.
    const std::string archive = writeTempFile("empty.cvarc", "");
    ImportHandle* h = genericOpen(archive.c_str());
    ASSERT_NE(h, nullptr);
    char out[1024];
    char name[64] = "(R)-isomer";
    genericRead(h, out, sizeof out, name, sizeof name);
    EXPECT_STREQ(name, "(R)-isomer");
    genericClose(h);
    EXPECT_EQ(readAll(writeTempFile("iso.xyz", "C 0 0 0\n"), 0, 65536, 64, "(R)-isomer").names.at(0), "Molecule 1");
}

TEST(GenericRead, MessagesAreCutToTheBuffer) {
    char out[800];
    std::memset(out, 'x', sizeof out);
    // The limit passed is 768 although the array holds 800, which leaves room for a guard: 767
    // characters and the terminator fill bytes 0 to 767, and byte 768 must keep its x.
    writeMessage(out, 768, std::string(3000, 'm'));
    EXPECT_EQ(std::strlen(out), 767u);
    EXPECT_EQ(out[768], 'x');
}

TEST(GenericRead, OutputIgnoresTheLocale) {
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (set == nullptr) set = std::setlocale(LC_ALL, "de_DE");
    const auto r = readAll(qxtest::dataPath("xyz/two_waters.xyz"), 0);
    // The locale is put back before the skip and the assertions, since either may leave the test
    // early and later tests would inherit the decimal comma. The pointer in set is only compared
    // with null from here on, because another setlocale call may overwrite the string it points
    // to.
    std::setlocale(LC_ALL, "C");
    if (set == nullptr) GTEST_SKIP() << "no decimal-comma locale installed (the test command generates de_DE.UTF-8)";
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_NE(r.texts[0].find(" 8   0.000000000   0.000000000   0.117000000\n"), std::string::npos);
}

TEST(GenericRead, HostileInputsNeverWritePastTheBuffers) {
    const std::string longLine(5000, 'C');
    // The second case passes its length, 8, because the text begins with zero bytes that would
    // otherwise end it at once.
    const std::string cases[] = {
        longLine + "\n",
        "C 0 0 0\n" + std::string("\0\0\0 0 0\n", 8) + "O 1 1 1\n",
        std::string(300000, '7'),
        "1\n" + std::string(2000, 't') + " title\nC 0 0 0\n",
        "C 0 0 0\nC 0 0 1\n" + std::string(1500, 'q') + " ending line\nO 0 0 0\n",
        "C 1e308 -1e308 1e999\n",
        "X 0 0 0\n",
        ",,,,\n\t\t\n;x\n#\n--\n",
        "O\nH 1 1\nH 1 1 2 90\nH 9 1 8 90 7 90\nH H 1 H 90 H 90\n",
    };
    for (const auto& text : cases) {
        const std::string path = writeTempFile("hostile.xyz", text);
        for (const int size : {768, 769, 1000, 65536}) {
            for (const int nameLen : {0, 1, 6, 11, 256}) {
                const auto r = readAll(path, 0, size, nameLen);
                EXPECT_TRUE(r.opened);
                // A name must leave room for its terminator: at most 10 characters for a length of
                // 11, and none for a length of 0 or 1.
                for (const auto& name : r.names) EXPECT_LT(name.size(), static_cast<std::size_t>(std::max(nameLen, 1)));
            }
        }
    }
}

// Every fixture, through the whole protocol: the chunks of a structure concatenate to the text
// that one large buffer gives, for every buffer size from 768 up.
TEST(GenericRead, ChunkedOutputEqualsOneChunkForEveryFixtureAndBufferSize) {
    // The SDF program line carries the time: a minute may turn between two readings.
    struct FixedClock {
        FixedClock() { setSdfClock([] { return SdfTimestamp{6, 14, 2024, 15, 30}; }); }
        // Runs on every way out of the test, including a failed ASSERT, so the fixed time does not
        // reach later tests.
        ~FixedClock() { setSdfClock(nullptr); }
    } fixedClock;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QX_TEST_DATA_DIR)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        const int type = genericType(path.c_str());
        // The type is tested first because findFormat's result is dereferenced without a null
        // check.
        if (type == 0 || findFormat(type)->reader == nullptr) continue;
        for (const int style : {0, 1, 2}) {
            // The type digits stay 00, so the extension picks the format and only the style
            // changes.
            const int mode = style * 1000;
            // Every reading from fresh readers: what a q-chem READ remembers of the file before
            // would otherwise depend on the order the folder lists its files in.
            qxtest::freshReaders();
            const auto whole = readAll(path, mode, 1 << 22);
            // Every size from 768 to 1040 is tried, so that a chunk boundary moves byte by byte
            // through the text; after that steps of 97 up to 2398 keep the run short.
            for (int size = 768; size < 2400; size += (size < 1040 ? 1 : 97)) {
                qxtest::freshReaders();
                const auto chunked = readAll(path, mode, size);
                ASSERT_EQ(chunked.texts, whole.texts) << path << " style " << style << " outSize " << size;
                ASSERT_EQ(chunked.errors, whole.errors) << path;
            }
        }
        ++files;
    }
    // Without this, an empty or wrong data folder would pass with nothing compared.
    EXPECT_GT(files, 0);
}

// A UTF-8 byte-order mark before a file's text changes nothing, for every format. (Each file is
// read once first, so that both readings begin with the same module-wide state.)
TEST(GenericRead, AByteOrderMarkIsPassedOver) {
    struct FixedClock {
        FixedClock() { setSdfClock([] { return SdfTimestamp{6, 14, 2024, 15, 30}; }); }
        ~FixedClock() { setSdfClock(nullptr); }
    } fixedClock;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QX_TEST_DATA_DIR)) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        // Formats without a reader are not left out here: their error messages must match as well.
        if (genericType(path.c_str()) == 0) continue;
        const std::string text = qxtest::readFile(path);
        if (text.starts_with("\xEF\xBB\xBF")) continue;  // a fixture of its own for the mark
        // The copy keeps the file name, since the extension decides the format it is read as.
        const std::string marked = writeTempFile(entry.path().filename().string(), "\xEF\xBB\xBF" + text);
        readAll(path, 0);
        const auto plain = readAll(path, 0);
        const auto withMark = readAll(marked, 0);
        EXPECT_EQ(withMark.texts, plain.texts) << path;
        EXPECT_EQ(withMark.names, plain.names) << path;
        EXPECT_EQ(withMark.errors, plain.errors) << path;
        ++files;
    }
    EXPECT_GT(files, 30);
}

// A compressed file is one clear failure, whatever the format it is opened as, and then the end.
TEST(GenericRead, CompressedFilesAreRefused) {
    struct Case {
        std::string_view head;
        const char* name;
    };
    // Heads containing zero bytes need explicit lengths, or the view would stop at the first zero.
    // The xz literal is split after \xFD because the following 7 would be read as another hex
    // digit; its length of 8 counts the literal's own terminator.
    const Case cases[] = {
        {std::string_view("\x1F\x8B\x08\x00", 4), "gzip"},
        {"BZh91AY&SY", "bzip2"},
        {std::string_view("\xFD" "7zXZ\0\0", 8), "xz"},
        {std::string_view("\x28\xB5\x2F\xFD\x00", 5), "zstd"},
        {std::string_view("PK\x03\x04\x14\x00", 6), "zip"},
    };
    for (const Case& c : cases) {
        for (const char* file : {"x.xyz", "x.sdf_", "x.cvlist", "x.fchk"}) {
            // An ordinary water molecule follows the head, so a reader that merely skipped the odd
            // bytes could still return a structure and fail the test.
            const std::string path = writeTempFile(file, std::string(c.head) + "3\n\nO 0 0 0\nH 1 0 0\nH 0 1 0\n");
            const auto r = readAll(path, 0);
            EXPECT_TRUE(r.texts.empty()) << file << " " << c.name;
            ASSERT_EQ(r.errors.size(), 1u) << file << " " << c.name;
            const std::string expected = std::string(": compressed file (") + c.name + "): decompress it first\n";
            EXPECT_TRUE(r.errors[0].ends_with(expected)) << r.errors[0];
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: the message must open with a blank and the format's description.
            EXPECT_EQ(r.errors[0].rfind(std::string(" ").append(formatDescription(genericType(path.c_str()))), 0), 0u) << r.errors[0];
        }
    }
}

}  // namespace
}  // namespace qx
