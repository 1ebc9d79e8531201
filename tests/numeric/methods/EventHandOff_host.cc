// EventHandOff_host.cc -- a host program that has not started Tcl.  Everything that hands events
// to Tcl (libmatrix++'s invert, libkel++'s svd and GetPsuedoInverse, the Zernike fitter) runs
// first with Tcl not started, then again after Tcl_FindExecutable, and must give the same bits;
// and in threads of the host's own, which must each be known to Tcl's notifier however other
// threads have come and gone.  It has a main of its own, as kel_test's starts Tcl first.  Tcl
// starts once per process, so the cases about a host that has not started it need a process in
// which nothing has used Tcl yet: ctest runs each case in a process of its own; run whole,
// shuffled or repeated, such a case skips once another has used Tcl.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <tcl.h>
#include <thread>
#include <vector>

#include "NMatT.h"
#include "arrays/ArrayT.h"
#include "methods/LsqFitZern.h"
#include "methods/Zernike.h"
#include "methods/svd.h"
#include "vectors/VectorT.h"

namespace {

const char* argv0 = nullptr;

// Set once anything in this process may have brought Tcl up: the host's Tcl_FindExecutable, or a
// hand-off, whose first call in a process creates an interpreter.  Every use of Tcl here passes
// through startTcl, computeAll or invertAcross.
std::atomic<bool> tclUsed{false};

void startTcl()
{
    tclUsed = true;
    Tcl_FindExecutable(argv0);
}

const char* const needsOwnProcess = "Tcl already used in this process: this case needs a process of its own";

// One result as its bytes, named for the failure message.
struct Part {
    std::string what;
    std::vector<unsigned char> bytes;
};

template <class T> void append(Part& p, const T* first, int n)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(first);
    p.bytes.insert(p.bytes.end(), b, b + sizeof(T) * size_t(n));
}

template <class T> Part partOf(const char* what, const Array<T>& a)
{
    Part p{what, {}};
    for (int i = a.rowLow(); i <= a.rowHigh(); i++)
        append(p, a.arrayData()[i] + a.colLow(), a.colHigh() - a.colLow() + 1);
    return p;
}

template <class T> Part partOf(const char* what, const Vector<T>& v)
{
    Part p{what, {}};
    append(p, v.vectorData() + v.lbound(), v.ubound() - v.lbound() + 1);
    return p;
}

template <class T, int N> Part partOf(const char* what, const NMat<T, N>& m)
{
    Part p{what, {}};
    for (int i = 1; i <= N; i++) append(p, m.dataAddress()[i] + 1, N);
    return p;
}

template <class T, int N> bool sameBits(const NMat<T, N>& a, const NMat<T, N>& b)
{
    for (int i = 1; i <= N; i++)
        if (std::memcmp(a.dataAddress()[i] + 1, b.dataAddress()[i] + 1, sizeof(T) * N) != 0) return false;
    return true;
}

// a . r against the identity, within tol.
template <class T, int N> void expectInverse(NMat<T, N>& a, NMat<T, N>& r, double tol)
{
    NMat<T, N> p;
    dot(p, a, r);
    for (int i = 1; i <= N; i++)
        for (int j = 1; j <= N; j++)
            EXPECT_NEAR(double(p.get(i, j)), i == j ? 1.0 : 0.0, tol) << "element " << i << "," << j;
}

// Every computation that hands events, on fixed inputs.
std::vector<Part> computeAll()
{
    tclUsed = true;
    std::vector<Part> parts;

    NMat<double, 3> a3, r3;
    const double e3[3][3] = {{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 3; j++) a3.set(i, j, e3[i - 1][j - 1]);
    invert(r3, a3);
    expectInverse(a3, r3, 1e-12);
    parts.push_back(partOf("invert NMat<double, 3>", r3));

    NMat<float, 4> a4, r4;
    for (int i = 1; i <= 4; i++)
        for (int j = 1; j <= 4; j++) a4.set(i, j, i == j ? 5.0f : float(i - j) / 4.0f);
    invert(r4, a4);
    expectInverse(a4, r4, 1e-5);
    parts.push_back(partOf("invert NMat<float, 4>", r4));

    const int m = 7, n = 4;
    Array<double> u(1, m, 1, n), v(1, n, 1, n), inv(1, n, 1, m);
    Vector<double> w(1, n), iw(1, n);
    Array<float> uf(1, m, 1, n), vf(1, n, 1, n);
    Vector<float> wf(1, n);
    for (int i = 1; i <= m; i++)
        for (int j = 1; j <= n; j++) {
            u.set(i, j, std::sin(3.0 * i + 7.0 * j));
            uf.set(i, j, float(std::cos(5.0 * i - 2.0 * j)));
        }
    svd(u, w, v);
    GetPsuedoInverse(u, w, v, m, n, iw, inv, 1e-6);
    svd(uf, wf, vf);
    for (const Part& p : {partOf("svd double u", u), partOf("svd double w", w), partOf("svd double v", v),
                          partOf("GetPsuedoInverse iw", iw), partOf("GetPsuedoInverse inv", inv),
                          partOf("svd float u", uf), partOf("svd float w", wf), partOf("svd float v", vf)})
        parts.push_back(p);

    Zernike basis(10);
    LsqFitZern fit(&basis, 0.0f, 3.0f, 6);
    EXPECT_EQ(fit.status, 0);
    Array<float> image(-4, 4, -4, 4);
    for (int r = -4; r <= 4; r++)
        for (int c = -4; c <= 4; c++) image.set(r, c, float(1 + r * r - 2 * c + r * c));
    Vector<float> coef(1, 6);
    EXPECT_EQ(fit.getFit(image, 0, 0, &coef), 0);
    for (const Part& p : {partOf("LsqFitZern design", *fit.design), partOf("LsqFitZern w", *fit.w),
                          partOf("LsqFitZern v", *fit.v), partOf("LsqFitZern fit", coef)})
        parts.push_back(p);
    return parts;
}

void expectSameBits(const std::vector<Part>& before, const std::vector<Part>& after)
{
    ASSERT_EQ(before.size(), after.size());
    for (size_t k = 0; k < before.size(); k++) {
        SCOPED_TRACE(before[k].what);
        EXPECT_FALSE(before[k].bytes.empty());
        EXPECT_EQ(before[k].bytes, after[k].bytes);
    }
}

TEST(TclNotStarted, ResultsMatchThoseAfterTclStarts)
{
    if (tclUsed) GTEST_SKIP() << needsOwnProcess;
    std::vector<Part> before = computeAll();
    startTcl();
    expectSameBits(before, computeAll());
}

// A host whose first computation runs in a thread other than the main one.  Like any thread
// that has used Tcl, it frees Tcl's data for the thread before it ends.
TEST(TclNotStarted, FirstHandOffInAnotherThread)
{
    if (tclUsed) GTEST_SKIP() << needsOwnProcess;
    std::vector<Part> before;
    std::thread worker([&] {
        before = computeAll();
        Tcl_FinalizeThread();
    });
    worker.join();
    startTcl();
    expectSameBits(before, computeAll());
}

// Ends the process with a message when its scope is not left within the given time: a hand-off
// that hangs must fail the test, not stall the run until ctest's time-out.
class Watchdog {
public:
    Watchdog(const char* what, int seconds)
        : thread_([this, what, seconds] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                  std::fprintf(stderr, "%s: still running after %d s\n", what, seconds);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;   // last: starts once the members above exist
};

void waitFor(const std::atomic<int>& stage, int value)
{
    while (stage.load() < value) std::this_thread::yield();
}

// Inverts a fixed matrix again and again, each inverse handing off events: sets stage to start
// after 100 inverses, and stops 200 inverses after stage has reached stop.  False if any inverse
// differs in a bit from the first.
bool invertAcross(std::atomic<int>& stage, int start, int stop)
{
    tclUsed = true;
    NMat<double, 3> m, r, r0;
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= 3; j++) m.set(i, j, i == j ? 4.0 : 1.0 / (i + j));
    invert(r0, m);
    bool steady = true;
    for (int k = 0, after = 0; after < 200; k++) {
        invert(r, m);
        if (!sameBits(r, r0)) steady = false;
        if (k == 100) stage = start;
        if (stage.load() >= stop) after++;
    }
    return steady;
}

// Two threads of the host's own, each finalizing its Tcl data (as a thread that is done with
// such computations does) while the other still hands off in a loop.  A makes the first
// hand-off and finalizes during B's loop; then A, computing again after finalizing, loops while
// B finalizes.  Several rounds, with new threads, so that later rounds start after every thread
// so far has finalized.  Each thread's results must be the bits the main thread gets afterwards.
void finalizeWhileAnotherComputes(int rounds)
{
    Watchdog dog("finalizeWhileAnotherComputes", 60);
    std::vector<std::vector<Part>> results;
    for (int round = 0; round < rounds; round++) {
        std::atomic<int> stage{0};
        std::vector<Part> first, again, fromB;
        bool aSteady = true, bSteady = true;
        std::thread a([&] {
            first = computeAll();
            stage = 1;
            waitFor(stage, 2);
            Tcl_FinalizeThread();
            stage = 3;
            aSteady = invertAcross(stage, 4, 5);
            again = computeAll();
            Tcl_FinalizeThread();
        });
        std::thread b([&] {
            waitFor(stage, 1);
            bSteady = invertAcross(stage, 2, 3);
            fromB = computeAll();
            waitFor(stage, 4);
            Tcl_FinalizeThread();
            stage = 5;
        });
        a.join();
        b.join();
        EXPECT_TRUE(aSteady) << "round " << round << ": A's inverses changed";
        EXPECT_TRUE(bSteady) << "round " << round << ": B's inverses changed";
        for (auto* r : {&first, &again, &fromB}) results.push_back(*r);
    }
    std::vector<Part> mainThread = computeAll();
    for (size_t k = 0; k < results.size(); k++) {
        SCOPED_TRACE("round " + std::to_string(k / 3) + ", result " + std::to_string(k % 3));
        expectSameBits(mainThread, results[k]);
    }
}

// A stress test: the timing of the two threads varies from run to run, so it may catch a fault of
// the hand-off in threads only some of the time.  ThreadKnownToTcl below checks the same in every
// run.
TEST(TclNotStarted, AThreadFinalizingLeavesAnotherAtWork)
{
    if (tclUsed) GTEST_SKIP() << needsOwnProcess;
    finalizeWhileAnotherComputes(3);
}

// The same with Tcl started by the host's main thread first.
TEST(TclStartedByHost, AThreadFinalizingLeavesAnotherAtWork)
{
    startTcl();
    finalizeWhileAnotherComputes(3);
}

// A thread that has handed off is registered with Tcl's notifier: an event that another thread
// queues to it is serviced by its next hand-offs, exactly once.  Tcl drops an event queued to a
// thread it has not registered, so this tells, with no race, whether the hand-off registered it.
enum class Thread {
    NotTheFirst,    // another thread made the process's first hand-off and finalized before
    ComputesAgain   // it made the process's first hand-off, finalized, and computes again
};

struct Case {
    const char* name;
    Thread thread;
    bool hostStartsTcl;   // Tcl_FindExecutable in the main thread first
};

// Names the case in the test's listing (gtest would print its bytes).
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Events countEvent has serviced since the case began (each case starts it at 0).
std::atomic<int> servicedEvents{0};

int countEvent(Tcl_Event*, int)
{
    servicedEvents++;
    return 1;   // handled: Tcl frees the event
}

class ThreadKnownToTcl : public testing::TestWithParam<Case> {};

TEST_P(ThreadKnownToTcl, ServicesAnEventQueuedToItOnce)
{
    const Case& c = GetParam();
    if (c.hostStartsTcl)
        startTcl();
    else if (tclUsed)
        GTEST_SKIP() << needsOwnProcess;
    servicedEvents = 0;
    Watchdog dog("ThreadKnownToTcl", 60);
    if (c.thread == Thread::NotTheFirst) {
        std::thread first([] {
            computeAll();
            Tcl_FinalizeThread();
        });
        first.join();
    }
    std::atomic<int> stage{0};
    Tcl_ThreadId id{};
    int serviced = -1;
    std::thread t([&] {
        computeAll();
        if (c.thread == Thread::ComputesAgain) {
            Tcl_FinalizeThread();
            computeAll();
        }
        id = Tcl_GetCurrentThread();
        stage = 1;
        waitFor(stage, 2);
        computeAll();
        serviced = servicedEvents.load();
        Tcl_FinalizeThread();
    });
    waitFor(stage, 1);
    Tcl_Event* ev = reinterpret_cast<Tcl_Event*>(Tcl_Alloc(sizeof(Tcl_Event)));
    ev->proc = countEvent;
    ev->nextPtr = nullptr;
    Tcl_ThreadQueueEvent(id, ev, TCL_QUEUE_TAIL);
    Tcl_ThreadAlert(id);
    stage = 2;
    t.join();
    EXPECT_EQ(serviced, 1) << "events serviced by the thread's hand-offs";
}

const Case threadCases[] = {
    {"NotTheFirst_TclNotStarted", Thread::NotTheFirst, false},
    {"NotTheFirst_TclStartedByHost", Thread::NotTheFirst, true},
    {"ComputesAgain_TclNotStarted", Thread::ComputesAgain, false},
    {"ComputesAgain_TclStartedByHost", Thread::ComputesAgain, true},
};

INSTANTIATE_TEST_SUITE_P(Threads, ThreadKnownToTcl, testing::ValuesIn(threadCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv)
{
    argv0 = argv[0];
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
