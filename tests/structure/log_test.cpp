#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cif/cif_reader.hpp"
#include "structure/log.hpp"
#include "text/input_stream.hpp"

namespace qx {
namespace {

std::vector<std::string>* gConsole = nullptr;
void captureConsole(const char* text) { gConsole->push_back(text); }

// What the module prints for the host's console reaches one sink, and nothing else is written
// to standard output behind it.
TEST(Console, EveryWriteGoesThroughTheSink) {
    std::vector<std::string> console;
    gConsole = &console;
    const LogCallback kept = setConsoleCallback(&captureConsole);
    testing::internal::CaptureStdout();
    ReadContext context;
    context.stream = InputStream::fromText("data_x\nstray words\n_cell_length_a 5\nloop_\n_atom_site_label\n"
                                           "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nO1 0 0 0\n");
    char nameText[64] = "Molecule 1";
    NameBuffer name{nameText, 64};
    std::string message;
    EXPECT_EQ(readCif(context, name, message), kReadOk);
    const std::string printed = testing::internal::GetCapturedStdout();
    setConsoleCallback(kept);
    gConsole = nullptr;
    EXPECT_EQ(printed, "");
    bool stray = false;
    for (const std::string& line : console) stray = stray || line.starts_with("DEBUG: problem handling line 'stray words");
    EXPECT_TRUE(stray) << ::testing::PrintToString(console);
}

// A text in pieces prints as the joined text would, up to its first NUL, on standard output and
// through a swapped sink alike.
TEST(Console, PiecesPrintAsTheJoinedText) {
    using namespace std::string_view_literals;
    const std::string longWord(21, 'w');
    const struct {
        std::initializer_list<std::string_view> pieces;
        std::string printed;
    } cases[] = {
        {{"DEBUG: ", "", "line '", "x y", "'\n"}, "DEBUG: line 'x y'\n"},
        {{"ab", "c\0d"sv, "ef"}, "abc"},
        {{"\0"sv, "never"}, ""},
        {{longWord, "0123456\0tail"sv}, longWord + "0123456"},
        {{"01234567\0"sv, "x"}, "01234567"},
        {{"0123456789abcdef0\0"sv}, "0123456789abcdef0"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        writeConsole(c.pieces);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        std::vector<std::string> console;
        gConsole = &console;
        const LogCallback kept = setConsoleCallback(&captureConsole);
        writeConsole(c.pieces);
        setConsoleCallback(kept);
        gConsole = nullptr;
        ASSERT_EQ(console.size(), 1u);
        EXPECT_EQ(console[0], c.printed);
    }
}

}  // namespace
}  // namespace qx
