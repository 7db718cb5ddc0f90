// tool_test.cpp — the built tamblin-cli, run as a process: pages, reports, outputs, exit
// statuses. What the tool writes is compared with what the viewer's own road gives in this
// process: LoadPageA, a copy, Quill_LoadSettings and Quill_Process.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "bridge/quill.h"
#include "tests/cli/tool_files.h"
#include "tests/cli/tool_runner.h"
#include "tests/fixtures/dib_pages.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/picture_checks.h"
#include "tests/fixtures/scratch_folder.h"
#include "toolkit/error_state.h"
#include "toolkit/info_text.h"
#include "toolkit/pages.h"
#include "toolkit/unique_dib.h"
#include "toolkit/writers/tiff_writer.h"

namespace {

using Args = std::vector<std::string>;
using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// Runs the command-line tool on generated files and checks its exit status, its output streams and
// the files it writes. Expected texts and pictures come largely from viewerPage, which takes the
// same page through the library calls inside this process. The fixture writes two TIFF files and a
// text file into a scratch folder before each test, and run starts the tool with that folder for
// its captured output. JSON reports are parsed line by line. Processing times vary, so a test
// either reads them from the report or has withoutTimes remove them before comparing.
constexpr const char* kSettings = "invert=1";
// High enough for Quill_Process to fail on an otherwise ordinary page; it makes the refused middle
// page of mixed.tif.
constexpr double kDpiTheEngineRefuses = 200000;

// The result owns the parsed tree and is null when the line is not valid JSON, so loops assert on
// it before they read members.
Json parse(const std::string& line) { return Json(cJSON_Parse(line.c_str()), cJSON_Delete); }

// An absent member, or one of another type, gives "(missing)", so a wrong report fails with a
// readable value. cJSON lookups accept a null object, which lets callers pass in the result of a
// nested lookup unchecked.
std::string stringMember(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? item->valuestring : "(missing)";
}

// The fallback -999 differs from -1, which is a real value here: the page count reported for a
// file that could not be loaded.
int numberMember(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsNumber(item) ? item->valueint : -999;
}

// The viewer's processing of one page: the after bitmap and the error it would report.
struct ViewerPage {
    // The page as loaded. Processing works on a copy, so this one can be compared with what
    // --save-before wrote.
    UniqueDib before;
    UniqueDib after;
    // What Quill_Process returned: the tests expect 1 for a processed page and 0 for a refused
    // one.
    int ok = 0;
    int errorCode = 0;
    std::string errorText;
};

// Pages count from 1 here, as in the tool's reports and file names, while LoadPageA counts from 0.
// The settings are loaded again on every call, so one call's settings do not carry over into the
// next.
std::unique_ptr<ViewerPage> viewerPage(const std::string& file, int page, const char* settings) {
    auto result = std::make_unique<ViewerPage>();
    Quill_LoadSettings(settings);
    result->before.reset(LoadPageA(file.c_str(), page - 1));
    HDIB after = DibCopy(result->before.get());
    // Cleared after loading and copying, so that the code and text read below come from the
    // processing step.
    ClearError();
    result->ok = Quill_Process(&after);
    // Ownership is taken only after the call, because a function given the handle's address can
    // put another handle in its place.
    result->after.reset(after);
    result->errorCode = CurrentErrorState()->code;
    result->errorText = CurrentErrorState()->text;
    return result;
}

class Tool : public ::testing::Test {
protected:
    // Prepares the engine in this process, for viewerPage and the version texts. The tool runs as
    // a separate process and gets nothing from this call.
    static void SetUpTestSuite() { Quill_Init(); }

    // A failed assertion inside writeTiff leaves only that helper, but GoogleTest then skips the
    // test body, so no test runs on half-made input.
    void SetUp() override {
        // Four pages of the kinds the engine takes, one it converts, at different resolutions.
        writeTiff(doc(), {MakePage(PageKind::BlackWhite, 41, 30, 200), MakePage(PageKind::Gray8, 37, 23, 300),
                          MakePage(PageKind::Rgb24, 20, 33, 150), MakePage(PageKind::Palette8, 25, 25, 0)});
        // A page the engine refuses between two good ones.
        writeTiff(mixed(),
                  {MakePage(PageKind::Gray8, 16, 16, 300), MakePage(PageKind::Gray8, 16, 16, kDpiTheEngineRefuses),
                   MakePage(PageKind::Rgb24, 16, 16, 300)});
        // A file that exists but holds no picture, so that a format error can be told apart from a
        // missing file.
        std::ofstream(folder_ / "notes.txt") << "not an image";
    }

    std::string doc() const { return folder_ / "doc.tif"; }
    std::string mixed() const { return folder_ / "mixed.tif"; }
    std::string at(const std::string& leaf) const { return folder_ / leaf; }
    ToolRun run(const Args& args) const { return RunTool(args, folder_.path()); }

    ScratchFolder folder_;
};

TEST_F(Tool, HelpAndVersionGoToStandardOutput) {
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the help text stays free to change. Other tests use the same form.
    EXPECT_EQ(help.out.rfind("Usage: tamblin-cli [OPTIONS] FILE...\n", 0), 0u);
    EXPECT_EQ(help.err, "");

    const ToolRun version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Both versions are taken from the build and the linked engine, so a new version needs no edit
    // here.
    EXPECT_EQ(version.out,
              std::string("tamblin-cli ") + TAMBLIN_VERSION + "\nQuillon engine " + Quill_GetVersionText() + "\n");
}

TEST_F(Tool, UsageErrorsEndWithStatusTwoAndTouchNothing) {
    // An ordinary file standing where the last case asks for an output folder.
    std::ofstream(at("scan.png")) << "x";
    // In the collision cases, "same" and "same/" are one folder spelled in two ways, and doc.tif
    // and sub/doc.png share the stem doc, so both would become doc-p1.png. The file sub/doc.png is
    // not created, and the collision is still the expected complaint.
    const struct {
        Args args;
        const char* message;
    } cases[] = {
        {{}, "no input files"},
        {{"--bogus", doc()}, "unknown option '--bogus'"},
        {{"-p", "2-1", doc()}, "--pages: '2-1' runs backwards"},
        {{"-o", at("same"), "--save-before", at("same/"), doc()},
         "--output and --save-before name the same folder; the pages would collide"},
        {{"-o", at("out"), doc(), at("sub/doc.png")}, "would write the same output files"},
        {{"--settings-file", at("missing.txt"), doc()}, "cannot read the settings file"},
        {{"-o", at("scan.png"), doc()}, "cannot use the folder"},
    };
    for (const auto& c : cases) {
        const ToolRun result = run(c.args);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_EQ(result.out, "") << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Try 'tamblin-cli --help'"), std::string::npos) << result.err;
    }
    // The case with two inputs names the folder out; the refusal has to come before its first page
    // is written.
    EXPECT_FALSE(std::filesystem::exists(at("out/doc-p1.png")));
}

TEST_F(Tool, JsonReportsEachPageWithTheViewersTexts) {
    const ToolRun result = run({"--json", "-s", kSettings, "-p", "2,4", doc()});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto lines = result.outLines();
    ASSERT_EQ(lines.size(), 2u) << result.out;
    // The selected pages in the order their report lines are expected.
    const int pages[] = {2, 4};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const Json json = parse(lines[i]);
        ASSERT_TRUE(json);
        const auto viewer = viewerPage(doc(), pages[i], kSettings);
        // The time cannot be predicted, so it is read from the report and put into the expected
        // text below. That also checks that the ms member and the time within the after text
        // agree.
        const int ms = numberMember(json.get(), "ms");
        EXPECT_EQ(stringMember(json.get(), "file"), doc());
        EXPECT_EQ(numberMember(json.get(), "page"), pages[i]);
        // This counts the pages of the file, not the two that were selected.
        EXPECT_EQ(numberMember(json.get(), "pages"), 4);
        EXPECT_EQ(stringMember(json.get(), "before"), FormatImageInfo(viewer->before.get(), 0));
        EXPECT_EQ(stringMember(json.get(), "after"), FormatImageInfo(viewer->after.get(), ms));
        EXPECT_GE(ms, 0);
        // If result is absent, the outer lookup gets null and returns null, and the check below
        // fails with "(missing)" instead of crashing.
        const cJSON* engine =
            cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(json.get(), "result"), "Engine");
        EXPECT_EQ(stringMember(engine, "Version"), Quill_GetVersionText());
        EXPECT_FALSE(cJSON_HasObjectItem(json.get(), "error"));
        EXPECT_FALSE(cJSON_HasObjectItem(json.get(), "engine_error"));
    }
}

TEST_F(Tool, PngOutputsHoldTheAfterAndBeforeBitmaps) {
    const ToolRun result = run({"-s", kSettings, "-o", at("out"), "--save-before", at("before"), doc()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(folder_.list("out"), (Args{"doc-p1.png", "doc-p2.png", "doc-p3.png", "doc-p4.png"}));
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const auto viewer = viewerPage(doc(), page, kSettings);
        ASSERT_EQ(viewer->ok, 1);
        const std::string name = "doc-p" + std::to_string(page) + ".png";
        // Each PNG holds a single page, so the page number is in the name and the index stays 0.
        UniqueDib after(LoadPageA(at("out/" + name).c_str(), 0));
        UniqueDib before(LoadPageA(at("before/" + name).c_str(), 0));
        EXPECT_TRUE(SamePicture(viewer->after.get(), after.get()));
        EXPECT_TRUE(SamePicture(viewer->before.get(), before.get()));
    }
    // One short line per page on standard output.
    const auto lines = result.outLines();
    // Fatal, because the checks below index the first and the last line.
    ASSERT_EQ(lines.size(), 4u);
    // The prefix stops at the comma and leaves the rest of the line open. Page 1 stays 1-bit under
    // these settings, while page 4 goes in as 8-bit with a colour table and comes out as 24-bit.
    EXPECT_EQ(lines[0].rfind(doc() + " page 1/4: 1-bit 41 x 30 -> 1-bit 41 x 30, ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[3].rfind(doc() + " page 4/4: 8-bit 25 x 25 -> 24-bit 25 x 25, ", 0), 0u) << lines[3];
}

TEST_F(Tool, TiffOutputIsOneMultiPageFilePerInput) {
    const ToolRun result =
        run({"-s", kSettings, "--format", "tiff", "-o", at("out"), "--save-before", at("before"), doc(), mixed()});
    // One refused page is enough for status 1, although every other page is processed and both
    // output files are written.
    ASSERT_EQ(result.status, 1) << "page 2 of mixed.tif fails: " << result.err;
    EXPECT_EQ(folder_.list("out"), (Args{"doc.tif", "mixed.tif"}));
    ASSERT_EQ(PagesInFile(at("out/doc.tif").c_str()), 4);
    ASSERT_EQ(PagesInFile(at("before/doc.tif").c_str()), 4);
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const auto viewer = viewerPage(doc(), page, kSettings);
        // No page of doc.tif is refused, so input page n is output page n. That would not hold for
        // mixed.tif, where leaving out page 2 moves page 3 up to second place.
        UniqueDib after(LoadPageA(at("out/doc.tif").c_str(), page - 1));
        UniqueDib before(LoadPageA(at("before/doc.tif").c_str(), page - 1));
        EXPECT_TRUE(SamePicture(viewer->after.get(), after.get()));
        EXPECT_TRUE(SamePicture(viewer->before.get(), before.get()));
    }
    // The failed page is left out of the processed file but kept among the loaded ones.
    EXPECT_EQ(PagesInFile(at("out/mixed.tif").c_str()), 2);
    EXPECT_EQ(PagesInFile(at("before/mixed.tif").c_str()), 3);
}

TEST_F(Tool, AFailingPageSaysWhyItFailed) {
    const std::string missing = at("missing.png");
    const ToolRun result = run({"--json", "-o", at("out"), mixed(), at("notes.txt"), missing});
    EXPECT_EQ(result.status, 1);
    const auto lines = result.outLines();
    // Three lines for the pages of mixed.tif and one for each of the two files that cannot be
    // loaded.
    ASSERT_EQ(lines.size(), 5u) << result.out;

    const auto viewer = viewerPage(mixed(), 2, "");
    ASSERT_EQ(viewer->ok, 0);
    // The code and text are also fixed here as literals; comparing tool and viewer alone would
    // miss a change that affects both.
    EXPECT_EQ(viewer->errorCode, 88);
    EXPECT_EQ(viewer->errorText, "Quill cannot process image, invalid DPI");
    // What the viewer's road says of a page that is not there.
    const std::string noPage = "Not enough memory or internal error while processing: Quillon";
    // Rows follow the order of the inputs. A page the engine refuses has the same code and text in
    // both members. A file that cannot be loaded gives its own reason in error and the viewer's
    // general failure in engine_error, and is reported as page 1 with a page count of -1.
    const struct {
        int page, pages;
        int code;  // of "error"; 0: none
        std::string text;
        int engineCode;  // of "engine_error"; 0: none
        std::string engineText;
    } expected[] = {
        {1, 3, 0, "", 0, ""},
        {2, 3, viewer->errorCode, viewer->errorText, viewer->errorCode, viewer->errorText},
        {3, 3, 0, "", 0, ""},
        {1, -1, 51, "Cannot read " + at("notes.txt") + " - unknown or unsupported format.", 35, noPage},
        {1, -1, 33, "File or folder not found: " + missing, 35, noPage},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(lines[i]);
        const Json json = parse(lines[i]);
        ASSERT_TRUE(json);
        EXPECT_EQ(numberMember(json.get(), "page"), expected[i].page);
        EXPECT_EQ(numberMember(json.get(), "pages"), expected[i].pages);
        const cJSON* error = cJSON_GetObjectItemCaseSensitive(json.get(), "error");
        const cJSON* engine = cJSON_GetObjectItemCaseSensitive(json.get(), "engine_error");
        // Presence is compared in both directions, so an error on a good page fails just as a
        // missing one on a bad page does.
        EXPECT_EQ(error != nullptr, expected[i].code != 0);
        EXPECT_EQ(engine != nullptr, expected[i].engineCode != 0);
        if (error) {
            EXPECT_EQ(numberMember(error, "code"), expected[i].code);
            EXPECT_EQ(stringMember(error, "text"), expected[i].text);
        }
        if (engine) {
            EXPECT_EQ(numberMember(engine, "code"), expected[i].engineCode);
            EXPECT_EQ(stringMember(engine, "text"), expected[i].engineText);
        }
    }
    // This is the line for notes.txt. Without a bitmap the text keeps its usual layout, with zeros
    // for the sizes and question marks for the inches.
    EXPECT_EQ(stringMember(parse(lines[3]).get(), "before"),
              "0 bits/pixel. 0 x 0 pixels (? x ? in)\nDPI: [0.0, 0.0]\nprocessing time: 0 ms");
    // File names keep the input's page numbers, so the refused page 2 leaves a gap instead of
    // renumbering page 3.
    EXPECT_EQ(folder_.list("out"), (Args{"mixed-p1.png", "mixed-p3.png"}));

    // Without --json the failures go to standard error, one line each, the reason first.
    const ToolRun plain = run({mixed(), at("notes.txt"), missing});
    EXPECT_EQ(plain.status, 1);
    // Only the two good pages of mixed.tif appear here, whereas --json prints a line for all five.
    EXPECT_EQ(plain.outLines().size(), 2u);
    // The total is shown only where it is known: "page 2/3" for mixed.tif, but "page 1" for the
    // files that did not load.
    EXPECT_EQ(plain.err, "tamblin-cli: " + mixed() +
                             " page 2/3: not processed: Quill cannot process image, invalid DPI\n"
                             "tamblin-cli: " +
                             at("notes.txt") + " page 1: not loaded: Cannot read " + at("notes.txt") +
                             " - unknown or unsupported format.\n"
                             "tamblin-cli: " +
                             missing + " page 1: not loaded: File or folder not found: " + missing + "\n");
}

TEST_F(Tool, AnOutputThatCannotBeWrittenSaysSo) {
    // The first run puts doc-p1.png in place, and the identical second run then finds it there.
    ASSERT_EQ(run({"-o", at("out"), "-p", "1", doc()}).status, 0);
    const ToolRun again = run({"-o", at("out"), "-p", "1", doc()});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "tamblin-cli: " + doc() + " page 1/4: not written: File already exists: " + at("out/doc-p1.png") + "\n");
}

// The engine judges the line, once, before the first page; --strict refuses to start.
TEST_F(Tool, SettingsWarningsComeOnceBeforeThePages) {
    // Two warnings are due: desk is not a known property and 400 lies above the upper limit of
    // 100. The third setting is valid.
    const char* line = "desk=1 brightness=400 invert=1";
    const std::string warnings =
        "tamblin-cli: settings: unknown property 'desk'\n"
        "tamblin-cli: settings: brightness: 400 is outside -100..100\n";
    for (const char* json : {"", "--json"}) {
        SCOPED_TRACE(json);
        Args args{"-s", line, doc()};
        // The option goes in front only when there is one, so the first round runs without --json
        // and the second with it.
        if (*json)
            args.insert(args.begin(), json);
        const ToolRun result = run(args);
        // Warnings alone do not change the exit status; all four pages are still processed.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, warnings);
        EXPECT_EQ(result.outLines().size(), 4u);
    }

    const ToolRun strict = run({"--strict", "-s", line, "-o", at("out"), doc()});
    EXPECT_EQ(strict.status, 2);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err, warnings +
                              "tamblin-cli: --strict: the settings line has warnings; "
                              "no page was processed\n");
    // The refusal comes before the output folder is created, so not even an empty folder is left.
    EXPECT_FALSE(std::filesystem::exists(at("out")));

    // A line without warnings, or none at all, goes through --strict quietly.
    for (const Args& settings : {Args{"-s", "invert=1 output=gray"}, Args{}}) {
        Args args{"--strict", doc()};
        args.insert(args.begin(), settings.begin(), settings.end());
        const ToolRun clean = run(args);
        EXPECT_EQ(clean.status, 0);
        EXPECT_EQ(clean.err, "");
    }
}

TEST_F(Tool, PagesBeyondTheFileAreReportedAndTheOthersProcessed) {
    // Of four pages, 3-4 exists, while 7 and the open range from 9 lie past the end. The message
    // names the range by its first page, and the status is 1 although the existing pages are
    // processed.
    const ToolRun result = run({"--json", "-p", "3-4,7,9-", doc()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tamblin-cli: " + doc() + " has 4 pages; no page 7,9\n");
    const auto lines = result.outLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(numberMember(parse(lines[0]).get(), "page"), 3);
    EXPECT_EQ(numberMember(parse(lines[1]).get(), "page"), 4);

    // With no page selection the whole file is taken, and nothing is reported as missing.
    const ToolRun all = run({"--json", doc()});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.outLines().size(), 4u);
}

TEST_F(Tool, ExistingOutputsAreKeptUnlessOverwriteIsGiven) {
    ASSERT_EQ(run({"-o", at("out"), "-p", "1", doc()}).status, 0);
    // These bytes are not a PNG, so any rewrite by the next run shows when the file is read back.
    std::ofstream(at("out/doc-p1.png"), std::ios::trunc) << "mine";

    const ToolRun again = run({"-o", at("out"), "-p", "1", doc()});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("File already exists: " + at("out/doc-p1.png")), std::string::npos) << again.err;
    EXPECT_EQ(fileBytes(at("out/doc-p1.png")), "mine");

    // The same folder is fine for this run, because doc.tif is a different name from the
    // doc-p1.png already there.
    const ToolRun tiffAgain = run({"--format", "tiff", "-o", at("out"), doc()});
    ASSERT_EQ(tiffAgain.status, 0) << tiffAgain.err;
    std::ofstream(at("out/doc.tif"), std::ios::trunc) << "mine too";
    EXPECT_EQ(run({"--format", "tiff", "-o", at("out"), doc()}).status, 1);
    EXPECT_EQ(fileBytes(at("out/doc.tif")), "mine too");

    const ToolRun forced = run({"--overwrite", "-o", at("out"), "-p", "1", doc()});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // Loading as a picture proves that the text put there earlier has been replaced.
    UniqueDib page(LoadPageA(at("out/doc-p1.png").c_str(), 0));
    EXPECT_TRUE(page);
    EXPECT_EQ(folder_.list("out"), (Args{"doc-p1.png", "doc.tif"})) << "no temporary file stays";
}

// A PDF of image pages, each image uncompressed and drawn over the whole page; the
// second page is turned by /Rotate.
std::string simplePdf(const std::vector<fixtures::Image>& images) {
    // An object's number is its position plus one. Object 1 is the catalogue and object 2 the page
    // tree, whose text stays empty until the page numbers are known.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto& image = images[i];
        // Page, image and drawing commands take three numbers in a row: 3, 4, 5 for the first
        // image and 6, 7, 8 for the second.
        const int page = static_cast<int>(objects.size()) + 1;
        // One byte per sample, to match /BitsPerComponent 8, so the images passed in must have
        // 8-bit samples.
        std::string pixels;
        for (auto sample : image.samples)
            pixels += static_cast<char>(sample);
        const std::string size = std::to_string(image.width) + " " + std::to_string(image.height);
        // PDF draws an image into a square of side 1, so the matrix scales it to the page size. A
        // 26 x 18 image gives "q 26 0 0 18 0 0 cm /Im0 Do Q".
        const std::string draw =
            "q " + std::to_string(image.width) + " 0 0 " + std::to_string(image.height) + " 0 0 cm /Im0 Do Q";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + "]" + (i == 1 ? " /Rotate 90" : "") +
                          " /Resources << /XObject << /Im0 " + std::to_string(page + 1) + " 0 R >> >> /Contents " +
                          std::to_string(page + 2) + " 0 R >>");
        // The length counts the pixel bytes but not the newline before endstream. The pixels can
        // hold any byte value, so a reader depends on this number to find the end.
        objects.push_back("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
                          std::to_string(image.height) + " /ColorSpace " +
                          (image.channels == 3 ? "/DeviceRGB" : "/DeviceGray") + " /BitsPerComponent 8 /Length " +
                          std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
        objects.push_back("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
        kids += std::to_string(page) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(images.size()) + " >>";

    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Noted before the object is appended, because the cross-reference table lists the byte
        // where each object begins.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The format wants an entry for object 0 ahead of the real ones, so two images, which make 8
    // objects, give "0 9".
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        // Entries must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter
        // n, a space and a newline. The array has one more for the terminating zero.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// One file of every format the readers take, of kinds that files and bitmaps differ in.
std::vector<std::string> writeEveryReadersFixtures(const ScratchFolder& folder) {
    using namespace fixtures;
    std::vector<std::string> files;
    // Saves a file and records its path in one step, so no fixture is missing from the returned
    // list.
    auto save = [&](const std::string& leaf, const Bytes& bytes) {
        SaveFile(folder / leaf, bytes);
        files.push_back(folder / leaf);
    };
    // The products wrap at 256, so entry 40 is (24, 215, 120). The middle value differs for every
    // index, which keeps all 256 colours distinct.
    Palette palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3)});

    BmpOptions bmp24;
    // 11811 pixels per metre is about 300 per inch.
    bmp24.pixelsPerMetreX = bmp24.pixelsPerMetreY = 11811;
    save("colour.bmp", WriteBmp(NoiseImage(31, 17, 3, 8), bmp24));
    BmpOptions bmp8;
    bmp8.depth = 8;
    bmp8.palette = palette;
    save("palette.bmp", WriteBmp(NoiseImage(30, 16, 1, 8), bmp8));

    JpegOptions photo;
    photo.densityUnit = 1;
    photo.xDensity = photo.yDensity = 150;
    save("photo.jpg", WriteJpeg(SmoothImage(40, 30, 3, 8), photo));
    JpegOptions cmyk;
    cmyk.space = JpegSpace::Cmyk;
    save("print.jpg", WriteJpeg(SmoothImage(24, 20, 4, 8), cmyk));

    TiffPage fax;
    fax.image = NoiseImage(45, 33, 1, 1);
    // Group 4 coding takes only 1-bit data, hence the 1-bit image; with the photometric value
    // below, a 0 bit means white.
    fax.compression = COMPRESSION_CCITTFAX4;
    fax.photometric = PHOTOMETRIC_MINISWHITE;
    fax.xResolution = fax.yResolution = 204;
    TiffPage deep;
    deep.image = NoiseImage(19, 23, 1, 16);
    deep.compression = COMPRESSION_LZW;
    TiffPage indexed;
    indexed.image = NoiseImage(21, 14, 1, 4);
    indexed.photometric = PHOTOMETRIC_PALETTE;
    // Samples of 4 bits reach 15 at most, so 16 colours cover them.
    indexed.palette.assign(palette.begin(), palette.begin() + 16);
    save("scans.tif", WriteTiff({fax, deep, indexed}));

    save("wide.png", WritePng(NoiseImage(25, 19, 3, 16)));
    GifOptions gif;
    gif.palette = palette;
    save("drawing.gif", WriteGif(NoiseImage(23, 11, 1, 8), gif));

    PcxOptions mono;
    mono.bitsPerPixel = 1;
    PcxOptions colour;
    colour.planes = 3;
    save("faxes.dcx", WriteDcx({WritePcx(NoiseImage(20, 10, 1, 1), mono), WritePcx(NoiseImage(21, 12, 3, 8), colour)}));

    // The second image gets the turned page: 15 x 22 as stored, 22 x 15 as shown.
    const std::string pdf = simplePdf({NoiseImage(26, 18, 3, 8), NoiseImage(15, 22, 1, 8)});
    save("report.pdf", Bytes(pdf.begin(), pdf.end()));
    return files;
}

TEST_F(Tool, SaveBeforeKeepsEveryReadersPagesAsLoaded) {
    const std::vector<std::string> files = writeEveryReadersFixtures(folder_);
    Args pngArgs{"--save-before", at("png")}, tiffArgs{"--format", "tiff", "--save-before", at("tif")};
    pngArgs.insert(pngArgs.end(), files.begin(), files.end());
    tiffArgs.insert(tiffArgs.end(), files.begin(), files.end());
    const ToolRun png = run(pngArgs);
    const ToolRun tiff = run(tiffArgs);
    ASSERT_EQ(png.status, 0) << png.err;
    ASSERT_EQ(tiff.status, 0) << tiff.err;

    int pagesSeen = 0;
    for (const auto& file : files) {
        const int pages = PagesInFile(file.c_str());
        ASSERT_GE(pages, 1) << file;
        // Output names are built from the stem alone, so the fixtures need different stems; a
        // colour.png beside colour.bmp would collide with it.
        const std::string stem = std::filesystem::path(file).stem().string();
        const std::string document = at("tif/" + stem + ".tif");
        EXPECT_EQ(PagesInFile(document.c_str()), pages) << file;
        for (int i = 0; i < pages; ++i, ++pagesSeen) {
            SCOPED_TRACE(file + " page " + std::to_string(i + 1));
            UniqueDib loaded(LoadPageA(file.c_str(), i));
            // Some loaded pages are of kinds the output files do not hold, so the comparison is
            // with the converted picture, not with the page as loaded.
            UniqueDib expected(FilePicture(loaded.get()));
            UniqueDib fromPng(LoadPageA(at("png/" + stem + "-p" + std::to_string(i + 1) + ".png").c_str(), 0));
            UniqueDib fromTiff(LoadPageA(document.c_str(), i));
            EXPECT_TRUE(SamePicture(expected.get(), fromPng.get()));
            EXPECT_TRUE(SamePicture(expected.get(), fromTiff.get()));
        }
    }
    // Six files have one page each, scans.tif has three, and faxes.dcx and report.pdf have two
    // each: 6 + 3 + 2 + 2. A reader that lost a page would otherwise go unnoticed, since the loop
    // follows the reader's own count.
    EXPECT_EQ(pagesSeen, 13);
}

// A report with the times taken out: they are the only thing that may differ between runs.
std::string withoutTimes(const std::string& line) {
    const Json json = parse(line);
    if (!json)
        return line;
    cJSON_ReplaceItemInObjectCaseSensitive(json.get(), "ms", cJSON_CreateNumber(0));
    std::string after = stringMember(json.get(), "after");
    // The time stands last in the text, so the cut keeps the depth, size and resolution.
    after.resize(after.rfind("processing time:"));
    cJSON_ReplaceItemInObjectCaseSensitive(json.get(), "after", cJSON_CreateString(after.c_str()));
    cJSON* engine = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(json.get(), "result"), "Engine");
    if (engine)
        cJSON_DeleteItemFromObjectCaseSensitive(engine, "Milliseconds");
    // Printing keeps the order of the members, so two reports with the same values in a different
    // order still count as different.
    char* text = cJSON_PrintUnformatted(json.get());
    std::string normalised = text;
    cJSON_free(text);
    return normalised;
}

// Pages large enough that the workers meet in the engine, with steps that touch most of it.
TEST_F(Tool, ParallelJobsGiveTheSameReportsAndFilesAsOne) {
    const std::string scans = at("scans.tif");
    writeTiff(scans, {MakePage(PageKind::Gray8, 420, 560, 300), MakePage(PageKind::Rgb24, 300, 380, 200),
                      MakePage(PageKind::Gray8, 500, 400, 300), MakePage(PageKind::BlackWhite, 640, 480, 300),
                      MakePage(PageKind::Palette8, 350, 350, 150)});
    const Args inputs{scans, doc(), mixed(), at("notes.txt")};
    // For PNG, 5 + 4 + 2 processed pages and 5 + 4 + 3 loaded ones make 23 files. For TIFF, three
    // readable inputs with two documents each make 6. The text file adds none.
    const struct {
        const char* format;
        std::size_t files;
    } formats[] = {{"png", 23}, {"tiff", 6}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.format);
        std::map<std::string, std::string> files[2];
        std::vector<std::string> reports[2];
        const char* jobs[] = {"1", "3"};
        for (int k = 0; k < 2; ++k) {
            // Every format and job count has its own folders, because a run refuses to replace
            // files left by an earlier one.
            const std::string out = at(std::string(format.format) + "-j" + jobs[k]);
            Args args{
                "--json", "-j", jobs[k],         "--format",     format.format, "-s", "output=bw deskew=1 despeckle=3",
                "-o",     out,  "--save-before", out + "-before"};
            args.insert(args.end(), inputs.begin(), inputs.end());
            const ToolRun result = run(args);
            // The refused page of mixed.tif and the text file make every one of these runs end
            // with 1.
            EXPECT_EQ(result.status, 1) << result.err;
            for (const auto& line : result.outLines())
                reports[k].push_back(withoutTimes(line));
            for (const char* sub : {"", "-before"})
                for (const auto& name : folder_.list(std::filesystem::path(out + sub).filename().string()))
                    files[k][std::string(sub) + name] = fileBytes(out + sub + "/" + name);
        }
        // 5 + 4 + 3 pages, and one line for the text file.
        EXPECT_EQ(reports[0].size(), 13u);
        // The order is compared too, so several workers must still report in the order of a single
        // one.
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_EQ(files[0].size(), format.files);
        // A plain truth check, so that a failure does not print the contents of the files.
        EXPECT_TRUE(files[0] == files[1]);
    }
}

TEST_F(Tool, SettingsFromAFileActAsOnTheCommandLine) {
    // The line ends with a newline here, which must make no difference to the settings.
    std::ofstream(at("settings.txt")) << kSettings << "\n";
    const ToolRun fromFile = run({"--json", "--settings-file", at("settings.txt"), "-p", "2", doc()});
    const ToolRun inline_ = run({"--json", "-s", kSettings, "-p", "2", doc()});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(fromFile.outLines().size(), 1u);
    EXPECT_EQ(withoutTimes(fromFile.outLines()[0]), withoutTimes(inline_.outLines()[0]));
}

TEST_F(Tool, ListsTheEnginesProperties) {
    const ToolRun result = run({"--list-properties"});
    EXPECT_EQ(result.status, 0);
    const auto lines = result.outLines();
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0].rfind("NAME", 0), 0u);
    bool found = false;
    // The space after the name keeps longer names that begin with "brightness" from matching.
    for (const auto& line : lines)
        if (line.rfind("brightness ", 0) == 0) {
            found = true;
            EXPECT_NE(line.find("-100..100"), std::string::npos) << line;
        }
    // Without this, a list that lacks the property would pass, as the range check would not run at
    // all.
    EXPECT_TRUE(found) << result.out;
}

}  // namespace
