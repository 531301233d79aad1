/*
 * Tests the command-line layer through its public functions only: table-driven cases feed argument
 * lists to parseCommandLine and check the returned commandLine field by field, userPath is checked
 * against explicit start folders and then against the environment variable, and the version, usage
 * and help texts are checked for their fixed parts. Each table loop sets a SCOPED_TRACE naming the
 * case, so a failure reports which arguments produced it. The last part of the path test changes
 * the process environment and clears it again, so it leaves the variable unset for whatever runs
 * after it.
 */
#include "app/commandLine.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace
{
// One argument list and what parsing it must yield; hasShip and shipPath matter only where the
// loop below compares them.
struct parseCase
{
    std::vector<std::string> arguments;
    commandAction action;
    bool hasShip;
    std::string shipPath;
    std::string error; // a part of the error line
};

// Covers plain runs, help and version, the "--" separator, unknown options and the option
// combinations that make a usage error.
TEST(commandLineTest, parsesOptionsAndOnePicture)
{
    // Help is expected even alongside a picture or --sea-trial, while an unknown option is an
    // error even when followed by a valid picture.
    const parseCase cases[] = {
        {{}, commandAction::run, false, "", ""},                                  // the start-up ship
        {{"boat.png"}, commandAction::run, true, "boat.png", ""},                 // relative picture
        {{"/tmp/my boat.png"}, commandAction::run, true, "/tmp/my boat.png", ""}, // absolute, with a space
        {{"b\xc3\xa5t.png"}, commandAction::run, true, "b\xc3\xa5t.png", ""}, // non-ASCII bytes kept as given
        {{"--help"}, commandAction::help, false, "", ""},                     //
        {{"-h"}, commandAction::help, false, "", ""},                         //
        {{"boat.png", "--help"}, commandAction::help, false, "", ""},         // help wins over a picture
        {{"--version"}, commandAction::version, false, "", ""},               //
        {{"--", "--help"}, commandAction::run, true, "--help", ""},           // "--" ends the options
        {{"--", "-"}, commandAction::run, true, "-", ""},                     //
        {{"-"}, commandAction::run, true, "-", ""},                           // a lone dash is a name
        {{"--bogus"}, commandAction::usageError, false, "", "unknown option --bogus"},
        {{"-x", "boat.png"}, commandAction::usageError, false, "", "unknown option -x"},
        {{"--help=1"}, commandAction::usageError, false, "", "unknown option --help=1"},
        {{"a.png", "b.png"},
         commandAction::usageError,
         false,
         "",
         "more than one ship picture: a.png, b.png"},
        {{""}, commandAction::usageError, false, "", "empty picture name"},
        {{"--sea-trial", "boat.png"}, commandAction::seaTrial, true, "boat.png", ""},
        {{"boat.png", "--sea-trial"}, commandAction::seaTrial, true, "boat.png", ""}, // in any order
        {{"--sea-trial"}, commandAction::usageError, false, "", "--sea-trial needs a ship picture"},
        {{"--sea-trial", "a.png", "b.png"},
         commandAction::usageError,
         false,
         "",
         "more than one ship picture"},
        {{"--seconds", "5", "boat.png"}, commandAction::usageError, false, "", "go with --sea-trial"},
        {{"--holed", "boat.png"}, commandAction::usageError, false, "", "go with --sea-trial"},
        {{"--sea-trial", "boat.png", "--seconds"}, commandAction::usageError, false, "", "needs a number"},
        {{"--sea-trial", "--help"}, commandAction::help, false, "", ""}, // help wins here too
        {{"--check", "boat.png"}, commandAction::check, true, "boat.png", ""},
        {{"boat.png", "--check"}, commandAction::check, true, "boat.png", ""},
        {{"--check"}, commandAction::usageError, false, "", "--check needs a ship picture"},
        {{"--check", "a.png", "b.png"}, commandAction::usageError, false, "", "more than one ship picture"},
        {{"--check", "--sea-trial", "boat.png"},
         commandAction::usageError,
         false,
         "",
         "--check and --sea-trial do not go together"},
        {{"--check", "boat.png", "--seconds", "5"},
         commandAction::usageError,
         false,
         "",
         "go with --sea-trial"},
    };
    // Every case is parsed afresh, so no state carries from one case to the next.
    for (const parseCase& c : cases)
    {
        // The arguments are printed into the trace, so a failure shows the exact list that caused
        // it.
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.arguments));
        const commandLine parsed = parseCommandLine(c.arguments);
        EXPECT_EQ(parsed.action, c.action);
        // Ship fields are compared only for run and check; the seaTrial rows also fill them, but
        // this loop does not check them there.
        if (c.action == commandAction::run || c.action == commandAction::check)
        {
            EXPECT_EQ(parsed.hasShip, c.hasShip);
            EXPECT_EQ(parsed.shipPath, c.shipPath);
        }
        // Error text is matched as a substring, so each case gives only a distinctive part, and
        // any other action must leave the error exactly empty.
        if (c.action == commandAction::usageError)
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        else
            EXPECT_EQ(parsed.error, "");
    }
}

// The length of a sea trial: a number of seconds above 0, as the next
// argument or after "="; anything else is a usage error naming it.
TEST(commandLineTest, readsTheSeaTrialsLength)
{
    struct secondsCase
    {
        std::vector<std::string> arguments;
        double seconds; // 0: a usage error
    };
    // Both "--seconds N" and "--seconds=N" forms are covered, along with the 1e6 limit and inputs
    // that are empty, negative, zero, non-finite or carry a trailing unit.
    const secondsCase cases[] = {
        {{"--sea-trial", "boat.png"}, SEA_TRIAL_SECONDS}, // the default
        {{"--sea-trial", "boat.png", "--seconds", "60"}, 60},
        {{"--sea-trial", "--seconds", "0.5", "boat.png"}, 0.5},
        {{"--sea-trial", "boat.png", "--seconds=1e3"}, 1000},
        {{"--sea-trial", "boat.png", "--seconds", "1000000"}, 1e6}, // the most
        {{"--sea-trial", "boat.png", "--seconds", "1000001"}, 0},   // too long
        {{"--sea-trial", "boat.png", "--seconds", "0"}, 0},
        {{"--sea-trial", "boat.png", "--seconds", "-5"}, 0},
        {{"--sea-trial", "boat.png", "--seconds", "ten"}, 0},
        {{"--sea-trial", "boat.png", "--seconds", "nan"}, 0},
        {{"--sea-trial", "boat.png", "--seconds", "inf"}, 0},
        {{"--sea-trial", "boat.png", "--seconds", "5s"}, 0},
        {{"--sea-trial", "boat.png", "--seconds", ""}, 0},
        {{"--sea-trial", "boat.png", "--seconds="}, 0},
    };
    // Unlike the first test, every error row here must carry the same message fragment about
    // taking a number of seconds.
    for (const secondsCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.arguments));
        const commandLine parsed = parseCommandLine(c.arguments);
        // A positive expected length marks a valid case; 0 marks an error, so "1000001" expects
        // usageError rather than a trial of that length.
        if (c.seconds > 0)
        {
            EXPECT_EQ(parsed.action, commandAction::seaTrial);
            // Compared exactly as doubles, so "1e3" must come back as exactly 1000 and "0.5" as
            // exactly 0.5.
            EXPECT_EQ(parsed.seconds, c.seconds);
            // None of the table rows mention --holed, so each must leave it false; the case below
            // checks the opposite.
            EXPECT_FALSE(parsed.holed);
        }
        else
        {
            EXPECT_EQ(parsed.action, commandAction::usageError);
            EXPECT_NE(parsed.error.find("--seconds takes a number of seconds"), std::string::npos)
                << parsed.error;
        }
    }
    // --holed placed before --sea-trial checks that its position does not matter.
    const commandLine holed = parseCommandLine({"--holed", "--sea-trial", "boat.png"});
    EXPECT_EQ(holed.action, commandAction::seaTrial);
    EXPECT_TRUE(holed.holed);
}

// The Rigidity of a sea trial: a whole number from 0 to 10, as the next
// argument or after "="; anything else is a usage error naming it, and the
// option goes with a sea trial only.
TEST(commandLineTest, readsTheSeaTrialsRigidity)
{
    // Rigidity rows carry their own error fragment, because a missing number, a bad number and use
    // without a trial each give different text.
    struct rigidityCase
    {
        std::vector<std::string> arguments;
        int rigidity; // -1: a usage error
        const char* error;
    };
    const char* const badNumber = "--rigidity takes a whole number from 0 to 10";
    // "07" is accepted as 7, while " 5" with a leading space and "2.5" are rejected.
    const rigidityCase cases[] = {
        {{"--sea-trial", "boat.png"}, 0, ""}, // the default
        {{"--sea-trial", "boat.png", "--rigidity", "10"}, 10, ""},
        {{"--rigidity", "0", "--sea-trial", "boat.png"}, 0, ""},
        {{"--sea-trial", "boat.png", "--rigidity=7"}, 7, ""},
        {{"--sea-trial", "boat.png", "--rigidity", "07"}, 7, ""},
        {{"--sea-trial", "boat.png", "--rigidity", "11"}, -1, badNumber},
        {{"--sea-trial", "boat.png", "--rigidity", "-1"}, -1, badNumber},
        {{"--sea-trial", "boat.png", "--rigidity", "2.5"}, -1, badNumber},
        {{"--sea-trial", "boat.png", "--rigidity", "100"}, -1, badNumber},
        {{"--sea-trial", "boat.png", "--rigidity", "ten"}, -1, badNumber},
        {{"--sea-trial", "boat.png", "--rigidity", " 5"}, -1, badNumber},
        {{"--sea-trial", "boat.png", "--rigidity", ""}, -1, badNumber},
        {{"--sea-trial", "boat.png", "--rigidity="}, -1, badNumber},
        {{"--sea-trial", "boat.png", "--rigidity"}, -1, "--rigidity needs a number"},
        {{"--rigidity", "5", "boat.png"}, -1, "--rigidity goes with --sea-trial"},
    };
    for (const rigidityCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(c.arguments));
        const commandLine parsed = parseCommandLine(c.arguments);
        // Rigidity -1 marks an error row; 0 is a valid value, so the test is >= 0 rather than > 0.
        if (c.rigidity >= 0)
        {
            EXPECT_EQ(parsed.action, commandAction::seaTrial);
            EXPECT_EQ(parsed.rigidity, c.rigidity);
        }
        else
        {
            EXPECT_EQ(parsed.action, commandAction::usageError);
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        }
    }
}

// A name as given, the start folder passed to userPath (null meaning none), and the path expected
// back.
struct pathCase
{
    std::string path;
    const char* startFolder;
    std::string opened;
};

TEST(commandLineTest, relativePathsStartInTheUsersFolder)
{
    // A trailing slash on the folder must not double, an absolute path ignores the folder, and a
    // null or empty folder leaves the name unchanged.
    const pathCase cases[] = {
        {"boat.png", "/home/ann/ships", "/home/ann/ships/boat.png"},           // through the launcher
        {"boat.png", "/home/ann/ships/", "/home/ann/ships/boat.png"},          // no doubled slash
        {"../b\xc3\xa5t 2.png", "/home/ann", "/home/ann/../b\xc3\xa5t 2.png"}, // spaces, non-ASCII, ..
        {"/srv/boat.png", "/home/ann", "/srv/boat.png"},                       // absolute stays
        {"boat.png", nullptr, "boat.png"},                                     // started directly
        {"boat.png", "", "boat.png"},                                          //
        {"boat.png", "/", "/boat.png"},                                        // from the root folder
    };
    for (const pathCase& c : cases)
    {
        // A null start folder is shown as "(unset)", so a null pointer is never appended to the
        // string.
        SCOPED_TRACE(c.path + " from " + (c.startFolder ? c.startFolder : "(unset)"));
        EXPECT_EQ(userPath(c.path, c.startFolder), c.opened);
    }
    // The launcher's variable, read from the environment.
    setenv(START_FOLDER_VARIABLE, "/home/ann/ships", 1);
    // With only the name given, userPath takes the folder from START_FOLDER_VARIABLE.
    EXPECT_EQ(userPath("boat.png"), "/home/ann/ships/boat.png");
    unsetenv(START_FOLDER_VARIABLE);
    // With the variable unset, the result matches the null-folder row of the table above.
    EXPECT_EQ(userPath("boat.png"), "boat.png");
}

TEST(commandLineTest, textsNameTheProgram)
{
    EXPECT_EQ(versionText(), std::string("flotsim ") + FLOTSIM_VERSION + "\n");
    // rfind(..., 0) == 0 tests for a prefix: the usage text must begin with this line.
    EXPECT_EQ(usageText().rfind("Usage: flotsim [SHIP.png]\n", 0), 0u);
    // The help starts with the usage and tells every option.
    const std::string help = helpText();
    // The help must begin with the full usage text, not just contain it.
    EXPECT_EQ(help.rfind(usageText(), 0), 0u);
    // Each fragment only has to appear somewhere in the help, in any order.
    for (const char* option :
         {"--help", "--version", "SHIP.png", "data/materials.json", "ship.png", "--sea-trial", "--seconds N",
          "(300)", "--holed", "--rigidity N", "Exit status 0", "--check"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}
} // namespace
