// Tests of KelHash (per-class subcommand tables) and KelClassList (class checks).
#include <gtest/gtest.h>
#include <tcl.h>
#include "tessel/KelClassList.h"
#include "tessel/KelHash.h"

// The two procedures return different values, so a lookup can be shown to return one or the other.
static int procA(Tcl_Interp*, KelTclObject*, int, const char*[]) { return 0; }
static int procB(Tcl_Interp*, KelTclObject*, int, const char*[]) { return 1; }

TEST(KelHash, LooksUpReplacesAndListsInNameOrder)
{
    KelHash h;
    int datum = 7;
    h.addPointer("zeta", procA);
    h.addPointer("alpha", &datum);
    h.addPointer("mid", procA);
    // Adding a name a second time replaces its entry, so the size counts 3 distinct names.
    h.addPointer("mid", procB);   // replaces
    EXPECT_EQ(h.getProc("mid"), procB);
    EXPECT_EQ(h.getProc("zeta"), procA);
    EXPECT_EQ(h.getPointer("alpha"), &datum);
    // An entry stored as a plain data pointer is not returned as a procedure, so the table keeps
    // the kind of each entry.
    EXPECT_EQ(h.getProc("alpha"), nullptr);   // a plain pointer is no procedure
    EXPECT_EQ(h.getPointer("missing"), nullptr);
    EXPECT_EQ(h.getProc(nullptr), nullptr);
    EXPECT_EQ(h.size(), 3);

    Tcl_Interp* interp = Tcl_CreateInterp();
    Tcl_SetResult(interp, const_cast<char*>("{Commands}"), TCL_STATIC);
    // The names are appended to the result already set, in name order rather than insertion order.
    // With a null interpreter the call returns 1.
    EXPECT_EQ(h.listContents(interp), 0);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "{Commands} alpha mid zeta");
    Tcl_DeleteInterp(interp);
    EXPECT_EQ(h.listContents(nullptr), 1);
}

TEST(KelClassList, JoinsClassesAndMatchesEach)
{
    KelClassList c;
    // A list with no classes gives the empty string.
    EXPECT_STREQ(c.classString(), "");
    c.addClass("KelArray");
    EXPECT_STREQ(c.classString(), "KelArray");   // exactly, as vq_image's template check needs
    c.addClass("VqImage");
    c.addClass("KelArray");   // no duplicates
    EXPECT_STREQ(c.classString(), "KelArray VqImage");
    EXPECT_TRUE(c.match("KelArray"));
    EXPECT_TRUE(c.match("VqImage"));
    // Matching compares whole class names: a prefix such as "Kel" does not match, and null matches
    // nothing.
    EXPECT_FALSE(c.match("Kel"));
    EXPECT_FALSE(c.match(nullptr));
}
