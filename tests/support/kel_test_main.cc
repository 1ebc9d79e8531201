// kel_test_main.cc -- main of the test programs: libkel++ hands events to the host's Tcl, so
// Tcl's library must know the executable before any Tcl_DoOneEvent call.
#include <cstring>
#include <gtest/gtest.h>
#include <tcl.h>

namespace {
bool inDeathTestChild = false;
}

// A death-test child ends through exit(-1) or abort() by design, with its objects still alive;
// LeakSanitizer would turn that expected exit into status 1.  Whole-process leak checking stays
// on for the parent, which runs every test to its end.
extern "C" int __lsan_is_turned_off()
{
    return inDeathTestChild ? 1 : 0;
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) inDeathTestChild = true;
    Tcl_FindExecutable(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    return RUN_ALL_TESTS();
}
