// kel_test_main.cc -- main of the test programs: libkel++ hands events to the host's Tcl, so
// Tcl's library must know the executable before any Tcl_DoOneEvent call.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tcl.h>

#include "support/tmpdir_support.h"

namespace {
bool inDeathTestChild = false;

// A folder of this run's own under $TMPDIR, which then names it for the run ("" if none could be
// made).  A death test's child starts again from main and makes its fixtures' folders before it
// exits or aborts by design, without removing them: it inherits TMPDIR, so they land in here, and
// the run removes the whole folder at its end.
std::string makeRunTmpdir(const char* argv0)
{
    const char* base = std::getenv("TMPDIR");
    std::string name(argv0);
    name.erase(0, name.find_last_of('/') + 1);
    std::string path = std::string(base && *base ? base : "/tmp") + "/" + name + ".XXXXXX";
    if (!mkdtemp(&path[0])) {
        std::perror(path.c_str());
        return "";
    }
    setenv("TMPDIR", path.c_str(), 1);
    return path;
}
}  // namespace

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
    std::string runTmpdir;
    if (!inDeathTestChild) {
        runTmpdir = makeRunTmpdir(argv[0]);
        if (runTmpdir.empty()) return 1;
    }
    Tcl_FindExecutable(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    int failed = RUN_ALL_TESTS();
    if (!runTmpdir.empty()) removeTree(runTmpdir);
    return failed;
}
