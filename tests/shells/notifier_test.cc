// notifier_test.cc -- the shells' notifier under Tcl's public event calls: waits, queued file
// events whose handler goes away, alerts from another thread and from a signal handler, and the
// wake-up pipe after fork.  The program installs the notifier before Tcl starts, as the shells
// do, so it has a main of its own.  The event suites through the shells are in tests/tcl.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <tcl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "notifier.h"

using Clock = std::chrono::steady_clock;

static double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Runs Tcl_DoOneEvent(flags) until it finds nothing more.
static void drainEvents(int flags)
{
    while (Tcl_DoOneEvent(flags | TCL_DONT_WAIT)) {
    }
}

TEST(NotifierInstall, EnvironmentKeepsTclsOwn)
{
    // main has installed it already; a second call changes nothing and says so.
    EXPECT_EQ(mirvexNotifierInstall(), 1);
    for (const char* keep : {"1", "yes"}) {
        setenv(MIRVEX_TCL_NOTIFIER_ENV, keep, 1);
        EXPECT_EQ(mirvexNotifierInstall(), 0) << keep;
    }
    for (const char* use : {"", "0"}) {
        setenv(MIRVEX_TCL_NOTIFIER_ENV, use, 1);
        EXPECT_EQ(mirvexNotifierInstall(), 1) << "'" << use << "'";
    }
    unsetenv(MIRVEX_TCL_NOTIFIER_ENV);
}

TEST(NotifierWait, ZeroAndFiniteWaitsLastTheirTime)
{
    Tcl_Time zero = {0, 0};
    Tcl_Time thirty = {0, 30000};
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(Tcl_WaitForEvent(&zero), 0);
    EXPECT_LT(msSince(t0), 5.0);
    t0 = Clock::now();
    EXPECT_EQ(Tcl_WaitForEvent(&thirty), 0);
    double ms = msSince(t0);
    EXPECT_GE(ms, 29.9);
    EXPECT_LT(ms, 1000.0);
}

struct PipeLog {
    int a[2], b[2];
    bool recreate;
    std::vector<std::string> calls;
};

static void readByte(int fd)
{
    char c;
    ssize_t n = read(fd, &c, 1);
    (void)n;
}

static void handlerB(ClientData cd, int mask)
{
    PipeLog* log = static_cast<PipeLog*>(cd);
    log->calls.push_back("B " + std::to_string(mask));
    readByte(log->b[0]);
}

static void handlerNewB(ClientData cd, int mask)
{
    PipeLog* log = static_cast<PipeLog*>(cd);
    log->calls.push_back("new B " + std::to_string(mask));
    readByte(log->b[0]);
}

static void handlerA(ClientData cd, int mask)
{
    PipeLog* log = static_cast<PipeLog*>(cd);
    log->calls.push_back("A " + std::to_string(mask));
    readByte(log->a[0]);
    Tcl_DeleteFileHandler(log->b[0]);   // B's readiness is already queued behind ours
    if (log->recreate) Tcl_CreateFileHandler(log->b[0], TCL_READABLE, handlerNewB, log);
}

TEST(NotifierFileEvents, HandlerDeletedWhileQueuedIsSkipped)
{
    struct Case {
        const char* what;
        bool recreate;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"deleted", false, {"A 2"}},
        // The new handler sees only readiness found after it was made.
        {"deleted and made anew on the same fd", true, {"A 2", "new B 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipeLog log;
        log.recreate = c.recreate;
        ASSERT_EQ(pipe(log.a), 0);
        ASSERT_EQ(pipe(log.b), 0);
        ASSERT_EQ(write(log.a[1], "x", 1), 1);
        ASSERT_EQ(write(log.b[1], "x", 1), 1);
        Tcl_CreateFileHandler(log.b[0], TCL_READABLE, handlerB, &log);
        Tcl_CreateFileHandler(log.a[0], TCL_READABLE, handlerA, &log);
        // One wait finds both ready and queues the newest first, as Tcl's own notifier does:
        // A, then B.  A runs and removes B.
        EXPECT_EQ(Tcl_DoOneEvent(TCL_FILE_EVENTS | TCL_DONT_WAIT), 1);
        EXPECT_EQ(log.calls, std::vector<std::string>{"A 2"});
        drainEvents(TCL_FILE_EVENTS);
        EXPECT_EQ(log.calls, c.want);
        Tcl_DeleteFileHandler(log.a[0]);
        Tcl_DeleteFileHandler(log.b[0]);
        for (int fd : {log.a[0], log.a[1], log.b[0], log.b[1]}) close(fd);
    }
}

struct Writer {
    int fd;
    int writable;
};

static void countWritable(ClientData cd, int mask)
{
    Writer* w = static_cast<Writer*>(cd);
    if (mask & TCL_WRITABLE) ++w->writable;
    Tcl_DeleteFileHandler(w->fd);   // it would stay ready, as under select
}

TEST(NotifierFileEvents, ClosedReaderMakesTheWriterReady)
{
    // poll reports POLLERR for a pipe without reader; like select, the handler hears "writable"
    // and its write meets the error, instead of a wait that never ends or never sleeps.
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    char block[4096] = {};
    while (write(p[1], block, sizeof block) > 0) {   // full: not writable
    }
    Writer w = {p[1], 0};
    Tcl_CreateFileHandler(p[1], TCL_WRITABLE, countWritable, &w);
    Tcl_Time tenMs = {0, 10000};
    EXPECT_EQ(Tcl_WaitForEvent(&tenMs), 0);
    close(p[0]);
    Tcl_Time oneS = {1, 0};
    EXPECT_EQ(Tcl_WaitForEvent(&oneS), 1);
    drainEvents(TCL_FILE_EVENTS);
    EXPECT_EQ(w.writable, 1);
    close(p[1]);
}

struct Woken {
    Tcl_Event header;
    std::atomic<int>* count;
};

static int wokenProc(Tcl_Event* ev, int)
{
    ++*reinterpret_cast<Woken*>(ev)->count;
    return 1;
}

static void setFlag(ClientData cd)
{
    *static_cast<int*>(cd) = 1;
}

// Blocks in Tcl_DoOneEvent(0) (no file handlers) until something is serviced; a 5 s timer
// keeps a failure from hanging.  Returns the milliseconds waited.
static double blockUntilServiced(int* timedOut)
{
    *timedOut = 0;
    Tcl_TimerToken watchdog = Tcl_CreateTimerHandler(5000, setFlag, timedOut);
    Clock::time_point t0 = Clock::now();
    Tcl_DoOneEvent(0);
    double ms = msSince(t0);
    Tcl_DeleteTimerHandler(watchdog);
    return ms;
}

TEST(NotifierAlert, EventFromAnotherThreadWakesTheWait)
{
    std::atomic<int> count{0};
    Tcl_ThreadId self = Tcl_GetCurrentThread();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Woken* ev = reinterpret_cast<Woken*>(ckalloc(sizeof(Woken)));
        ev->header.proc = wokenProc;
        ev->count = &count;
        Tcl_ThreadQueueEvent(self, &ev->header, TCL_QUEUE_TAIL);
        Tcl_ThreadAlert(self);
    });
    int timedOut;
    double ms = blockUntilServiced(&timedOut);
    other.join();
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(count.load(), 1);
    EXPECT_LT(ms, 2000.0);
}

static Tcl_AsyncHandler asyncToken;
static int asyncRuns;   // since the case began

static int asyncProc(ClientData, Tcl_Interp*, int code)
{
    ++asyncRuns;
    return code;
}

static void onSignal(int)
{
    Tcl_AsyncMark(asyncToken);
}

TEST(NotifierAlert, SignalHandledOnAnotherThreadWakesTheWait)
{
    // The signal is blocked here and taken by a helper thread, so the wait is not interrupted:
    // only the alert that Tcl_AsyncMark sends from the handler can end it.
    asyncRuns = 0;
    asyncToken = Tcl_AsyncCreate(asyncProc, nullptr);
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    sigset_t usr1, saved;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &usr1, &saved);
    std::atomic<bool> stop{false};
    std::thread taker([&] {
        pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
        while (!stop) usleep(1000);
    });
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(taker.native_handle(), SIGUSR1);
    });
    int timedOut;
    double ms = blockUntilServiced(&timedOut);
    sender.join();
    stop = true;
    taker.join();
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    sigaction(SIGUSR1, &old, nullptr);
    Tcl_AsyncDelete(asyncToken);
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(asyncRuns, 1);
    EXPECT_LT(ms, 2000.0);
}

TEST(NotifierFork, ChildAndParentNoLongerWakeEachOther)
{
    // The child alerts itself and must wake at once; the parent, waiting meanwhile, must sleep
    // its full time.  With a shared pipe one of them would take the other's wake-up.
    Tcl_Time ms1 = {0, 1000};
    Tcl_WaitForEvent(&ms1);   // no wake-up left over from earlier tests
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        usleep(20000);
        Tcl_ThreadAlert(Tcl_GetCurrentThread());
        usleep(100000);   // time for a parent on the same pipe to take the byte
        Tcl_Time oneS = {1, 0};
        Clock::time_point t0 = Clock::now();
        int r = Tcl_WaitForEvent(&oneS);
        _exit(r == 1 && msSince(t0) < 500.0 ? 0 : 1);
    }
    Tcl_Time quarter = {0, 250000};
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(Tcl_WaitForEvent(&quarter), 0);
    EXPECT_GE(msSince(t0), 249.9);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    // The parent's own pipe still works.
    Tcl_ThreadAlert(Tcl_GetCurrentThread());
    Tcl_Time oneS = {1, 0};
    EXPECT_EQ(Tcl_WaitForEvent(&oneS), 1);
}

int main(int argc, char** argv)
{
    // The project's notifier is under test, whatever the user's environment asks of the shells;
    // installed before Tcl starts, as in the shells.
    unsetenv(MIRVEX_TCL_NOTIFIER_ENV);
    if (mirvexNotifierInstall() != 1) {
        std::fprintf(stderr, "notifier_test: the notifier was not installed\n");
        return 1;
    }
    Tcl_FindExecutable(argv[0]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
