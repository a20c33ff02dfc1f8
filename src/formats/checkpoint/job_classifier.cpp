/*
 * Turns the checkpoint's job line into the blank-padded text fields of an archive job line. One
 * function splits the line by column and stores its parts in the checkpoint data. The other two
 * work on single fields: one matches the start of a basis name against a table of families, the
 * other adds an excited-state number to a method field and restores its width.
 */
#include "formats/checkpoint/job_classifier.hpp"

#include <array>
#include <cstdio>

#include "structure/log.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr std::size_t kMethodWidth = 8;
constexpr std::size_t kBasisWidth = 15;
constexpr std::size_t kBasisNameLimit = 23;  // a longer basis token is cut to 23 characters

std::string upperCase(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = toUpper(c);
    return s;
}

struct JobType {
    std::string_view name;
    std::string_view optField;  // empty: unchanged
};

// Each keyword is already padded to the field's 8 characters, since it is copied as it stands.
constexpr std::array<JobType, 8> kJobTypes = {{
    {"SP", "NOOPT   "},
    {"FOPT", "OPT     "},
    {"POPT", "OPT     "},
    {"FTS", "TSOPT   "},
    {"PTS", "TSOPT   "},
    {"FSADDLE", "TSOPT   "},
    {"PSADDLE", "TSOPT   "},
    {"FORCE", "NOOPT   "},
}};

}  // namespace

int classifyJobLine(CheckpointData& data, std::string_view jobLine) {
    const std::string_view typeToken = splitWords<1>(jobLine)[0];
    if (typeToken.empty()) {
        logMessage("\nNo type keyword was found\n\n");
        return 1;
    }
    const std::string jobType = upperCase(typeToken);  // a token holds no blanks to drop

    data.freqField = "    ";
    for (const JobType& t : kJobTypes) {
        // A type without a row here, such as FREQ, leaves optField as the caller had it; freqField
        // is reset on each call.
        if (jobType == t.name) data.optField = std::string(t.optField);
    }
    if (jobType == "FREQ") data.freqField = "FREQ";
    if (jobType == "SCAN") {
        writeConsole("\nSCAN calculations are not supported at this time\n\n");
        return 11;
    }

    const std::string_view methodToken = splitWords<1>(column(jobLine, 10, std::string_view::npos))[0];
    if (methodToken.empty()) {
        logMessage("\nNo method keyword was found\n\n");
        return 1;
    }
    const std::string method = upperCase(methodToken);
    data.methodField.assign(kMethodWidth, ' ');
    // Both lengths are capped alike, so the field stays 8 wide: "RB3LYP" becomes "RB3LYP" and two
    // blanks.
    data.methodField.replace(0, method.size() < kMethodWidth ? method.size() : kMethodWidth,
                             method.substr(0, kMethodWidth));

    const std::string_view basisToken = splitWords<1>(column(jobLine, 40, std::string_view::npos))[0];
    // A missing basis is no error and leaves both basis texts empty. The case is kept, which
    // matters to a case-sensitive prefix test.
    data.basisName.assign(basisToken.substr(0, basisToken.size() < kBasisNameLimit ? basisToken.size() : kBasisNameLimit));
    data.basisField = data.basisName.substr(0, kBasisWidth);
    return 0;
}

int pseudopotentialCode(std::string_view basisField) noexcept {
    struct Family {
        std::string_view prefix;
        int code;
    };
    static constexpr std::array<Family, 9> kFamilies = {{
        {"LANL1MB", 10},
        {"LANL1DZ", 10},
        {"LANL2MB", 10},
        {"LANL2DZ", 10},
        {"SHC", 10},
        {"SEC", 10},
        {"CEP-4", 2},
        {"CEP-3", 2},
        {"CEP-1", 2},
    }};
    // No prefix begins another, so the order of rows does not affect the result: "CEP-31G" gives
    // 2.
    for (const Family& f : kFamilies) {
        if (basisField.starts_with(f.prefix)) return f.code;
    }
    return -1;
}

void finishMethodField(std::string& methodField, int excitedState) {
    if (methodField.empty() || excitedState <= 0) return;
    std::string suffix = ";";
    putInt(suffix, excitedState);
    std::size_t at = std::string::npos;
    for (std::size_t i = 0; i < kMethodWidth; ++i) {
        // The end of a short field counts as a blank, so unpadded methods work too.
        if (i >= methodField.size() || methodField[i] == ' ') {
            at = i;
            break;
        }
    }
    if (at != std::string::npos && at <= 5) {
        // Cutting the padding first joins the suffix to the name: "RCIS" padded to 8, with state
        // 2, becomes "RCIS;2" and two blanks. Five characters leave room for a two-digit state.
        methodField.resize(at);
        methodField.append(suffix);
    }
    // Blanks must go in before the resize, which would lengthen a short field with zero
    // characters.
    if (methodField.size() < kMethodWidth) methodField.append(kMethodWidth - methodField.size(), ' ');
    methodField.resize(kMethodWidth);
}

}  // namespace qx
