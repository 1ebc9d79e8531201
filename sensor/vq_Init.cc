// vq_Init.cc -- entry of the extension libvq: `load libvq.so` calls Vq_Init, which registers the
// creation commands.  Tcl, libkel++ and libtessel come from the program that loads the library.
#include <tcl.h>
#include "mirvex.h"
#include "vqimage.h"

/*
 * Vq_Init -- package entry called by Tcl's load command.
 * Results: TCL_OK.
 * Side effects: registers "vq_mirvex" and "vq_image" (no client data, no delete procedure).
 */
extern "C" int Vq_Init(Tcl_Interp* interp)
{
    Tcl_CreateCommand(interp, "vq_mirvex", mirvexCmd, nullptr, nullptr);
    Tcl_CreateCommand(interp, "vq_image", vqImageCmd, nullptr, nullptr);
    return TCL_OK;
}
