// shard_test.cpp — one job shared by separate tamblin-cli processes, and a stopped run
// picked up again: the files and the reports must be those of one whole run.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>

#include "tests/cli/tool_files.h"
#include "tests/cli/tool_runner.h"
#include "tests/fixtures/dib_pages.h"
#include "tests/fixtures/scratch_folder.h"
#include "toolkit/unique_dib.h"
#include "toolkit/writers/png_writer.h"
#include "toolkit/writers/tiff_writer.h"

namespace {

using Args = std::vector<std::string>;
using Files = std::map<std::string, std::string>;  // name below a folder -> bytes

constexpr const char* kSettings = "invert=1";
// Given to the first page of d.tif so that one page fails in the middle of a run while its file
// can still be read.
constexpr double kDpiTheEngineRefuses = 200000;
// The exit status expected of each share below depends on this being 3; another number would put
// the failing inputs in other shares.
constexpr int kShares = 3;

// Keys are relative to the folder, so the trees of two runs can be compared directly. Hidden files
// count too, so a temporary file left behind shows up as a difference.
Files filesBelow(const std::string& folder) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = fileBytes(entry.path());
    return files;
}

// A report line with its times set to 0: the page's milliseconds, the after text's
// processing time and the engine's own.
std::string withoutTimes(const std::string& line) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(line.c_str()), cJSON_Delete);
    // The marked text stands in for a line that does not parse, so the comparison fails with the
    // line in view instead of on a null pointer.
    if (!json)
        return "(not JSON) " + line;
    cJSON_ReplaceItemInObject(json.get(), "ms", cJSON_CreateNumber(0));
    // The member is touched only when it is a string, so a line without an after text stays as it
    // is. The new text is built before the replacement, which frees the node that "after" points
    // to.
    if (const cJSON* after = cJSON_GetObjectItemCaseSensitive(json.get(), "after"); cJSON_IsString(after)) {
        const std::string text = std::regex_replace(after->valuestring, std::regex("time: [0-9]+ ms"), "time: 0 ms");
        cJSON_ReplaceItemInObject(json.get(), "after", cJSON_CreateString(text.c_str()));
    }
    // cJSON lookups return null for a null object, so the chain needs no checks for a line that
    // has no result or no engine entry.
    cJSON* engine = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(json.get(), "result"), "Engine");
    if (cJSON_HasObjectItem(engine, "Milliseconds"))
        cJSON_ReplaceItemInObject(engine, "Milliseconds", cJSON_CreateNumber(0));
    // The printed text is allocated by cJSON and must go back through cJSON_free once it has been
    // copied.
    char* printed = cJSON_PrintUnformatted(json.get());
    std::string normal = printed;
    cJSON_free(printed);
    return normal;
}

std::vector<std::string> linesWithoutTimes(const ToolRun& run) {
    std::vector<std::string> lines;
    for (const std::string& line : run.outLines())
        lines.push_back(withoutTimes(line));
    return lines;
}

// GoogleTest builds a new fixture for each test, so every test gets its own folder and inputs, and
// nothing a run writes can reach another test.
class Shares : public ::testing::Test {
protected:
    void SetUp() override {
        // Six inputs: multi-page files, a page the engine refuses, a file that is no image.
        writeTiff(at("a.tif"), {MakePage(PageKind::BlackWhite, 41, 30, 200), MakePage(PageKind::Gray8, 37, 23, 300),
                                MakePage(PageKind::Rgb24, 20, 33, 150)});
        // The first page has resolution 0, so a page of unknown resolution goes through the runs
        // as well.
        writeTiff(at("b.tif"), {MakePage(PageKind::Palette8, 25, 25, 0), MakePage(PageKind::Gray8, 16, 16, 300)});
        UniqueDib photo(MakePage(PageKind::Rgb24, 30, 20, 300));
        ASSERT_EQ(DIB_SavePng(photo.get(), at("c.png").c_str(), 0), 1);
        // The good second page shows that a refused page does not stop the rest of its file.
        writeTiff(at("d.tif"),
                  {MakePage(PageKind::Gray8, 16, 16, kDpiTheEngineRefuses), MakePage(PageKind::Rgb24, 16, 16, 300)});
        std::ofstream(at("e.txt")) << "not an image";
        writeTiff(at("f.tif"), {MakePage(PageKind::WhiteBlack, 33, 17, 300)});
        // The order decides the shares: six inputs in three give a and b, c and d, e and f. Moving
        // a name changes which share is expected to fail.
        writeList("list", {"a.tif", "b.tif", "c.png", "d.tif", "e.txt", "f.tif"});
        // A list without failures, for the tests that need a first run with status 0: three, two
        // and one pages, six in all.
        writeList("good", {"a.tif", "b.tif", "c.png"});
    }

    // Names are written with their full path, so the list reads the same from any working
    // directory. The stream is closed on return, before a tool can open the file.
    void writeList(const std::string& name, const Args& leaves) {
        std::ofstream list(at(name));
        for (const std::string& leaf : leaves)
            list << at(leaf) << "\n";
    }

    std::string at(const std::string& leaf) const { return folder_ / leaf; }
    // Input defaults to /dev/null, so a tool that reads standard input unasked meets its end at
    // once instead of waiting.
    ToolRun run(const Args& args, const std::string& input = "/dev/null") const {
        return RunTool(args, folder_.path(), input);
    }
    // The list must stay the last argument: the whole run replaces it through back(). Options
    // added by the tests go after it.
    Args outputs(const std::string& dir, const char* format, const char* list) const {
        return {"--json",
                "-s",
                kSettings,
                "--format",
                format,
                "-o",
                at(dir + "/out"),
                "--save-before",
                at(dir + "/before"),
                "--files-from",
                at(list)};
    }

    ScratchFolder folder_;
};

TEST_F(Shares, ThreeSharesMakeTheWholeRunsFilesAndReport) {
    for (const char* format : {"png", "tiff"}) {
        SCOPED_TRACE(format);
        const std::string whole = std::string("whole-") + format, shared = std::string("shared-") + format;
        Args wholeArgs = outputs(whole, format, "list");
        wholeArgs.back() = "-";  // the whole run reads the list on standard input
        const ToolRun wholeRun = run(wholeArgs, at("list"));
        EXPECT_EQ(wholeRun.status, 1) << "d.tif page 1 and e.txt fail: " << wholeRun.err;
        // One line per page and one for the file that is no image: 3 + 2 + 1 + 2 + 1 + 1 = 10. The
        // joined lines are compared with these, so a wrong count stops the test here.
        ASSERT_EQ(wholeRun.outLines().size(), 10u) << wholeRun.out;

        std::vector<std::string> joined;
        for (int k = 1; k <= kShares; ++k) {
            // The shares write into one common folder, as separate processes on one job would, so
            // a clash between their files would show.
            Args args = outputs(shared, format, "list");
            args.insert(args.end(), {"--shard", std::to_string(k) + "/" + std::to_string(kShares)});
            const ToolRun share = run(args);
            // The second share holds d.tif with the refused page and the third holds e.txt; the
            // first has only good inputs and must return 0.
            EXPECT_EQ(share.status, k == 2 || k == 3 ? 1 : 0) << "share " << k << ": " << share.err;
            const auto lines = linesWithoutTimes(share);
            joined.insert(joined.end(), lines.begin(), lines.end());
        }
        // Shares are contiguous blocks, so their reports joined in order must equal the whole
        // report line by line, once the times are evened out.
        EXPECT_EQ(joined, linesWithoutTimes(wholeRun));
        const Files wholeFiles = filesBelow(at(whole)), sharedFiles = filesBelow(at(shared));
        // PNG: 9 pages loaded, 8 of them processed; TIFF: before and after of 5 inputs.
        EXPECT_EQ(wholeFiles.size(), std::string(format) == "png" ? 17u : 10u);
        for (const auto& [name, bytes] : wholeFiles) {
            const auto found = sharedFiles.find(name);
            ASSERT_NE(found, sharedFiles.end()) << name;
            // Compared inside EXPECT_TRUE so a failure names the file instead of printing its
            // bytes.
            EXPECT_TRUE(found->second == bytes) << name << " differs";
        }
        // The loop finds missing and differing files; equal counts then rule out extra ones from
        // the shares.
        EXPECT_EQ(sharedFiles.size(), wholeFiles.size());
    }
}

TEST_F(Shares, MoreSharesThanInputsLeaveSomeWithNothingToDo) {
    // Two inputs in nine shares leave most of them empty. An empty share is a success with no
    // report, not the "no input files" error.
    const ToolRun share = run({"--json", "-s", kSettings, "--shard", "2/9", at("a.tif"), at("c.png")});
    EXPECT_EQ(share.status, 0) << share.err;
    EXPECT_EQ(share.out, "");
    // The ninth share ends the list, so it must hold the last input, c.png, with its single page.
    const ToolRun last = run({"--json", "-s", kSettings, "--shard", "9/9", at("a.tif"), at("c.png")});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(last.outLines().size(), 1u) << "c.png";
}

TEST_F(Shares, ARunPickedUpAgainDoesOnlyWhatIsMissing) {
    const ToolRun first = run(outputs("run", "png", "good"));
    ASSERT_EQ(first.status, 0) << first.err;
    const Files complete = filesBelow(at("run"));
    // Six pages, each with a before and an after file, make 12.
    ASSERT_EQ(complete.size(), 12u);

    // Stopped: a page with neither output, a page with one of its two, and a temporary
    // file that a killed process could not take away.
    std::filesystem::remove(at("run/out/a-p2.png"));
    std::filesystem::remove(at("run/before/a-p2.png"));
    // Page 1 of b.tif keeps its after file and loses only the before one; a page counts as done
    // only when both are there.
    std::filesystem::remove(at("run/before/b-p1.png"));
    // The finished files of this page still exist, so the leftover must not cause it to be done
    // again.
    std::ofstream(at("run/out/.a-p3.png.x1y2z3.part")) << "half";

    Args again = outputs("run", "png", "good");
    again.push_back("--resume");
    const ToolRun resumed = run(again);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const auto lines = resumed.outLines();
    // Only the pages done now are reported, in the order of the list; the other 6 - 2 = 4 appear
    // just as a count on standard error.
    ASSERT_EQ(lines.size(), 2u) << resumed.out;
    EXPECT_NE(lines[0].find("\"file\":\"" + at("a.tif") + "\",\"page\":2,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"file\":\"" + at("b.tif") + "\",\"page\":1,"), std::string::npos) << lines[1];
    EXPECT_NE(resumed.err.find("4 pages were written before, skipped"), std::string::npos) << resumed.err;
    // Removed before the comparison because filesBelow would count it; remove does not mind if it
    // is already gone.
    std::filesystem::remove(at("run/out/.a-p3.png.x1y2z3.part"));
    // Names and bytes must equal the first run's, for the pages done again as well as for those
    // skipped.
    EXPECT_TRUE(filesBelow(at("run")) == complete);

    // With nothing missing, the same command succeeds and reports no page.
    const ToolRun done = run(again);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "");
}

TEST_F(Shares, AResumedTiffRunRedoesWholeInputs) {
    const ToolRun first = run(outputs("run", "tiff", "good"));
    ASSERT_EQ(first.status, 0) << first.err;
    const Files complete = filesBelow(at("run"));
    // The before file of b.tif stays, so one missing document is enough to have the input done
    // again.
    std::filesystem::remove(at("run/out/b.tif"));

    // A TIFF holds all pages of its input in one file, so a missing page cannot be filled in
    // alone; the unit of resuming is the input.
    Args again = outputs("run", "tiff", "good");
    again.push_back("--resume");
    const ToolRun resumed = run(again);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const auto lines = resumed.outLines();
    ASSERT_EQ(lines.size(), 2u) << resumed.out;  // both pages of b.tif, and only those
    for (const std::string& line : lines)
        EXPECT_NE(line.find("\"file\":\"" + at("b.tif") + "\""), std::string::npos) << line;
    EXPECT_TRUE(filesBelow(at("run")) == complete);
}

}  // namespace
