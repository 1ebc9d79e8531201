// mirvexwish.cc -- the windowing shell: Tk's main program with Tcl, Tk and BLT initialised and an
// X error handler under which the program survives BadMatch and BadDrawable errors.  It writes
// "main\n" on stdout before anything else.  Like mirvexsh it links the system's libraries only so
// that a loaded libvq finds their symbols in the process.  Command line, script file, interactive
// input and the event loop follow Tk's main program.  The shell waits for events, the X
// connection's among them, through its own notifier (notifier.h) unless MIRVEX_TCL_NOTIFIER asks
// for Tcl's.
#include <cstdio>
#include <tcl.h>
#include <tk.h>
#include <X11/Xlib.h>

#include "notifier.h"

// BLT's package initialiser; its public header does not declare it.
extern "C" int Blt_Init(Tcl_Interp* interp);
extern "C" int mirvexTkInit(Tcl_Interp* interp);

// The X error handler that was installed before ours; null until Tcl_AppInit has run.
XErrorHandler default_x_error_handler = nullptr;

/*
 * my_x_error_handler -- X protocol error handler of the shell.
 * Results: 0, so that the program goes on unless the previous handler ends it.
 * Side effects: writes Xlib's text of the error and "\n" on stderr; for BadMatch (8) and
 *     BadDrawable (9) one more line saying the error was trapped; for any other code
 *     "Unanticipated X error CODE calling default handler" and a call of the previous handler
 *     with the same arguments (Xlib's default handler ends the program).
 */
static int my_x_error_handler(Display* display, XErrorEvent* event)
{
    char text[1024];
    text[0] = '\0';
    XGetErrorText(display, event->error_code, text, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    std::fprintf(stderr, "%s\n", text);
    if (event->error_code == BadMatch) {
        std::fprintf(stderr, "Trapped BadMatch error, attempting to continue\n");
    } else if (event->error_code == BadDrawable) {
        std::fprintf(stderr, "Trapped BadDrawable error, attempting to continue\n");
    } else {
        std::fprintf(stderr, "Unanticipated X error %d calling default handler\n", int(event->error_code));
        std::fflush(stderr);
        if (default_x_error_handler) default_x_error_handler(display, event);
    }
    std::fflush(stderr);
    return 0;
}

/*
 * Tcl_AppInit -- the application initialiser handed to Tk_Main.
 * Results: TCL_ERROR from the first of Tcl_Init, Tk_Init and Blt_Init that fails (its message
 *     in the result); else TCL_OK.
 * Side effects: installs my_x_error_handler and keeps the handler it replaces; after a failure
 *     nothing further is initialised or installed.
 */
int Tcl_AppInit(Tcl_Interp* interp)
{
    if (Tcl_Init(interp) == TCL_ERROR) return TCL_ERROR;
    if (Tk_Init(interp) == TCL_ERROR) return TCL_ERROR;
    if (Blt_Init(interp) == TCL_ERROR) return TCL_ERROR;
    default_x_error_handler = XSetErrorHandler(my_x_error_handler);
    return TCL_OK;
}

/*
 * mirvexTkInit -- exported for programs that embed the shell's set-up; nothing calls it.
 * Results: TCL_OK.
 * Side effects: none.
 */
extern "C" int mirvexTkInit(Tcl_Interp* interp)
{
    (void)interp;
    return TCL_OK;
}

int main(int argc, char** argv)
{
    std::fputs("main\n", stdout);
    std::fflush(stdout);
    mirvexNotifierInstall();
    Tk_Main(argc, argv, Tcl_AppInit);
    return 0;
}
