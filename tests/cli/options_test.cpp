// options_test.cpp — the command line and the page lists, without starting the program.
#include <gtest/gtest.h>

#include "cli/options.h"
#include "cli/output_names.h"
#include "cli/page_list.h"

namespace {

using Args = std::vector<std::string>;

TEST(PageList, SelectsTheAskedPagesOfAFile) {
    // The missing pages come back as a compact list: "1,4,6-7,8" on three pages selects page 1 and
    // reports "4,6-8", with 7 and 8 joined into one range. An open range that starts past the end,
    // "5-" on three pages, reports just its start.
    const struct {
        const char* text;
        int count;
        std::vector<int> pages;
        const char* missing;
    } cases[] = {
        {"1", 3, {1}, ""},         {"1,3-5", 6, {1, 3, 4, 5}, ""},
        {"3,1,3", 4, {1, 3}, ""},  // ascending, each page once
        {"2-", 4, {2, 3, 4}, ""},  {" 2 - 3 , 7 ", 9, {2, 3, 7}, ""},
        {"2-5", 3, {2, 3}, "4-5"}, {"1,4,6-7,8", 3, {1}, "4,6-8"},
        {"5-", 3, {}, "5"},
    };
    for (const auto& c : cases) {
        PageList list;
        std::string error;
        ASSERT_TRUE(PageList::parse(c.text, list, error)) << c.text << ": " << error;
        // Parsing does not know how many pages a file has, so one parsed list can be applied to
        // files of different lengths; the count comes in here.
        const PageList::Selection selection = list.select(c.count);
        EXPECT_EQ(selection.pages, c.pages) << c.text;
        EXPECT_EQ(selection.missing, c.missing) << c.text;
    }
    // A list that was never parsed stands for every page, which is what a run without --pages
    // relies on.
    EXPECT_EQ(PageList().select(3).pages, (std::vector<int>{1, 2, 3}));
}

TEST(PageList, RefusesWhatIsNotAPageList) {
    for (const char* text : {"", "0", "-2", "1,,2", "a", "3-1", "1-2-3", "1.5", "2x", ","}) {
        PageList list;
        std::string error;
        EXPECT_FALSE(PageList::parse(text, list, error)) << "'" << text << "'";
        // A refusal must also explain itself, since the caller has only this text to show.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(Options, ReadsEveryOptionInItsShortAndLongForms) {
    CliOptions options;
    std::string error;
    // The arguments mix the spellings: a value as the next argument, after "=", and attached as in
    // -j2. After "--" nothing is an option, so "-b.tif" ends up among the files.
    ASSERT_TRUE(ParseOptions({"-s", "output=bw", "--pages=2-3", "-o", "out", "--format", "tiff", "--save-before=before",
                              "--overwrite", "--json", "-j2", "a.tif", "--", "-b.tif"},
                             options, error))
        << error;
    EXPECT_EQ(options.action, CliOptions::Action::Run);
    EXPECT_TRUE(options.settingsGiven);
    EXPECT_EQ(options.settings, "output=bw");
    EXPECT_EQ(options.pages.select(4).pages, (std::vector<int>{2, 3}));
    EXPECT_EQ(options.outputDir, "out");
    EXPECT_EQ(options.beforeDir, "before");
    EXPECT_EQ(options.format, OutputFormat::Tiff);
    EXPECT_TRUE(options.overwrite);
    EXPECT_TRUE(options.json);
    EXPECT_EQ(options.jobs, 2);
    EXPECT_EQ(options.files, (Args{"a.tif", "-b.tif"}));

    CliOptions fromFile;
    ASSERT_TRUE(ParseOptions({"--settings-file", "s.txt", "--jobs", "3", "f"}, fromFile, error));
    // Settings from a file set the same flag as a settings line, so code that asks whether
    // settings were given need not look at both sources.
    EXPECT_TRUE(fromFile.settingsGiven);
    EXPECT_EQ(fromFile.settingsFile, "s.txt");
    EXPECT_EQ(fromFile.jobs, 3);
}

TEST(Options, HelpVersionAndListingNeedNoInput) {
    const struct {
        Args args;
        CliOptions::Action action;
    } cases[] = {
        {{"--help"}, CliOptions::Action::Help},
        {{"-h"}, CliOptions::Action::Help},
        {{"--version"}, CliOptions::Action::Version},
        {{"--list-properties"}, CliOptions::Action::ListProperties},
    };
    for (const auto& c : cases) {
        CliOptions options;
        std::string error;
        // These actions are accepted without a file, where a plain run is refused with "no input
        // files". Each row has one argument, so args[0] exists.
        ASSERT_TRUE(ParseOptions(c.args, options, error)) << c.args[0] << ": " << error;
        EXPECT_EQ(options.action, c.action) << c.args[0];
    }
}

TEST(Options, UsageErrorsSayWhatIsWrong) {
    // A missing value is reported with the spelling that was typed, "-s needs a value", while a
    // bad value is reported under the long name, so "-j 0" speaks of --jobs. The two forms of
    // giving settings exclude each other and also themselves when repeated.
    const struct {
        Args args;
        const char* message;
    } cases[] = {
        {{}, "no input files"},
        {{"--json"}, "no input files"},
        {{"--frobnicate", "a"}, "unknown option '--frobnicate'"},
        {{"-x", "a"}, "unknown option '-x'"},
        {{"a", "-s"}, "-s needs a value"},
        {{"a", "--output"}, "--output needs a value"},
        {{"--json=1", "a"}, "--json takes no value"},
        {{"--format", "bmp", "a"}, "--format takes png or tiff, not 'bmp'"},
        {{"-j", "0", "a"}, "--jobs takes a whole number from 1, not '0'"},
        {{"-j", "two", "a"}, "--jobs takes a whole number from 1, not 'two'"},
        {{"-p", "0", "a"}, "--pages: '0' is not a page number (pages count from 1)"},
        {{"-s", "a", "-s", "b", "f"}, "give the settings line once, with --settings or --settings-file"},
        {{"-s", "a", "--settings-file", "b", "f"}, "give the settings line once, with --settings or --settings-file"},
        {{"-o", "", "a"}, "--output needs a folder"},
        {{""}, "an empty file name was given"},
    };
    for (const auto& c : cases) {
        CliOptions options;
        std::string error;
        // The label is the message, not the first argument, because the first row has no arguments
        // at all.
        EXPECT_FALSE(ParseOptions(c.args, options, error)) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST(OutputNames, PagesAndDocumentsAreNamedAfterTheInput) {
    // The input's folder is dropped and only the last extension is cut, so a.b.pdf keeps "a.b". A
    // leading dot starts a name, not an extension, which keeps .hidden whole, and a slash already
    // at the end of the output folder is not doubled.
    EXPECT_EQ(PageFileName("out", "scans/letter.tif", 3), "out/letter-p3.png");
    EXPECT_EQ(PageFileName("out/", "letter", 1), "out/letter-p1.png");
    EXPECT_EQ(PageFileName("o", "a.b.pdf", 12), "o/a.b-p12.png");
    EXPECT_EQ(PageFileName("o", "dir.x/.hidden", 1), "o/.hidden-p1.png");
    // A document takes the .tif ending whatever the input's extension was, and carries no page
    // number.
    EXPECT_EQ(DocumentFileName("out", "/data/fax.dcx"), "out/fax.tif");

    std::string message;
    // Stems are compared whole: "one" and "one-p1" differ, although the second looks like a page
    // name made from the first.
    EXPECT_FALSE(FindStemClash({"a/one.tif", "b/two.tif", "one-p1.tif"}, message));
    // Folder and extension do not tell outputs apart: both inputs reduce to the stem "scan", so
    // one would overwrite the other's pages.
    EXPECT_TRUE(FindStemClash({"a/scan.tif", "b/scan.pdf"}, message));
    EXPECT_EQ(message, "'a/scan.tif' and 'b/scan.pdf' would write the same output files");
}

}  // namespace
