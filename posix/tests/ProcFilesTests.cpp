/*
 * Feeds literal strings to the parsers, so the expected values do not depend on which processes
 * are running.
 */
#include "posix/ProcFiles.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corve::posix {
namespace {

TEST(ProcFiles, StatLinesAreReadFromTheLastParenthesisWhateverTheNameHolds) {
    struct Case {
        const char* name;
        std::string line;
        std::optional<char> state;
        std::optional<unsigned long long> start;
    };
    // What follows the state letter, beginning with field 4 after its space. 98765 is the
    // nineteenth value here, which makes it field 22.
    const std::string fields = " 1 1 1 0 -1 4194304 100 0 0 0 1 2 0 0 20 0 1 0 98765 10000000 500\n";
    // In the third row the name itself holds ") Z" and a run of numbers; parsing from the first
    // parenthesis would answer Z instead of S.
    const Case cases[] = {
        {"plain", "12 (bash) S" + fields, 'S', 98765},
        {"a name with spaces and parentheses", "12 (a) b) Z (c) R" + fields, 'R', 98765},
        {"a name that ends like a stat line", "12 (x) Z 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 7) S" + fields, 'S', 98765},
        {"a zombie read cut short", "12 (gone) Z 1 1", 'Z', std::nullopt},
        {"a start time that is no number", "12 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 12ab 1", 'S', std::nullopt},
        {"no closing parenthesis", "12 (bash S" + fields, std::nullopt, std::nullopt},
        {"nothing after the name", "12 (bash)", std::nullopt, std::nullopt},
        {"no space after the name", "12 (bash)S" + fields, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stat = readProcStat(c.line);
        // An empty state in the table means that the whole line must be refused, so start is not
        // compared for such rows.
        ASSERT_EQ(stat.has_value(), c.state.has_value());
        if (!stat) continue;
        EXPECT_EQ(stat->state, *c.state);
        EXPECT_EQ(stat->startTicks, c.start);
    }
}

TEST(ProcFiles, NamesAndExecutablePaths) {
    EXPECT_EQ(processName("firefox-esr\n"), "firefox-esr");
    EXPECT_EQ(processName("two words\n\n"), "two words");
    EXPECT_EQ(processName(""), "");
    EXPECT_EQ(executablePath("/usr/bin/app (deleted)"), "/usr/bin/app");
    // The mark alone has no path before it and comes back unchanged.
    EXPECT_EQ(executablePath(" (deleted)"), " (deleted)");
    EXPECT_EQ(executablePath("/usr/bin/app"), "/usr/bin/app");
}

} // namespace
} // namespace corve::posix
