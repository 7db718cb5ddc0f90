// regression_replay_test.cpp — every input that ever made a reader crash, hang or run out
// of memory (fuzz/regressions), loaded again as the viewer loads files: each gives a page
// or a recorded error, never both or neither. A crash or a hang fails the run; the test
// stays fast, as each input is small.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "toolkit/dib.h"
#include "toolkit/error_state.h"
#include "toolkit/pages.h"

namespace {

std::vector<std::string> RegressionInputs() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(TAMBLIN_FUZZ_REGRESSIONS))
        if (entry.is_regular_file() && entry.path().filename() != "README")
            paths.push_back(entry.path().string());
    return paths;
}

// A page, or an error recorded and no page.
::testing::AssertionResult PageOrError(const std::string& path, int page) {
    ClearError();
    HDIB dib = LoadPageA(path.c_str(), page);
    const int code = CurrentErrorState()->code;
    DIB_Free(dib);
    if ((dib != nullptr) == (code != 0))
        return ::testing::AssertionFailure()
               << "page " << page << (dib ? ": a page and error " : ": neither page nor error") << code;
    return ::testing::AssertionSuccess();
}

TEST(RegressionReplay, EveryKeptInputGivesAPageOrAnError) {
    const std::vector<std::string> inputs = RegressionInputs();
    ASSERT_FALSE(inputs.empty());
    for (const std::string& path : inputs) {
        SCOPED_TRACE(path);
        ClearError();
        const int pages = PagesInFile(path.c_str());
        EXPECT_TRUE(PageOrError(path, 0));
        if (pages > 1) {
            EXPECT_TRUE(PageOrError(path, pages - 1));
        }
    }
    ClearError();
}

}  // namespace
