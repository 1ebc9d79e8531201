// KelTclObject.h -- named scripting object: the base of every object that scripts reach by name.
//
// Each object is an interpreter command under its name.  Calling it runs the procedure that
// get_action(argv[1]) gives with (interp, object, argc, argv); argv[0] is the name, argv[1] the
// subcommand.  The procedure's 0 becomes TCL_OK with an empty result, KEL_RESULT_SET TCL_OK with
// the result it set, anything else TCL_ERROR (with "NAME WORD: failed" when it set no message).
// A word without a procedure is an error naming the word; "NAME listCommands" lists the words.
//
// Deletion has two phases.  deletePhase1() releases the object's name at once (its command goes)
// and hands the memory to Tcl_EventuallyFree, which runs the destructor when nobody holds the
// object any longer.  Deleting the command (`rename NAME {}`, the `delete` word, a new command of
// the same name, the interpreter's deletion) runs deletePhase1(); so does deleteEventually().
// The dispatcher holds the object (Tcl_Preserve) while its procedure runs, so a procedure may
// delete its own object.  An owner that keeps a pointer to another object calls preserve() on it
// and release() when done, so a script that deletes the other object by name leaves the owner
// with a pointer to an object that is deleted (isDeleted()) but not yet freed.
//
// Words of every object: "delete", "listCommands", "class" (the class string).
#pragma once
#include <string>
#include <tcl.h>
#include "tessel/KelClassList.h"
#include "tessel/KelHash.h"

// The procedure's code for "success, result already set".
constexpr int KEL_RESULT_SET = 7672314;

// Element-type codes of arrays and vectors.  6 (double) holds FITS images of other pixel types.
enum Var { VarInt = 3, VarShort = 4, VarFloat = 5, VarDouble = 6, VarUChar = 8, VarMask = 16 };

class KelTclObject {
public:
    // Registers the command `name` (replacing any command of that name) and puts className first
    // in the class list.
    KelTclObject(Tcl_Interp* interp, const char* name, const char* className);

    // The virtual operations, in this order.
    virtual void deletePhase1();                 // see above; runs once, later calls do nothing
    virtual ~KelTclObject();
    virtual int info(const char* text);          // one line on stdout: classes, name, text; 0
    virtual KelTclProc* get_action(const char* word);   // procedure for word, or null
    virtual int status(int level) const;         // 0 usable, 1 the command could not be made
    virtual int listCommands(Tcl_Interp* interp);      // appends "{{Commands for C}\n...}"; 0
    virtual int event(Tcl_Event* ev);            // 1: handled (nothing to do by default)

    // The name under which the object was created (the command's current name while it exists).
    const char* getName() const;
    Tcl_Interp* getInterp() const { return interp; }
    void addClass(const char* cls) { classList.addClass(cls); }
    int matchClass(const char* cls) const { return classList.match(cls); }
    const char* classString() const { return classList.classString(); }
    const KelClassList& classes() const { return classList; }

    // Argument parsing.  Each does nothing and returns *st when *st is already nonzero, so calls
    // can be chained on one status.  On success the number is stored and *st is left alone; on
    // failure *st becomes 1 and the result holds "NAME cmd: expected ... but got \"text\"".
    int getInt(Tcl_Interp* interp, int* st, int* out, const char* text, const char* cmd);
    int getFloat(Tcl_Interp* interp, int* st, float* out, const char* text, const char* cmd);
    int getFloat(Tcl_Interp* interp, int* st, double* out, const char* text, const char* cmd);

    // Result setting: the text itself, an int ("%d") or a double ("%g"); *st = KEL_RESULT_SET,
    // which is also returned.
    int setReturn(Tcl_Interp* interp, int* st, const char* text);
    int setReturn(Tcl_Interp* interp, int* st, int v);
    int setReturn(Tcl_Interp* interp, int* st, double v);

    // Error reporting: the result becomes "NAME cmd: msg" and the same text goes to errorInfo.
    // Returns 1, the procedure's error code.
    int setErrMsg(Tcl_Interp* interp, const char* cmd, const char* msg);
    // 0 for code 0; else *st = 1 and the message "NAME cmd: error code CODE"; returns code.
    int testForError(Tcl_Interp* interp, int* st, const char* cmd, int code);
    // For a nonzero code: *st = 1 and "NAME cmd: EXTRA (error code CODE)"; else *st unchanged.
    // Returns *st.
    int checkNumericalError(Tcl_Interp* interp, int* st, const char* cmd, const char* extra, int code);

    // Deletes the object's command and so the object (deletePhase1); safe inside the object's
    // own subcommand and on an object already in phase 1.
    void deleteEventually();
    int isDeleted() const { return phase1Done; }
    void preserve() { Tcl_Preserve(this); }
    void release() { Tcl_Release(this); }

protected:
    KelClassList classList;
    // Appends "{{Commands for title}\n" + the table's names + "}"; a leading "\n" unless the
    // result is empty.  Returns the table's listContents result.
    static int appendCommandList(Tcl_Interp* interp, const char* title, const KelHash& table);

private:
    friend KelTclObject* getKelTclObject(Tcl_Interp* interp, const char* name);
    static KelHash hash;          // delete, listCommands, class
    static int hash_defined;
    static void initCommandHash();

    static int dispatch(ClientData cd, Tcl_Interp* interp, int argc, const char* argv[]);
    static void commandDeleted(ClientData cd);
    static void freeObject(char* cd);

    Tcl_Interp* interp;
    std::string name;
    Tcl_Command token;            // null once the command is gone
    int phase1Done;

    KelTclObject(const KelTclObject&) = delete;
    KelTclObject& operator=(const KelTclObject&) = delete;
};

// 1 when name is a command of interp (an object or any other command), else 0.  Creation
// commands refuse such names: the object's command would replace the other one.
int kelCommandExists(Tcl_Interp* interp, const char* name);

// The object registered under name in interp, or null (also for commands that are no objects
// and for objects already in phase 1 of their deletion).
KelTclObject* getKelTclObject(Tcl_Interp* interp, const char* name);
