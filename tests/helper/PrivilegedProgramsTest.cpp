#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

// The helper runs as root and the remover with administrator rights: neither may load a GUI
// library, whose start-up code would run with those rights.
TEST(PrivilegedProgramsTest, HelperAndRemoverLoadNoGUILibrary)
{
    for (const char* program : {OV_TEST_HELPER, OV_TEST_REMOVER}) {
        SCOPED_TRACE(program);
        const ProgramRun loaded = runProgram({"ldd", program});
        ASSERT_EQ(0, loaded.status);
        ASSERT_NE(std::string::npos, loaded.output.find("libc.so")) << loaded.output;
        for (const char* library : {"libgtk", "libgdk", "libcairo"})
            EXPECT_EQ(std::string::npos, loaded.output.find(library)) << library << " in\n" << loaded.output;
    }
}
