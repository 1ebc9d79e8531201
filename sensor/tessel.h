// tessel.h -- the scripting-object framework (libtessel) as the extension sees it: named objects
// with subcommand dispatch and two-phase deletion (KelTclObject), the per-class tables (KelHash),
// class lists (KelClassList), named arrays with their FITS headers (KelArray, FitsHeader), named
// vectors (KelTclVector), the element-type codes (Var) and getKelTclObject.  The symbols come
// from the host program, which links libtessel.
#pragma once
#include "tessel/FitsHeader.h"
#include "tessel/KelArray.h"
#include "tessel/KelClassList.h"
#include "tessel/KelHash.h"
#include "tessel/KelTclObject.h"
#include "tessel/KelTclVector.h"
