// qxext's format aliases and the Python package's are one list, and every alias names a format
// the plug-in's own table serves: an alias that named a type no row has, or a row's extension
// under another type, would open files as a format the plug-in does not offer under that name.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "qxext/format_aliases.hpp"
#include "support/test_support.hpp"

namespace {

using Aliases = std::set<std::pair<std::string, int>>;

struct Row {
    std::string extension;
    int type;
};

struct PluginTable {
    std::vector<Row> rows;
    int (*type)(const char*) = nullptr;
};

// The table as a host sees it: GenericKnownExtensions row by row, and the type of a row is
// what GenericType answers for a name with that extension.
PluginTable tableOfThePlugin(void* library) {
    PluginTable table;
    using KnownExtensions = int (*)(int, const char**, const char**);
    const auto known = reinterpret_cast<KnownExtensions>(qx::platform::findSymbol(library, "GenericKnownExtensions"));
    table.type = reinterpret_cast<int (*)(const char*)>(qx::platform::findSymbol(library, "GenericType"));
    if (known == nullptr || table.type == nullptr) return table;
    const char* extension = nullptr;
    const char* description = nullptr;
    for (int i = 0; known(i, &extension, &description) == 1; ++i) {
        table.rows.push_back({extension, table.type((std::string("x.") + extension).c_str())});
    }
    return table;
}

Aliases cliAliases() {
    Aliases aliases;
    for (const qxext::FormatAlias& alias : qxext::kFormatAliases) aliases.emplace(std::string(alias.name), alias.type);
    return aliases;
}

#if !defined(_WIN32)
// FORMAT_ALIASES of the package in this checkout, imported by the Debian interpreter.
Aliases pythonAliases(bool& ran) {
    const std::string command =
        "/usr/bin/python3 -B -c 'import sys; sys.path.insert(0, sys.argv[1]); import qxext\n"
        "for name, kind in qxext.FORMAT_ALIASES.items(): print(name, kind)' " +
        std::string(QX_SOURCE_DIR) + "/python";
    const qxtest::CommandRun run = qxtest::runCommand(command);
    ran = run.status == 0;
    const std::string& out = run.output;
    Aliases aliases;
    std::istringstream lines(out);
    std::string name;
    int type = 0;
    while (lines >> name >> type) aliases.emplace(name, type);
    return aliases;
}
#endif

TEST(FormatAliases, CliAndPythonNameTheSameFormatsOfThePluginTable) {
    std::string error;
    void* library = qx::platform::openLibrary(QX_PLUGIN_PATH, error);
    ASSERT_NE(library, nullptr) << error;
    const PluginTable table = tableOfThePlugin(library);
    ASSERT_FALSE(table.rows.empty());
    std::set<int> served;
    std::map<std::string, int> typeOfExtension;
    for (const Row& row : table.rows) {
        served.insert(row.type);
        typeOfExtension.emplace(row.extension, row.type);
    }

    std::vector<std::pair<const char*, Aliases>> lists = {{"qxext", cliAliases()}};
#if !defined(_WIN32)
    // The package is imported by the Debian interpreter, which a Windows program cannot start;
    // its list, the same source on both platforms, is compared in the Linux build.
    bool pythonRan = false;
    const Aliases python = pythonAliases(pythonRan);
    ASSERT_TRUE(pythonRan) << "the qxext package did not import";
    lists.emplace_back("python", python);
    EXPECT_EQ(cliAliases(), python);
#endif
    for (const auto& [program, aliases] : lists) {
        EXPECT_FALSE(aliases.empty()) << program;
        std::set<std::string> names;
        for (const auto& [name, type] : aliases) {
            const std::string what = std::string(program) + ": alias " + name;
            EXPECT_TRUE(names.insert(name).second) << what << " names two types";
            EXPECT_EQ(served.count(type), 1u) << what << " names type " << type << ", which no row of the table serves";
            if (const auto row = typeOfExtension.find(name); row != typeOfExtension.end()) {
                EXPECT_EQ(type, row->second) << what << " is an extension of the table under another type";
            }
            // A file named by the alias is read as the alias's format, so where the plug-in
            // recognises that extension itself it must agree.
            const int byName = table.type(("x." + name).c_str());
            EXPECT_TRUE(byName == 0 || byName == type) << what << ": GenericType answers " << byName;
        }
    }
    qx::platform::closeLibrary(library);
}

}  // namespace
