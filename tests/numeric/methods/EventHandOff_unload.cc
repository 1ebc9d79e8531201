// EventHandOff_unload.cc -- a host that opens libkel++ with dlopen, computes in a thread of its
// own, closes the library, and only then lets the thread finalize its Tcl data.  The thread's
// first hand-off left Tcl an exit handler in libkel++, which Tcl_FinalizeThread calls, so the
// library's code must still be there.  The program links what libkel++ takes from its host (Tcl,
// libfft), not libkel++ itself; KEL_LIBRARY is the library's path.  Tcl starts once per process,
// so the case about a host that has not started it needs a process in which nothing has used Tcl
// yet: ctest runs each case in a process of its own; run whole, shuffled or repeated, that case
// skips once another has used Tcl.
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <tcl.h>
#include <thread>

namespace {

const char* argv0 = nullptr;

// Set once anything in this process may have brought Tcl up: the host's Tcl_FindExecutable, or a
// hand-off in the library's svdcmp, whose first call in a process creates an interpreter.
bool tclUsed = false;

// svdcmp_temp<double>: plain pointers in and out, so it is called through dlsym without any of
// libkel++'s types.  It hands events to Tcl during its sweeps.
using Svdcmp = void (*)(double** a, int m, int n, double* w, double** v);
const char* const svdcmpSymbol = "_Z11svdcmp_tempIdEvPPT_iiS1_S2_";

// Decomposes a fixed 4 x 3 matrix through the library's svdcmp and checks U diag(w) V^T against it.
void expectDecomposes(Svdcmp svdcmp)
{
    const int m = 4, n = 3;
    double a0[m][n], u[m + 1][n + 1], v[n + 1][n + 1], w[n + 1];
    double* urows[m + 1];
    double* vrows[n + 1];
    for (int i = 0; i <= m; i++) urows[i] = u[i];
    for (int i = 0; i <= n; i++) vrows[i] = v[i];
    for (int i = 1; i <= m; i++)
        for (int j = 1; j <= n; j++) u[i][j] = a0[i - 1][j - 1] = std::sin(3.0 * i + 7.0 * j);
    svdcmp(urows, m, n, w, vrows);
    for (int i = 1; i <= m; i++)
        for (int j = 1; j <= n; j++) {
            double s = 0;
            for (int k = 1; k <= n; k++) s += u[i][k] * w[k] * v[j][k];
            EXPECT_NEAR(s, a0[i - 1][j - 1], 1e-12) << "element " << i << "," << j;
        }
}

// Twice, so that the second round opens the library again after the first closed it: the main
// thread opens libkel++, a new thread computes, the main thread closes the library, then the
// thread calls Tcl_FinalizeThread (as a thread that used Tcl does before it ends).
void computeCloseThenFinalize()
{
    tclUsed = true;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        void* lib = dlopen(KEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        Svdcmp svdcmp = reinterpret_cast<Svdcmp>(dlsym(lib, svdcmpSymbol));
        ASSERT_NE(svdcmp, nullptr) << dlerror();
        bool computed = false, closed = false;
        std::mutex mutex;
        std::condition_variable cv;
        std::thread worker([&] {
            expectDecomposes(svdcmp);
            std::unique_lock<std::mutex> lock(mutex);
            computed = true;
            cv.notify_one();
            cv.wait(lock, [&] { return closed; });
            lock.unlock();
            Tcl_FinalizeThread();
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [&] { return computed; });
            EXPECT_EQ(dlclose(lib), 0) << dlerror();
            closed = true;
            cv.notify_one();
        }
        worker.join();
    }
}

TEST(TclNotStarted, FinalizeAfterTheHostClosedTheLibrary)
{
    if (tclUsed) GTEST_SKIP() << "Tcl already used in this process: this case needs a process of its own";
    computeCloseThenFinalize();
}

TEST(TclStartedByHost, FinalizeAfterTheHostClosedTheLibrary)
{
    tclUsed = true;
    Tcl_FindExecutable(argv0);
    computeCloseThenFinalize();
}

}  // namespace

int main(int argc, char** argv)
{
    argv0 = argv[0];
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
