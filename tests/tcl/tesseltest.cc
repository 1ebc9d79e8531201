// tesseltest.cc -- a test-only extension for the Tcl tests: scripts have no creation command for
// plain framework objects, and no way to make X protocol errors.  Loaded with
// `load $env(TESSELTEST_LIBRARY) Tesseltest`; like libvq it takes Tcl, Tk, Xlib and libtessel
// from the shell.
//   kel_array NAME CODE LO1 HI1 LO2 HI2   a zero-filled array object
//   kel_array NAME file PATH              an array object read from a FITS file
//   kel_array NAME CODE TEMPLATE          a converted copy of the array object TEMPLATE
//   kel_vector NAME CODE LO HI            a vector object
//   kel_type NAME                         element-type code of an array or vector object
//   kel_xerror KIND                       badmatch, baddrawable or badwindow on Tk's display
// The creation commands return the new object's status(0) and keep the object even when that
// is not 0, so that tests can reach unusable objects.
#include <cstring>
#include <string>
#include <tcl.h>
#include <tk.h>
#include <X11/Xlib.h>
#include "tessel/KelArray.h"
#include "tessel/KelTclVector.h"

static int setStatus(Tcl_Interp* interp, int status)
{
    Tcl_SetObjResult(interp, Tcl_NewIntObj(status));
    return TCL_OK;
}

static int kelArrayCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[])
{
    int code, b[4];
    if (argc == 4 && std::strcmp(argv[2], "file") == 0)
        return setStatus(interp, (new KelArray(interp, argv[1], argv[3]))->status(0));
    if (argc == 4) {
        KelTclObject* t = getKelTclObject(interp, argv[3]);
        if (Tcl_GetInt(interp, argv[2], &code) != TCL_OK) return TCL_ERROR;
        KelArray* templ = t && t->matchClass("KelArray") ? static_cast<KelArray*>(t) : nullptr;
        return setStatus(interp, (new KelArray(interp, argv[1], code, templ))->status(0));
    }
    if (argc != 7) {
        Tcl_SetResult(interp,
                      const_cast<char*>("usage: kel_array NAME CODE LO1 HI1 LO2 HI2 | NAME file PATH | NAME CODE TEMPLATE"),
                      TCL_STATIC);
        return TCL_ERROR;
    }
    if (Tcl_GetInt(interp, argv[2], &code) != TCL_OK) return TCL_ERROR;
    for (int k = 0; k < 4; ++k)
        if (Tcl_GetInt(interp, argv[3 + k], &b[k]) != TCL_OK) return TCL_ERROR;
    return setStatus(interp, (new KelArray(interp, argv[1], code, b[0], b[1], b[2], b[3]))->status(0));
}

static int kelVectorCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[])
{
    int code, lo, hi;
    if (argc != 5) {
        Tcl_SetResult(interp, const_cast<char*>("usage: kel_vector NAME CODE LO HI"), TCL_STATIC);
        return TCL_ERROR;
    }
    if (Tcl_GetInt(interp, argv[2], &code) != TCL_OK || Tcl_GetInt(interp, argv[3], &lo) != TCL_OK ||
        Tcl_GetInt(interp, argv[4], &hi) != TCL_OK)
        return TCL_ERROR;
    return setStatus(interp, (new KelTclVector(interp, argv[1], code, lo, hi))->status(0));
}

static int kelTypeCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[])
{
    KelTclObject* o = argc == 2 ? getKelTclObject(interp, argv[1]) : nullptr;
    if (o && o->matchClass("KelArray")) return setStatus(interp, static_cast<KelArray*>(o)->getType());
    if (o && o->matchClass("KelTclVector")) return setStatus(interp, static_cast<KelTclVector*>(o)->getType());
    Tcl_SetResult(interp, const_cast<char*>("usage: kel_type ARRAY-OR-VECTOR"), TCL_STATIC);
    return TCL_ERROR;
}

// Each request below is refused by the X server with the error its kind names; XSync makes the
// error arrive (and the installed handler run) before the command returns.
static int kelXErrorCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[])
{
    Tk_Window main = Tk_MainWindow(interp);
    if (argc != 2 || !main) {
        Tcl_SetResult(interp, const_cast<char*>("usage: kel_xerror badmatch|baddrawable|badwindow (needs Tk)"),
                      TCL_STATIC);
        return TCL_ERROR;
    }
    Display* d = Tk_Display(main);
    Window root = DefaultRootWindow(d);
    if (std::strcmp(argv[1], "badmatch") == 0) {
        // An input-only window may not have a border (the refused id is never used again).
        XSetWindowAttributes attr;
        XCreateWindow(d, root, 0, 0, 10, 10, 1, 0, InputOnly, CopyFromParent, 0, &attr);
    } else if (std::strcmp(argv[1], "baddrawable") == 0) {
        // Drawing into a pixmap that has just been freed.
        Pixmap p = XCreatePixmap(d, root, 8, 8, DefaultDepth(d, DefaultScreen(d)));
        GC gc = XCreateGC(d, root, 0, nullptr);
        XFreePixmap(d, p);
        XFillRectangle(d, p, gc, 0, 0, 4, 4);
        XSync(d, False);
        XFreeGC(d, gc);
    } else if (std::strcmp(argv[1], "badwindow") == 0) {
        // Mapping a window id that the server never gave out.
        XMapWindow(d, Window(0x7ffffff1));
        XSync(d, False);
    } else {
        Tcl_SetResult(interp, const_cast<char*>("unknown kind"), TCL_STATIC);
        return TCL_ERROR;
    }
    XSync(d, False);
    return TCL_OK;
}

extern "C" int Tesseltest_Init(Tcl_Interp* interp)
{
    Tcl_CreateCommand(interp, "kel_array", kelArrayCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "kel_vector", kelVectorCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "kel_type", kelTypeCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "kel_xerror", kelXErrorCmd, nullptr, nullptr);
    return TCL_OK;
}
