#include "app/lineTee.h"

#include <gtest/gtest.h>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Everything reaches the real stream unchanged, however it is written, and
// the listener gets each completed line once, without its newline; a line
// still being written is no line yet.
TEST(lineTeeTest, passesEverythingOnAndHandsOverCompletedLines)
{
    struct teeCase
    {
        std::vector<std::string> pieces; // written one after another
        std::vector<std::string> lines;  // what the listener got
        std::string last;
    };
    const teeCase cases[] = {
        {{"Loaded ship \"a.png\": 3 points.\n"},
         {"Loaded ship \"a.png\": 3 points."},
         "Loaded ship \"a.png\": 3 points."},
        {{"Err", "or: x", "\n"}, {"Error: x"}, "Error: x"},                 // a line in pieces
        {{"one\ntwo\nthr"}, {"one", "two"}, "two"},                         // several at once, one unfinished
        {{"\n", "\n"}, {"", ""}, ""},                                       // empty lines count
        {{"p\u00e5 \u00f8en\n"}, {"p\u00e5 \u00f8en"}, "p\u00e5 \u00f8en"}, // bytes beyond ASCII untouched
        {{"half"}, {}, ""},                                                 // nothing completed
    };
    for (const teeCase& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.pieces));
        std::ostringstream real;
        lineTee tee(real.rdbuf());
        std::vector<std::string> heard;
        tee.setListener([&heard](const std::string& line) { heard.push_back(line); });
        std::ostream out(&tee);
        std::string all;
        for (const std::string& piece : c.pieces)
        {
            out << piece << std::flush;
            all += piece;
        }
        EXPECT_EQ(real.str(), all);
        EXPECT_EQ(heard, c.lines);
        EXPECT_EQ(tee.lastLine(), c.last);
    }
}

// A listener may print through the same stream: it is called outside the
// tee's lock, and its own line is handed over in turn.
TEST(lineTeeTest, listenerMayPrintThroughTheTee)
{
    std::ostringstream real;
    lineTee tee(real.rdbuf());
    std::ostream out(&tee);
    std::vector<std::string> heard;
    tee.setListener(
        [&](const std::string& line)
        {
            heard.push_back(line);
            if (line == "first")
                out << "echo\n";
        });
    out << "first\n";
    EXPECT_EQ(real.str(), "first\necho\n");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "echo"}));
}
} // namespace
