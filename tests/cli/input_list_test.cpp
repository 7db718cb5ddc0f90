// input_list_test.cpp — lists of inputs, shares of them, and the options that ask for them.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/input_list.h"
#include "cli/options.h"
#include "tests/fixtures/scratch_folder.h"

namespace {

using Names = std::vector<std::string>;

// Names count from 0 while shares count from 1, so the first name of a list is page0.tif.
Names numbered(std::size_t count) {
    Names names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back("page" + std::to_string(i) + ".tif");
    return names;
}

TEST(InputList, ReadsNamesByLineOrByNulAndSkipsEmptyOnes) {
    ScratchFolder folder;
    // The NUL case passes its length, 15, because a string built from the bare literal would end
    // at the first NUL. It also shows that a newline is part of a name in that mode, and that the
    // second of two NULs in a row adds no empty name.
    const struct {
        std::string content;
        bool nul;
        Names names;
    } cases[] = {
        {"a.tif\nb c.png\n", false, {"a.tif", "b c.png"}},
        {"a.tif\n\n\nb.png", false, {"a.tif", "b.png"}},
        {"dos.tif\r\n", false, {"dos.tif\r"}},  // names are taken byte for byte
        {std::string("a\nb.tif\0c.png\0\0", 15), true, {"a\nb.tif", "c.png"}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        const std::string path = folder / "list";
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before the list is read. Opening it again for the next case truncates the file.
        std::ofstream(path, std::ios::binary) << c.content;
        // The list starts with one name to show that reading appends to what the command line
        // already gave.
        Names names{"given.tif"};
        std::string error;
        ASSERT_TRUE(ReadInputList(path, c.nul, names, error)) << error;
        Names expected{"given.tif"};
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(names, expected) << c.content;
    }
    Names names;
    std::string error;
    EXPECT_FALSE(ReadInputList(folder / "missing", false, names, error));
    EXPECT_NE(error.find("cannot read the list of inputs '" + folder / "missing" + "'"), std::string::npos);
}

TEST(InputList, SharesAreContiguousBlocksThatMakeTheListInOrder) {
    for (std::size_t size : {0u, 1u, 2u, 5u, 7u, 100u})
        for (int count : {1, 2, 3, 7, 12}) {
            SCOPED_TRACE(testing::Message() << size << " names in " << count << " shares");
            const Names list = numbered(size);
            Names joined;
            // These start at the opposite extremes so the first share replaces them. For an empty
            // list both stay 0 and the unsigned difference below is 0.
            std::size_t smallest = size, largest = 0;
            for (int k = 1; k <= count; ++k) {
                const Names share = ShareOf(list, {k, count});
                joined.insert(joined.end(), share.begin(), share.end());
                smallest = std::min(smallest, share.size());
                largest = std::max(largest, share.size());
            }
            // Joining the shares in the order of k must give back the list itself, which rules out
            // a lost, repeated or reordered name.
            EXPECT_EQ(joined, list);
            EXPECT_LE(largest - smallest, 1u);
        }
    // Five names in three shares split as 1, 2 and 2: the first share has page0, so the second
    // holds page1 and page2. This fixes that the smaller share comes first.
    EXPECT_EQ(ShareOf(numbered(5), {2, 3}), (Names{"page1.tif", "page2.tif"}));
}

TEST(InputList, ShardIsKOfN) {
    const struct {
        const char* text;
        bool ok;
        int index, count;
    } cases[] = {
        {"1/1", true, 1, 1},  {"3/3", true, 3, 3},  {"2/10", true, 2, 10}, {"0/3", false, 0, 0},
        {"4/3", false, 0, 0}, {"1/0", false, 0, 0}, {"-1/3", false, 0, 0}, {"1", false, 0, 0},
        {"1/", false, 0, 0},  {"/3", false, 0, 0},  {"1/3x", false, 0, 0}, {"a/b", false, 0, 0},
    };
    for (const auto& c : cases) {
        Shard shard;
        std::string error;
        EXPECT_EQ(ParseShard(c.text, shard, error), c.ok) << c.text;
        if (!c.ok) {
            // One message serves malformed text and numbers out of range alike, and it quotes the
            // text as given.
            EXPECT_EQ(error, std::string("--shard takes K/N with K from 1 to N, not '") + c.text + "'");
            continue;
        }
        EXPECT_EQ(shard.index, c.index) << c.text;
        EXPECT_EQ(shard.count, c.count) << c.text;
    }
}

TEST(InputList, OptionsForListsSharesAndResuming) {
    CliOptions options;
    std::string error;
    // The lone "-" is taken as the value of --files-from, and "-0" after it is an option of its
    // own, not a file name or a number.
    ASSERT_TRUE(ParseOptions({"--files-from", "-", "-0", "--shard=2/5", "--resume", "-o", "out"}, options, error))
        << error;
    EXPECT_EQ(options.filesFrom, "-");
    EXPECT_TRUE(options.nulSeparated);
    EXPECT_EQ(options.shard.index, 2);
    EXPECT_EQ(options.shard.count, 5);
    EXPECT_TRUE(options.resume);
    // No file is named here and parsing still succeeds, because --files-from supplies the inputs;
    // the last refused case below has neither.
    EXPECT_TRUE(options.files.empty());

    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"-0", "a.tif"}, "-0 goes with --files-from"},
        {{"--resume", "a.tif"}, "--resume needs --output or --save-before"},
        {{"--files-from", "", "a.tif"}, "--files-from needs a file name"},
        {{"--shard", "3/2", "a.tif"}, "--shard takes K/N"},
        {{"--shard", "1/2"}, "no input files"},
    };
    for (const auto& r : refused) {
        CliOptions refusedOptions;
        std::string message;
        EXPECT_FALSE(ParseOptions(r.args, refusedOptions, message)) << r.error;
        // rfind with position 0 can match only at the start, so this is a prefix test. It lets the
        // table leave out the rest of a longer message, such as the K/N one.
        EXPECT_EQ(message.rfind(r.error, 0), 0u) << message;
    }
}

}  // namespace
