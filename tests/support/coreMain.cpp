// Entry of the tests that use the toolkit: the picture reader needs the
// toolkit initialised and its PNG handler registered, as the program does at
// start-up. No display is needed.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    wxInitAllImageHandlers();
    return RUN_ALL_TESTS();
}
