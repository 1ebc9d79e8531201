// notifier.cc -- the shells' notifier: Tcl_NotifierProcs over ppoll(), one state per thread.
#include "notifier.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <tcl.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

// Tcl_SetNotifier copies this structure by layout.  Tcl 8.6 holds eight hooks in this order;
// later versions add and reorder members, so any other layout must stop the build.
static_assert(TCL_MAJOR_VERSION == 8 && TCL_MINOR_VERSION == 6,
              "the notifier hooks are written against Tcl 8.6's Tcl_NotifierProcs");
static_assert(sizeof(Tcl_NotifierProcs) == 8 * sizeof(void*), "Tcl_NotifierProcs: eight hooks");
#define NOTIFIER_HOOK_AT(member, type, index)                                                    \
    static_assert(offsetof(Tcl_NotifierProcs, member) == (index) * sizeof(void*),               \
                  "Tcl_NotifierProcs: " #member " out of place");                                \
    static_assert(std::is_same<decltype(Tcl_NotifierProcs::member), type*>::value,              \
                  "Tcl_NotifierProcs: " #member " has another type");
NOTIFIER_HOOK_AT(setTimerProc, Tcl_SetTimerProc, 0)
NOTIFIER_HOOK_AT(waitForEventProc, Tcl_WaitForEventProc, 1)
NOTIFIER_HOOK_AT(createFileHandlerProc, Tcl_CreateFileHandlerProc, 2)
NOTIFIER_HOOK_AT(deleteFileHandlerProc, Tcl_DeleteFileHandlerProc, 3)
NOTIFIER_HOOK_AT(initNotifierProc, Tcl_InitNotifierProc, 4)
NOTIFIER_HOOK_AT(finalizeNotifierProc, Tcl_FinalizeNotifierProc, 5)
NOTIFIER_HOOK_AT(alertNotifierProc, Tcl_AlertNotifierProc, 6)
NOTIFIER_HOOK_AT(serviceModeHookProc, Tcl_ServiceModeHookProc, 7)
#undef NOTIFIER_HOOK_AT

struct NotifierFileHandler {
    int fd;
    int mask;        // TCL_READABLE | TCL_WRITABLE | TCL_EXCEPTION asked for
    int readyMask;   // found ready by the last wait; nonzero while its event is queued
    Tcl_FileProc* proc;
    ClientData clientData;
};

// One thread's notifier.  Only its own thread touches it, except alertWrite (written by any
// thread or signal handler) and the registry links (under registryLock).
struct NotifierState {
    int alertRead = -1;
    std::atomic<int> alertWrite{-1};
    std::vector<NotifierFileHandler> handlers;   // in creation order
    std::vector<pollfd> fds;   // [0] the wake-up pipe, then the handlers newest first
    bool fdsStale = true;
    NotifierState* prev = nullptr;
    NotifierState* next = nullptr;
};

// The readiness of one handler, queued on its thread's Tcl event queue.
struct NotifierFileEvent {
    Tcl_Event header;
    int fd;
};

static thread_local NotifierState* current = nullptr;

// Every live state, for the fork handlers.
static pthread_mutex_t registryLock = PTHREAD_MUTEX_INITIALIZER;
static NotifierState* registry = nullptr;

static void openAlertPipe(NotifierState* s)
{
    int p[2];
    if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0)
        Tcl_Panic("notifier: cannot create the wake-up pipe: %s", std::strerror(errno));
    s->alertRead = p[0];
    s->alertWrite.store(p[1]);
    s->fdsStale = true;
}

static void closeAlertPipe(NotifierState* s)
{
    int w = s->alertWrite.exchange(-1);
    if (w >= 0) close(w);
    if (s->alertRead >= 0) close(s->alertRead);
    s->alertRead = -1;
}

/*
 * initNotifier -- Tcl's per-thread start of the notifier (also reached lazily by the other
 *     hooks, should a thread use one first).
 * Results: the calling thread's state, made on the first call.
 * Side effects: opens the thread's wake-up pipe and registers the state.
 */
static ClientData initNotifier()
{
    if (current) return current;
    NotifierState* s = new NotifierState;
    openAlertPipe(s);
    pthread_mutex_lock(&registryLock);
    s->next = registry;
    if (registry) registry->prev = s;
    registry = s;
    pthread_mutex_unlock(&registryLock);
    current = s;
    return s;
}

static NotifierState* state()
{
    return current ? current : static_cast<NotifierState*>(initNotifier());
}

/*
 * finalizeNotifier -- the end of a thread's notifier.
 * Results: none.
 * Side effects: closes the pipe and frees the state with its handlers; events still queued for
 *     them find no handler and are dropped.
 */
static void finalizeNotifier(ClientData clientData)
{
    NotifierState* s = static_cast<NotifierState*>(clientData);
    if (!s) return;
    pthread_mutex_lock(&registryLock);
    if (s->prev) s->prev->next = s->next;
    else registry = s->next;
    if (s->next) s->next->prev = s->prev;
    pthread_mutex_unlock(&registryLock);
    closeAlertPipe(s);
    if (current == s) current = nullptr;
    delete s;
}

/*
 * alertNotifier -- wakes the thread that owns clientData, now or at its next wait.
 * Results: none.
 * Side effects: one byte into the thread's pipe; write() alone, errno kept, so a signal
 *     handler may call it.  A full pipe already holds a wake-up, so a refused write is fine.
 */
static void alertNotifier(ClientData clientData)
{
    NotifierState* s = static_cast<NotifierState*>(clientData);
    if (!s) return;
    int saved = errno;
    int fd = s->alertWrite.load();
    if (fd >= 0) {
        char byte = 0;
        ssize_t n = write(fd, &byte, 1);
        (void)n;
    }
    errno = saved;
}

// Tcl calls this when a timer is made outside Tcl_DoOneEvent, for notifiers that wait in a
// foreign loop.  Ours waits only in waitForEvent, which gets the block time from Tcl itself.
static void setTimer(const Tcl_Time* timePtr)
{
    (void)timePtr;
}

// Nothing waits on behalf of a thread, so a change of service mode needs no action beyond
// having the state (and its pipe) ready.
static void serviceModeHook(int mode)
{
    (void)mode;
    state();
}

static NotifierFileHandler* findHandler(NotifierState* s, int fd)
{
    for (NotifierFileHandler& h : s->handlers)
        if (h.fd == fd) return &h;
    return nullptr;
}

/*
 * createFileHandler -- watch fd for the conditions in mask; a handler already on fd takes the
 *     new mask, procedure and client data.
 * Results: none.
 * Side effects: the next wait polls the new set.
 */
static void createFileHandler(int fd, int mask, Tcl_FileProc* proc, ClientData clientData)
{
    NotifierState* s = state();
    if (NotifierFileHandler* h = findHandler(s, fd)) {
        h->mask = mask;
        h->proc = proc;
        h->clientData = clientData;
    } else {
        s->handlers.push_back(NotifierFileHandler{fd, mask, 0, proc, clientData});
    }
    s->fdsStale = true;
}

/*
 * deleteFileHandler -- stop watching fd; an unknown fd is ignored.
 * Results: none.
 * Side effects: an event of the handler still queued finds no handler and is dropped.
 */
static void deleteFileHandler(int fd)
{
    NotifierState* s = current;   // a thread without a notifier has no handlers
    if (!s) return;
    for (auto it = s->handlers.begin(); it != s->handlers.end(); ++it) {
        if (it->fd == fd) {
            s->handlers.erase(it);
            s->fdsStale = true;
            return;
        }
    }
}

/*
 * fileEventProc -- services one queued readiness.
 * Results: 0 (leave it queued) when file events are not being serviced, else 1.
 * Side effects: calls the handler now on the event's fd with what was found ready and is still
 *     asked for; a handler deleted since, or made since (it has nothing ready), is not called.
 */
static int fileEventProc(Tcl_Event* evPtr, int flags)
{
    if (!(flags & TCL_FILE_EVENTS)) return 0;
    NotifierState* s = current;
    if (!s) return 1;
    NotifierFileHandler* h = findHandler(s, reinterpret_cast<NotifierFileEvent*>(evPtr)->fd);
    if (!h) return 1;
    int mask = h->readyMask & h->mask;
    h->readyMask = 0;
    if (mask) {
        Tcl_FileProc* proc = h->proc;   // the handler may delete itself or others
        ClientData clientData = h->clientData;
        proc(clientData, mask);
    }
    return 1;
}

// Readiness found by one wait is queued in poll-set order.  Tcl's own notifier queues the newest
// handler first, and so does this one, so that switching notifiers changes no order of events.
static void rebuildPollSet(NotifierState* s)
{
    std::size_t n = s->handlers.size();
    s->fds.resize(1 + n);
    s->fds[0] = pollfd{s->alertRead, POLLIN, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const NotifierFileHandler& h = s->handlers[n - 1 - i];
        short events = short(((h.mask & TCL_READABLE) ? POLLIN : 0) |
                             ((h.mask & TCL_WRITABLE) ? POLLOUT : 0) |
                             ((h.mask & TCL_EXCEPTION) ? POLLPRI : 0));
        // A handler that asks for nothing would still hear hang-ups; poll skips negative fds.
        s->fds[i + 1] = pollfd{events ? h.fd : -1, events, 0};
    }
    s->fdsStale = false;
}

/*
 * waitForEvent -- waits at most *timePtr (for ever when null) for a handler's fd to become
 *     ready or for an alert.
 * Results: 1 when something was found, 0 when the time ran out or a signal came, -1 when
 *     poll itself failed.
 * Side effects: queues one NotifierFileEvent per newly ready handler (a handler whose event
 *     is still queued only has its ready mask renewed); empties the wake-up pipe.
 */
static int waitForEvent(const Tcl_Time* timePtr)
{
    NotifierState* s = state();
    timespec interval;
    timespec* timeout = nullptr;
    if (timePtr) {
        long sec = timePtr->sec + timePtr->usec / 1000000;
        long usec = timePtr->usec % 1000000;
        if (sec < 0 || (sec == 0 && usec <= 0)) sec = usec = 0;
        // A zero wait with nothing to poll: the caller looks at its queue next in any case,
        // and a pending alert asks for no more than that.
        if (sec == 0 && usec == 0 && s->handlers.empty()) return 0;
        interval.tv_sec = sec;
        interval.tv_nsec = usec * 1000;
        timeout = &interval;
    }
    if (s->fdsStale) rebuildPollSet(s);

    int n = ppoll(s->fds.data(), s->fds.size(), timeout, nullptr);
    if (n < 0) return errno == EINTR ? 0 : -1;
    if (n == 0) return 0;

    if (s->fds[0].revents) {
        char drain[64];
        while (read(s->alertRead, drain, sizeof drain) > 0) {
        }
    }
    for (std::size_t i = 1; i < s->fds.size(); ++i) {
        short r = s->fds[i].revents;
        if (!r) continue;
        NotifierFileHandler& h = s->handlers[s->fds.size() - 1 - i];
        int mask = ((r & POLLIN) ? TCL_READABLE : 0) | ((r & POLLOUT) ? TCL_WRITABLE : 0) |
                   ((r & POLLPRI) ? TCL_EXCEPTION : 0);
        if (r & (POLLHUP | POLLERR | POLLNVAL)) mask = h.mask;
        mask &= h.mask;
        if (!mask) continue;
        if (h.readyMask == 0) {
            auto* ev = reinterpret_cast<NotifierFileEvent*>(ckalloc(sizeof(NotifierFileEvent)));
            ev->header.proc = fileEventProc;
            ev->header.nextPtr = nullptr;
            ev->fd = h.fd;
            Tcl_QueueEvent(&ev->header, TCL_QUEUE_TAIL);
        }
        h.readyMask = mask;
    }
    return 1;
}

// Fork: only the forking thread lives on in the child.  It gets a pipe of its own, and the
// pipes of the other threads' states are closed there, so that no alert crosses the fork.
static void forkPrepare()
{
    pthread_mutex_lock(&registryLock);
}

static void forkParent()
{
    pthread_mutex_unlock(&registryLock);
}

static void forkChild()
{
    for (NotifierState* s = registry; s; s = s->next) {
        closeAlertPipe(s);
        if (s == current) openAlertPipe(s);
    }
    pthread_mutex_unlock(&registryLock);
}

static Tcl_NotifierProcs notifierProcs = {
    setTimer,     waitForEvent,     createFileHandler, deleteFileHandler,
    initNotifier, finalizeNotifier, alertNotifier,     serviceModeHook,
};

int mirvexNotifierInstall()
{
    const char* keep = std::getenv(MIRVEX_TCL_NOTIFIER_ENV);
    if (keep && *keep && std::strcmp(keep, "0") != 0) return 0;
    static bool installed = false;
    if (!installed) {
        installed = true;
        pthread_atfork(forkPrepare, forkParent, forkChild);
        Tcl_SetNotifier(&notifierProcs);
    }
    return 1;
}
