// pages_test.cpp — PagesInFile, LoadPageA and PromptForOpenFilename on real files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <tiffio.h>

#include "platform/services.h"
#include "tests/toolkit/readers/reader_test_support.h"
#include "toolkit/error_state.h"
#include "toolkit/pages.h"
#include "toolkit/unique_dib.h"

namespace {

// Files made for one test and removed after it.
class PagesTest : public ::testing::Test {
protected:
    // The error state outlives a single test, so it is cleared first; otherwise a check for code 0
    // could fail on an error left by an earlier one.
    void SetUp() override { ClearError(); }
    void TearDown() override {
        // The handlers capture the test's locals by reference. Left installed, one would refer to
        // variables that ended with the test body.
        platform::SetOpenFileHandler(nullptr);
        for (const std::string& path : made_)
            std::remove(path.c_str());
        ClearError();
    }
    // Writes the bytes and notes the path, so TearDown removes the file even when an ASSERT leaves
    // the test early.
    std::string Make(const std::string& name, const fixtures::Bytes& bytes) {
        const std::string path = fixtures::TempPath(name);
        fixtures::SaveFile(path, bytes);
        made_.push_back(path);
        return path;
    }
    // Reads the state as it is at the moment of the call, so check it before the next toolkit call
    // or ClearError.
    static int Code() { return CurrentErrorState()->code; }
    static std::string Text() { return CurrentErrorState()->text; }

private:
    std::vector<std::string> made_;
};

// The widths 10, 11 and 12 make the pages differ. The images have one bit per sample because Group
// 4 coding takes nothing deeper.
fixtures::Bytes ThreePageTiff() {
    std::vector<fixtures::TiffPage> pages(3);
    for (int i = 0; i < 3; ++i) {
        pages[std::size_t(i)].image = fixtures::NoiseImage(10 + i, 8, 1, 1);
        pages[std::size_t(i)].photometric = PHOTOMETRIC_MINISWHITE;
        pages[std::size_t(i)].compression = COMPRESSION_CCITTFAX4;
    }
    return fixtures::WriteTiff(pages);
}

TEST_F(PagesTest, CountsAndLoadsPagesOfEachFormatByItsFirstBytes) {
    const struct {
        const char* name;
        fixtures::Bytes bytes;
        int pages;
    } files[] = {
        {"three.tif", ThreePageTiff(), 3},
        {"one.bmp", fixtures::WriteBmp(fixtures::NoiseImage(5, 4, 3, 8), {}), 1},
        {"one.jpg", fixtures::WriteJpeg(fixtures::SmoothImage(9, 9, 3, 8)), 1},
        {"one.png", fixtures::WritePng(fixtures::NoiseImage(6, 6, 1, 8)), 1},
        {"one.gif",
         fixtures::WriteGif(fixtures::NoiseImage(6, 6, 1, 2), {{{0, 0, 0}, {255, 255, 255}, {9, 9, 9}, {7, 7, 7}}}), 1},
        {"two.dcx",
         fixtures::WriteDcx({fixtures::WritePcx(fixtures::NoiseImage(8, 3, 1, 8), {}),
                             fixtures::WritePcx(fixtures::NoiseImage(8, 3, 1, 8), {})}),
         2},
        // The name says nothing: only the first bytes count.
        {"really-a-png.tif", fixtures::WritePng(fixtures::NoiseImage(6, 6, 1, 8)), 1},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = Make(f.name, f.bytes);
        EXPECT_EQ(PagesInFile(path.c_str()), f.pages);
        // Loading the last page, at index count - 1, also proves that the count and the page
        // numbers agree: page 2 of the TIFF and page 1 of the DCX must exist.
        const UniqueDib last(LoadPageA(path.c_str(), f.pages - 1));
        EXPECT_NE(last.get(), nullptr) << Text();
        // One check covers both calls: neither the count nor the load may leave an error behind on
        // success.
        EXPECT_EQ(Code(), 0);
    }
}

TEST_F(PagesTest, FailuresRecordTheirCodeAndNothingElse) {
    // This path is only named and no file is made there, while the empty file below does exist and
    // has to fail on its format instead.
    const std::string missing = fixtures::TempPath("missing.tif");
    const std::string text = Make("notes.txt", {'h', 'e', 'l', 'l', 'o'});
    const std::string empty = Make("empty.png", {});
    const std::string tiff = Make("pages.tif", ThreePageTiff());
    const std::string folder = fixtures::TempPath("folder.tif");
    // A directory with an image's name can be opened on its own, so the reader has to notice that
    // it isn't a regular file. It isn't in the list that TearDown removes, hence the rmdir at the
    // end.
    mkdir(folder.c_str(), 0700);
    const struct {
        const char* name;
        std::string path;
        int page;
        bool counts;  // PagesInFile fails too
        int code;
        std::string text;
    } cases[] = {
        {"missing file", missing, 0, true, kErrFileNotFound, "File or folder not found: " + missing},
        {"unknown first bytes", text, 0, true, kErrUnknownFormat,
         "Cannot read " + text + " - unknown or unsupported format."},
        {"empty file", empty, 0, true, kErrUnknownFormat, "Cannot read " + empty + " - unknown or unsupported format."},
        {"a folder", folder, 0, true, kErrReadingFile, "Error reading file: " + folder + ": not a regular file"},
        {"page beyond the end", tiff, 3, false, kErrReadingFile,
         "Error reading file: " + tiff + ": there is no page 3 (pages 0 to 2)"},
        {"negative page", tiff, -1, false, kErrReadingFile, "Error reading file: " + tiff + ": there is no page -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearError();
        EXPECT_EQ(LoadPageA(c.path.c_str(), c.page), nullptr);
        EXPECT_EQ(Code(), c.code);
        EXPECT_EQ(Text(), c.text);
        // Cleared again between the calls, or the code left by LoadPageA would satisfy the check
        // on PagesInFile even if that recorded nothing.
        ClearError();
        // In the two bad-page cases the file itself is good, so counting gives 3 and leaves code
        // 0. In the others counting fails with -1 and the same code as loading.
        EXPECT_EQ(PagesInFile(c.path.c_str()), c.counts ? -1 : 3);
        EXPECT_EQ(Code(), c.counts ? c.code : 0);
    }
    rmdir(folder.c_str());
}

TEST_F(PagesTest, NoPermissionIs34) {
    // Permission bits don't stop root, so under root the load would succeed and the test would
    // fail for no good reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string path = Make("locked.png", fixtures::WritePng(fixtures::NoiseImage(4, 4, 1, 8)));
    // The file can't be read from here on, but TearDown can still delete it, since deleting
    // depends on the rights of the folder.
    chmod(path.c_str(), 0);
    EXPECT_EQ(LoadPageA(path.c_str(), 0), nullptr);
    EXPECT_EQ(Code(), kErrAccessDenied);
    EXPECT_EQ(Text(), "Unable to access file '" + path + "'");
}

TEST_F(PagesTest, EmptyNameAsksForAFileFirst) {
    const std::string path = Make("asked.png", fixtures::WritePng(fixtures::NoiseImage(7, 5, 1, 8)));
    platform::OpenFileRequest seen;
    int asked = 0;
    // Keeps a copy of the request for the checks below and answers with a real file. The counter
    // shows that one load asks exactly once.
    platform::SetOpenFileHandler([&](const platform::OpenFileRequest& request, std::string& chosen) {
        seen = request;
        ++asked;
        chosen = path;
        return true;
    });
    const UniqueDib page(LoadPageA("", 0));
    EXPECT_EQ(asked, 1);
    ASSERT_NE(page.get(), nullptr) << Text();
    EXPECT_EQ(DIB_Width(page.get()), 7);
    // Position 0 matters: the entry for all images has to come first in the list. The entries
    // after it are looked up one by one, so their order isn't checked.
    EXPECT_EQ(seen.filter.rfind("Image Files (.bmp;.jpg;.jpeg;.tif;.tiff;.pdf;.png;.gif;.dcx)|", 0), 0u) << seen.filter;
    for (const char* entry :
         {"|Windows Bitmaps (*.bmp)|*.bmp|", "|JPEG Files (*.jpg;*.jpeg)|*.jpg;*.jpeg|",
          "|TIFF Files (*.tif;*.tiff;*.mpt)|*.tif;*.tiff;*.mpt|", "|Corvale PDF Files (*.pdf)|*.pdf|",
          "|PNG Files (*.png)|*.png|", "|GIF Files (*.gif)|*.gif|", "|DCX Files (*.dcx)|*.dcx"})
        EXPECT_NE(seen.filter.find(entry), std::string::npos) << entry;
    EXPECT_EQ(seen.maxPathLength, 255u);
}

// A cancelled dialog and a 300-character path have to end alike: an empty buffer, a result of 0
// and no error recorded. Here the load passes a null name, which asks for a file just as the empty
// name does in the test above.
TEST_F(PagesTest, CancelledOrOverlongChoiceLoadsNothing) {
    const struct {
        bool chosen;
        std::string path;
    } cases[] = {{false, ""}, {true, std::string(300, 'x')}};
    for (const auto& c : cases) {
        platform::SetOpenFileHandler([&](const platform::OpenFileRequest&, std::string& chosen) {
            chosen = c.path;
            return c.chosen;
        });
        // Starts with old text, so the check for an empty string proves that the function cleared
        // the buffer and didn't merely leave it alone.
        char buffer[kOpenFileNameMax + 1] = "stale";
        EXPECT_EQ(PromptForOpenFilename(buffer), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(LoadPageA(nullptr, 0), nullptr);
        EXPECT_EQ(Code(), 0);
    }
}

}  // namespace
