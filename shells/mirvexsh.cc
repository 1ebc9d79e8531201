// mirvexsh.cc -- the plain shell: Tcl's main program with Tcl alone initialised.  The program
// links libtessel, libfft, libkel++ (and libmatrix++) without calling them, so that a script can
// `load` libvq and libvq takes their symbols from the process.  Command line, script file and
// interactive input follow Tcl's main program.  The shell waits for events through its own
// notifier (notifier.h) unless MIRVEX_TCL_NOTIFIER asks for Tcl's.
#include <tcl.h>

#include "notifier.h"

extern "C" int mirvexTclInit(Tcl_Interp* interp);

/*
 * Tcl_AppInit -- the application initialiser handed to Tcl_Main.
 * Results: TCL_ERROR when Tcl_Init fails (its message in the result), else TCL_OK.
 * Side effects: Tcl_Init sources the Tcl library scripts.
 */
int Tcl_AppInit(Tcl_Interp* interp)
{
    if (Tcl_Init(interp) == TCL_ERROR) return TCL_ERROR;
    return TCL_OK;
}

/*
 * mirvexTclInit -- exported for programs that embed the shell's set-up; nothing calls it.
 * Results: TCL_OK.
 * Side effects: none.
 */
extern "C" int mirvexTclInit(Tcl_Interp* interp)
{
    (void)interp;
    return TCL_OK;
}

int main(int argc, char** argv)
{
    mirvexNotifierInstall();
    Tcl_Main(argc, argv, Tcl_AppInit);
    return 0;
}
