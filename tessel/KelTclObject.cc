// KelTclObject.cc -- named scripting objects: command registration, dispatch, deletion, argument
// parsing and results.
#include "tessel/KelTclObject.h"

#include <cstdio>
#include <string>

KelHash KelTclObject::hash;
int KelTclObject::hash_defined = 0;

KelTclObject::KelTclObject(Tcl_Interp* interp_, const char* name_, const char* className)
    : interp(interp_), name(name_ ? name_ : ""), token(nullptr), phase1Done(0)
{
    if (!hash_defined) initCommandHash();
    classList.addClass(className);
    if (interp) token = Tcl_CreateCommand(interp, name.c_str(), dispatch, this, commandDeleted);
}

KelTclObject::~KelTclObject()
{
    // Reached through Tcl_EventuallyFree after phase 1, or by a direct delete from C++ code;
    // in the second case the command still exists and must not call back into this object.
    phase1Done = 1;
    if (token) {
        Tcl_Command t = token;
        token = nullptr;
        Tcl_DeleteCommandFromToken(interp, t);
    }
}

void KelTclObject::deletePhase1()
{
    if (phase1Done) return;
    phase1Done = 1;
    if (token) {
        Tcl_Command t = token;
        token = nullptr;                    // commandDeleted then finds nothing to do
        Tcl_DeleteCommandFromToken(interp, t);
    }
    Tcl_EventuallyFree(this, freeObject);
}

void KelTclObject::deleteEventually()
{
    if (phase1Done) return;
    if (token) Tcl_DeleteCommandFromToken(interp, token);   // commandDeleted runs deletePhase1
    else deletePhase1();
}

void KelTclObject::commandDeleted(ClientData cd)
{
    KelTclObject* obj = static_cast<KelTclObject*>(cd);
    obj->token = nullptr;
    if (!obj->phase1Done) obj->deletePhase1();
}

void KelTclObject::freeObject(char* cd)
{
    delete reinterpret_cast<KelTclObject*>(cd);
}

const char* KelTclObject::getName() const
{
    return token ? Tcl_GetCommandName(interp, token) : name.c_str();
}

int KelTclObject::info(const char* text)
{
    std::printf("%s %s: %s\n", classString(), getName(), text ? text : "");
    std::fflush(stdout);
    return 0;
}

KelTclProc* KelTclObject::get_action(const char* word)
{
    return hash.getProc(word);
}

int KelTclObject::status(int) const
{
    return token || phase1Done ? 0 : 1;    // 1: the command could not be created
}

int KelTclObject::listCommands(Tcl_Interp* ip)
{
    return appendCommandList(ip, "KelTclObject", hash);
}

int KelTclObject::event(Tcl_Event*)
{
    return 1;
}

int KelTclObject::appendCommandList(Tcl_Interp* ip, const char* title, const KelHash& table)
{
    if (!ip) return 1;
    if (*Tcl_GetStringResult(ip)) Tcl_AppendResult(ip, "\n", nullptr);
    Tcl_AppendResult(ip, "{{Commands for ", title, "}\n", nullptr);
    int rc = table.listContents(ip);
    Tcl_AppendResult(ip, "}", nullptr);
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

/*
 * dispatch -- the command procedure of every object: "NAME word ?arg ...?".
 * Results: TCL_OK with an empty result for the procedure's 0, with its result for
 *     KEL_RESULT_SET; TCL_ERROR otherwise, for a missing word and for a word without procedure.
 * Side effects: those of the procedure; the object is held while it runs, so it may delete
 *     itself.
 */
int KelTclObject::dispatch(ClientData cd, Tcl_Interp* ip, int argc, const char* argv[])
{
    KelTclObject* obj = static_cast<KelTclObject*>(cd);
    if (argc < 2) {
        Tcl_AppendResult(ip, "wrong # args: should be \"", argv[0], " subcommand ?arg ...?\"", nullptr);
        return TCL_ERROR;
    }
    KelTclProc* proc = obj->get_action(argv[1]);
    if (!proc) {
        Tcl_AppendResult(ip, argv[0], ": unknown subcommand \"", argv[1], "\" (\"", argv[0],
                         " listCommands\" lists them)", nullptr);
        return TCL_ERROR;
    }
    Tcl_ResetResult(ip);
    Tcl_Preserve(obj);
    int rc = proc(ip, obj, argc, argv);
    Tcl_Release(obj);                       // obj may be gone from here on
    if (rc == 0) {
        Tcl_ResetResult(ip);
        return TCL_OK;
    }
    if (rc == KEL_RESULT_SET) return TCL_OK;
    if (!*Tcl_GetStringResult(ip)) Tcl_AppendResult(ip, argv[0], " ", argv[1], ": failed", nullptr);
    return TCL_ERROR;
}

int kelCommandExists(Tcl_Interp* interp, const char* name)
{
    Tcl_CmdInfo info;
    return interp && name && Tcl_GetCommandInfo(interp, name, &info) ? 1 : 0;
}

KelTclObject* getKelTclObject(Tcl_Interp* interp, const char* name)
{
    Tcl_CmdInfo info;
    if (!interp || !name || !Tcl_GetCommandInfo(interp, name, &info)) return nullptr;
    if (info.isNativeObjectProc || info.proc != KelTclObject::dispatch) return nullptr;
    KelTclObject* obj = static_cast<KelTclObject*>(info.clientData);
    return obj->isDeleted() ? nullptr : obj;
}

// ---------------------------------------------------------------------------------------------
// Words of every object

/* deleteCmd -- "NAME delete": deletes the object (its name at once, its memory when released).
 * Results: 0; 1 with "NAME delete: Expected 0 args" for any argument. */
static int deleteCmd(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argv;
    if (argc != 2) return obj->setErrMsg(interp, "delete", "Expected 0 args");
    obj->deleteEventually();
    return 0;
}

/* listCommandsCmd -- "NAME listCommands": one list per class, "{Commands for C}" then its words.
 * Results: KEL_RESULT_SET; 1 when the object's listCommands fails. */
static int listCommandsCmd(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argv;
    if (argc != 2) return obj->setErrMsg(interp, "listCommands", "Expected 0 args");
    return obj->listCommands(interp) ? 1 : KEL_RESULT_SET;
}

/* classCmd -- "NAME class": the class string ("KelArray", "KelArray VqImage", "Mirvex", ...).
 * Results: KEL_RESULT_SET. */
static int classCmd(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argv;
    if (argc != 2) return obj->setErrMsg(interp, "class", "Expected 0 args");
    int st = 0;
    return obj->setReturn(interp, &st, obj->classString());
}

void KelTclObject::initCommandHash()
{
    hash.addPointer("delete", deleteCmd);
    hash.addPointer("listCommands", listCommandsCmd);
    hash.addPointer("class", classCmd);
    hash_defined = 1;
}

// ---------------------------------------------------------------------------------------------
// Arguments, results and errors

static int parseFailed(KelTclObject* obj, Tcl_Interp* interp, int* st, const char* cmd)
{
    std::string msg = Tcl_GetStringResult(interp);   // Tcl's own "expected ... but got ..."
    Tcl_ResetResult(interp);
    obj->setErrMsg(interp, cmd, msg.c_str());
    *st = 1;
    return *st;
}

int KelTclObject::getInt(Tcl_Interp* ip, int* st, int* out, const char* text, const char* cmd)
{
    if (*st) return *st;
    int v;
    if (Tcl_GetInt(ip, text, &v) != TCL_OK) return parseFailed(this, ip, st, cmd);
    *out = v;
    return *st;
}

int KelTclObject::getFloat(Tcl_Interp* ip, int* st, double* out, const char* text, const char* cmd)
{
    if (*st) return *st;
    double v;
    if (Tcl_GetDouble(ip, text, &v) != TCL_OK) return parseFailed(this, ip, st, cmd);
    *out = v;
    return *st;
}

int KelTclObject::getFloat(Tcl_Interp* ip, int* st, float* out, const char* text, const char* cmd)
{
    double v = 0.0;
    if (getFloat(ip, st, &v, text, cmd)) return *st;
    *out = float(v);
    return *st;
}

int KelTclObject::setReturn(Tcl_Interp* ip, int* st, const char* text)
{
    Tcl_SetResult(ip, const_cast<char*>(text ? text : ""), TCL_VOLATILE);
    *st = KEL_RESULT_SET;
    return *st;
}

int KelTclObject::setReturn(Tcl_Interp* ip, int* st, int v)
{
    char text[TCL_INTEGER_SPACE];
    std::snprintf(text, sizeof text, "%d", v);
    return setReturn(ip, st, static_cast<const char*>(text));
}

int KelTclObject::setReturn(Tcl_Interp* ip, int* st, double v)
{
    char text[TCL_DOUBLE_SPACE];
    std::snprintf(text, sizeof text, "%g", v);
    return setReturn(ip, st, static_cast<const char*>(text));
}

int KelTclObject::setErrMsg(Tcl_Interp* ip, const char* cmd, const char* msg)
{
    Tcl_ResetResult(ip);
    Tcl_AppendResult(ip, getName(), " ", cmd ? cmd : "", ": ", msg ? msg : "", nullptr);
    return 1;
}

int KelTclObject::testForError(Tcl_Interp* ip, int* st, const char* cmd, int code)
{
    if (code == 0) return 0;
    std::string msg = "error code " + std::to_string(code);
    setErrMsg(ip, cmd, msg.c_str());
    *st = 1;
    return code;
}

int KelTclObject::checkNumericalError(Tcl_Interp* ip, int* st, const char* cmd, const char* extra,
                                      int code)
{
    if (code == 0) return *st;
    std::string msg = std::string(extra ? extra : "") + " (error code " + std::to_string(code) + ")";
    setErrMsg(ip, cmd, msg.c_str());
    *st = 1;
    return *st;
}
