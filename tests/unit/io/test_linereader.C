// The line reader: over-long lines are cut, never read as a second line, NUL bytes included.
#include "io/linereader.h"
#include "tests/support/model_test.h"

TEST_F(ModelTest, LineReaderDropsTheRestOfOverlongLines)
{
    struct Case {
        const char *what;
        std::string first_line;
    };
    const Case cases[] = {
        {"plain", std::string(300, 'x')},
        {"with a NUL byte", std::string("ab") + '\0' + std::string(300, 'y')},
        {"exactly the buffer", std::string(254, 'z')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.first_line + "\nsecond\n");
        LineReader in;
        ASSERT_TRUE(open_reader(&in, file.path()));
        ASSERT_NE(read_line(&in), nullptr);
        ASSERT_NE(read_line(&in), nullptr);
        EXPECT_STREQ(in.line, "second\n");
        EXPECT_EQ(read_line(&in), nullptr);
        close_reader(&in);
    }
}

TEST_F(ModelTest, FindLastLineStandsAfterTheLastOccurrence)
{
    TempFile file("a 1\nb\na 2\nc\n");
    LineReader in;
    ASSERT_TRUE(open_reader(&in, file.path()));
    ASSERT_NE(find_last_line(&in, "a "), nullptr);
    EXPECT_STREQ(in.line, "a 2\n");
    ASSERT_NE(read_line(&in), nullptr);
    EXPECT_STREQ(in.line, "c\n");
    EXPECT_EQ(find_last_line(&in, "zzz"), nullptr);
    close_reader(&in);
}

TEST_F(ModelTest, TextLinesEndInOneNewlineWhateverCarriageReturnsPrecedeIt)
{
    struct Case {
        const char *text, *first, *second;
    } cases[] = {{"one\ntwo", "one\n", "two"},
                 {"one\r\ntwo\r", "one\n", "two"},
                 {"one\r\r\ntwo\r\r", "one\n", "two"},
                 {"one\r\r\r\n\r\n", "one\n", "\n"},
                 {"in\rside\r\n", "in\rside\n", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        TempFile file(c.text);
        LineReader in;
        ASSERT_TRUE(open_reader(&in, file.path()));
        ASSERT_NE(read_text_line(&in), nullptr);
        EXPECT_STREQ(in.line, c.first);
        if (c.second) {
            ASSERT_NE(read_text_line(&in), nullptr);
            EXPECT_STREQ(in.line, c.second);
        } else {
            EXPECT_EQ(read_text_line(&in), nullptr);
        }
        close_reader(&in);
    }
}
