// Tests of KelTclObject: registration, dispatch and result codes, two-phase deletion, argument
// parsing and error reporting.
#include <gtest/gtest.h>
#include <string>
#include <tcl.h>
#include "tessel/KelTclObject.h"

namespace {

// Both counters are reset in SetUp, so each test can count exactly when objects are destroyed and
// when phase one of deletion runs.
int destroyed = 0;   // destructors run
int phase1 = 0;      // deletePhase1 calls

// This test class adds its own subcommand table in front of the base words, in the way a real
// subclass would.
class Probe : public KelTclObject {
public:
    Probe(Tcl_Interp* interp, const char* name) : KelTclObject(interp, name, "Probe")
    {
        // The table is static and shared, so only the first Probe fills it; defined stops later
        // objects from adding the entries again.
        if (!defined) initTable();
    }
    ~Probe() override { ++destroyed; }
    void deletePhase1() override
    {
        ++phase1;
        KelTclObject::deletePhase1();
    }
    KelTclProc* get_action(const char* word) override
    {
        // Probe's own words are looked up first; anything else falls through to the base words
        // class, delete and listCommands.
        if (KelTclProc* p = table.getProc(word)) return p;
        return KelTclObject::get_action(word);
    }
    int listCommands(Tcl_Interp* interp) override
    {
        // The base group is listed first and Probe's group is appended after it; a failure in the
        // base listing is returned at once.
        if (int rc = KelTclObject::listCommands(interp)) return rc;
        return appendCommandList(interp, "Probe", table);
    }
    // Written after the object has asked to be deleted, to show its memory is still usable at
    // those points.
    int touched = 0;

private:
    static KelHash table;
    static int defined;
    static void initTable();
};
KelHash Probe::table;
int Probe::defined = 0;

// This procedure leaves text in the result but returns 0; dispatch must clear that text, as the
// first dispatch case expects.
int quiet(Tcl_Interp* interp, KelTclObject*, int, const char*[])
{
    Tcl_SetResult(interp, const_cast<char*>("left behind"), TCL_STATIC);
    return 0;
}
int answer(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    int st = 0;
    return obj->setReturn(interp, &st, "42");
}
int fail(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    return obj->setErrMsg(interp, "fail", "it went wrong");
}
// Returns 1 without any message; dispatch then makes up "NAME silent: failed".
int silent(Tcl_Interp*, KelTclObject*, int, const char*[]) { return 1; }
int selfDelete(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    obj->deleteEventually();
    obj->deleteEventually();                  // a second request does nothing
    static_cast<Probe*>(obj)->touched = 1;    // still allocated while its procedure runs
    int st = 0;
    // isDeleted is already true here, so the word's result is "1", yet the object is freed only
    // after the procedure returns.
    return obj->setReturn(interp, &st, obj->isDeleted());
}
// "NAME parse INT FLOAT": both parsed on one status; result "INT FLOAT".
int parse(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    if (argc != 4) return obj->setErrMsg(interp, "parse", "Expected 2 args");
    int st = 0, i = -1;
    float f = -1.0f;
    // Both parses share st, and the cases show that the first failure's message is the one
    // reported. A caller can therefore parse every argument and check st once.
    obj->getInt(interp, &st, &i, argv[2], "parse");
    obj->getFloat(interp, &st, &f, argv[3], "parse");
    if (st) return st;
    // std::to_string prints a double with six decimals, hence "2.500000" in the expected results.
    std::string text = std::to_string(i) + " " + std::to_string(double(f));
    return obj->setReturn(interp, &st, text.c_str());
}
int numeric(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    int st = 0, code = 0;
    // A nonzero return from getInt means st now holds the code to hand back.
    if (argc == 3 && obj->getInt(interp, &st, &code, argv[2], "numeric")) return st;
    // A code of 0 gives TCL_OK with an empty result; a nonzero code gives the message followed by
    // "(error code N)".
    return obj->checkNumericalError(interp, &st, "numeric", "bad scale", code);
}
int tested(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    int st = 0, code = 0;
    if (argc == 3 && obj->getInt(interp, &st, &code, argv[2], "tested")) return st;
    // Only a nonzero code counts as an error, reported as "error code N"; otherwise the word goes
    // on to return 2.5.
    if (obj->testForError(interp, &st, "tested", code)) return st;
    return obj->setReturn(interp, &st, 2.5);
}

void Probe::initTable()
{
    table.addPointer("quiet", quiet);
    table.addPointer("answer", answer);
    table.addPointer("fail", fail);
    table.addPointer("silent", silent);
    table.addPointer("selfDelete", selfDelete);
    table.addPointer("parse", parse);
    table.addPointer("numeric", numeric);
    table.addPointer("tested", tested);
    defined = 1;
}

class KelTclObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        interp = Tcl_CreateInterp();
        destroyed = phase1 = 0;
    }
    void TearDown() override
    {
        // interp is null when a test has already deleted the interpreter itself.
        if (interp) Tcl_DeleteInterp(interp);
    }
    // Evaluates script; returns {code, result}.
    std::pair<int, std::string> eval(const char* script)
    {
        int code = Tcl_Eval(interp, script);
        return {code, Tcl_GetStringResult(interp)};
    }
    Tcl_Interp* interp = nullptr;
};

TEST_F(KelTclObjectTest, DispatchTurnsProcedureCodesIntoTclResults)
{
    // Not deleted by the test: the object belongs to its command and is freed with the
    // interpreter. destroyed staying at 0 after all the cases shows that no result code frees the
    // object.
    new Probe(interp, "p");
    struct Case { const char* script; int code; const char* result; };
    const Case cases[] = {
        {"p quiet", TCL_OK, ""},   // 0: the result is cleared
        {"p answer", TCL_OK, "42"},
        {"p fail", TCL_ERROR, "p fail: it went wrong"},
        {"p silent", TCL_ERROR, "p silent: failed"},
        {"p nosuch", TCL_ERROR, "p: unknown subcommand \"nosuch\" (\"p listCommands\" lists them)"},
        {"p", TCL_ERROR, "wrong # args: should be \"p subcommand ?arg ...?\""},
        {"p class", TCL_OK, "Probe"},
        {"p class x", TCL_ERROR, "p class: Expected 0 args"},
        {"p delete x", TCL_ERROR, "p delete: Expected 0 args"},
        {"p listCommands",
         TCL_OK,
         "{{Commands for KelTclObject}\nclass delete listCommands}\n"
         "{{Commands for Probe}\nanswer fail numeric parse quiet selfDelete silent tested}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto [code, result] = eval(c.script);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(destroyed, 0);
}

TEST_F(KelTclObjectTest, ErrorsStartTheErrorTrace)
{
    new Probe(interp, "p");
    ASSERT_EQ(Tcl_Eval(interp, "p fail"), TCL_ERROR);
    // setErrMsg's text must be the first line of errorInfo, before Tcl's own "while executing".
    const char* trace = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(std::string(trace).rfind("p fail: it went wrong\n    while executing", 0), 0u) << trace;
}

TEST_F(KelTclObjectTest, LookupFindsObjectsOnly)
{
    Probe* p = new Probe(interp, "p");
    EXPECT_EQ(getKelTclObject(interp, "p"), p);
    // Lookup finds only commands that are objects; a built-in command, an unknown name or a null
    // interpreter all give null.
    EXPECT_EQ(getKelTclObject(interp, "set"), nullptr);      // a command, but no object
    EXPECT_EQ(getKelTclObject(interp, "nothing"), nullptr);
    EXPECT_EQ(getKelTclObject(nullptr, "p"), nullptr);
    EXPECT_STREQ(p->getName(), "p");
    EXPECT_EQ(p->status(0), 0);
    // Renaming the command moves the object with it, and getName then reports the new name.
    ASSERT_EQ(Tcl_Eval(interp, "rename p q"), TCL_OK);
    EXPECT_EQ(getKelTclObject(interp, "q"), p);
    EXPECT_STREQ(p->getName(), "q");
}

TEST_F(KelTclObjectTest, RenameToEmptyFreesTheNameAndTheObject)
{
    new Probe(interp, "p");
    // An empty new name deletes the command, which runs phase one once and then the destructor.
    ASSERT_EQ(Tcl_Eval(interp, "rename p {}"), TCL_OK);
    EXPECT_EQ(getKelTclObject(interp, "p"), nullptr);
    EXPECT_EQ(phase1, 1);
    EXPECT_EQ(destroyed, 1);
    new Probe(interp, "p");   // the name is free again
    EXPECT_EQ(eval("p answer").second, "42");
}

TEST_F(KelTclObjectTest, DeleteWordAndDeleteEventuallyRunPhaseOneOnce)
{
    new Probe(interp, "a");
    Probe* b = new Probe(interp, "b");
    // The delete word and a deleteEventually called outside any subcommand both free the object at
    // once, and phase one runs once for each object.
    EXPECT_EQ(eval("a delete").first, TCL_OK);
    EXPECT_EQ(destroyed, 1);
    b->deleteEventually();
    EXPECT_EQ(phase1, 2);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(eval("info commands b").second, "");
}

TEST_F(KelTclObjectTest, AnObjectMayDeleteItselfInsideItsSubcommand)
{
    new Probe(interp, "p");
    // The self-deleting word returns its "1" normally, and the object is gone once the command has
    // finished.
    auto [code, result] = eval("p selfDelete");
    EXPECT_EQ(code, TCL_OK);
    EXPECT_EQ(result, "1");
    EXPECT_EQ(phase1, 1);
    EXPECT_EQ(destroyed, 1);   // freed once the procedure returned
    EXPECT_EQ(eval("info commands p").second, "");
}

TEST_F(KelTclObjectTest, APreservedObjectOutlivesItsName)
{
    Probe* p = new Probe(interp, "p");
    // With a preserve in effect, renaming to nothing runs phase one and marks the object deleted,
    // but its memory lasts until the matching release.
    p->preserve();
    ASSERT_EQ(Tcl_Eval(interp, "rename p {}"), TCL_OK);
    EXPECT_TRUE(p->isDeleted());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(getKelTclObject(interp, "p"), nullptr);
    // The object is already marked deleted, so phase one does not run again.
    p->deleteEventually();   // nothing more to do
    EXPECT_EQ(phase1, 1);
    p->touched = 2;
    p->release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(KelTclObjectTest, ANewObjectOfTheSameNameReplacesTheOld)
{
    new Probe(interp, "p");
    // Creating a second object under a name in use destroys the first one and registers the new
    // one.
    Probe* second = new Probe(interp, "p");
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(getKelTclObject(interp, "p"), second);
}

TEST_F(KelTclObjectTest, DeletingTheInterpreterDeletesItsObjects)
{
    new Probe(interp, "a");
    new Probe(interp, "b");
    // Deleting the interpreter destroys every object it holds. interp is set to null so that
    // TearDown does not delete it a second time.
    Tcl_DeleteInterp(interp);
    interp = nullptr;
    EXPECT_EQ(destroyed, 2);
}

TEST_F(KelTclObjectTest, ADirectDeleteRemovesTheCommand)
{
    Probe* p = new Probe(interp, "p");
    // A plain delete skips phase one but still unregisters the command, so the name no longer
    // exists.
    delete p;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(phase1, 0);
    EXPECT_EQ(eval("info commands p").second, "");
}

TEST_F(KelTclObjectTest, ArgumentsAreParsedOnOneStatus)
{
    new Probe(interp, "p");
    struct Case { const char* script; int code; const char* result; };
    // getInt accepts hexadecimal ("0x10" gives 16), unlike the FITS header's number parsing. Each
    // error names the argument it could not read.
    const Case cases[] = {
        {"p parse 3 2.5", TCL_OK, "3 2.500000"},
        {"p parse 0x10 -1e2", TCL_OK, "16 -100.000000"},
        {"p parse three 2.5", TCL_ERROR, "p parse: expected integer but got \"three\""},
        // the first failure is the one reported
        {"p parse three x", TCL_ERROR, "p parse: expected integer but got \"three\""},
        {"p parse 3 x", TCL_ERROR, "p parse: expected floating-point number but got \"x\""},
        {"p numeric", TCL_OK, ""},
        {"p numeric 4", TCL_ERROR, "p numeric: bad scale (error code 4)"},
        {"p tested", TCL_OK, "2.5"},
        {"p tested 17", TCL_ERROR, "p tested: error code 17"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto [code, result] = eval(c.script);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(KelTclObjectTest, SetReturnFormatsAndSetsTheResultCode)
{
    // A stack object: its destructor runs when the test body returns, before TearDown deletes the
    // interpreter, and it removes the command then.
    Probe p(interp, "p");
    int st = 0;
    // setReturn both returns KEL_RESULT_SET and stores it in the status it is given.
    EXPECT_EQ(p.setReturn(interp, &st, 7), KEL_RESULT_SET);
    EXPECT_EQ(st, KEL_RESULT_SET);
    EXPECT_STREQ(Tcl_GetStringResult(interp), "7");
    st = 0;
    p.setReturn(interp, &st, 0.1f);   // a float goes through the double form, "%g"
    EXPECT_STREQ(Tcl_GetStringResult(interp), "0.1");
    // A null string gives an empty result rather than failing.
    p.setReturn(interp, &st, static_cast<const char*>(nullptr));
    EXPECT_STREQ(Tcl_GetStringResult(interp), "");
}

}  // namespace
