#pragma once
// What every failure text of a line-counting reader must give: a reason, and the line of the
// file ("line N", N from 1) it was found at.

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qxtest {

// The property the tables of broken inputs check for each of their cases, next to the exact text.
inline void expectNamesALine(const std::string& message, const std::string& what) {
    EXPECT_FALSE(message.empty()) << what;
    EXPECT_TRUE(std::regex_search(message, std::regex("\\bline [1-9][0-9]*\\b"))) << what << ": " << message;
}

}  // namespace qxtest
