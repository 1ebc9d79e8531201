// mirvexCmd.cc -- the command vq_mirvex and the subcommands of Mirvex (the Tcl glue; the work is
// in mirvex.cc and mirvexFunc.cc).
//
// The words are a table (sensorWords, at the end): per word its procedure and the guards it needs
// (refused while busy, the deleted-object checks, the busy scope), which one dispatcher applies.
// Every procedure takes the call (SensorCall: interp, sensor, argc, argv with argv[1] the word,
// so argc 2 means no argument) and keeps only its parsing and work.  It returns 0 (done, empty
// result), 1 (error, message set) or KEL_RESULT_SET (result set).  Three error forms:
// reportError appends "Mirvex: WORD; MESSAGE\n"; setErrMsg sets "NAME WORD: MESSAGE";
// checkNumericalError sets "NAME WORD: MESSAGE (error code N)".  Parse failures of
// getInt/getFloat keep the framework's message.  While a computation of the sensor runs
// (busyWith()), everything but the queries is refused with "busy in WORD".
#include "mirvex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include "vqimage.h"

/*
 * mirvexCmd -- "vq_mirvex NAME ?MODE?": creates a sensor; MODE beginning with w gives the
 *     raw-wavefront mode, anything else (or a third argument) the Zernike mode.
 * Results: TCL_OK with an empty result; TCL_ERROR with "Too few args for Mirvex\n" or "object
 *     NAME already exists" as the result, and "Mirvex: create;" and the message in errorInfo.
 * Side effects: the command NAME and the arrays "NAME:signal" ... "NAME:pupil_mask".  A name
 *     of one of those arrays that is taken by another object is refused like NAME, so that no
 *     object of the script is replaced; a name of any other command gives "command NAME
 *     already exists", so that no command of Tcl or the script is replaced.
 */
int mirvexCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[])
{
    std::string msg;
    if (argc <= 1) {
        msg = "Too few args for Mirvex\n";
    } else if (getKelTclObject(interp, argv[1])) {
        msg = std::string("object ") + argv[1] + " already exists";
    } else if (kelCommandExists(interp, argv[1])) {
        msg = std::string("command ") + argv[1] + " already exists";
    } else {
        const char mode = argc == 3 ? argv[2][0] : 'z';
        static const char* roles[] = {"signal", "im1", "im2", "sum", "wavefront", "mask", "pupil_mask",
                                      "gradx", "grady", "first", "second", "subwave"};
        const int nroles = mode == 'w' ? 12 : 7;
        for (int i = 0; i < nroles && msg.empty(); ++i) {
            std::string sub = std::string(argv[1]) + ":" + roles[i];
            if (getKelTclObject(interp, sub.c_str())) msg = "object " + sub + " already exists";
            else if (kelCommandExists(interp, sub.c_str())) msg = "command " + sub + " already exists";
        }
        if (msg.empty()) new Mirvex(interp, argv[1], mode);
    }
    if (msg.empty()) return TCL_OK;
    Tcl_AddErrorInfo(interp, "Mirvex: create;");
    Tcl_AddErrorInfo(interp, msg.c_str());
    Tcl_AppendResult(interp, msg.c_str(), nullptr);
    return TCL_ERROR;
}

// ---------------------------------------------------------------------------------------------
// Helpers

static const char* const notAFloat = "Expecting floating point arg, got ";
static const char* const zeroOrOneArgs = "Expected 0 or 1 args";

static int setText(Tcl_Interp* interp, const std::string& text)
{
    Tcl_SetResult(interp, const_cast<char*>(text.c_str()), TCL_VOLATILE);
    return KEL_RESULT_SET;
}

// 1 with "NAME cmd: busy in WORD; ..." while a computation of the sensor runs, else 0.
static int refuseWhenBusy(Tcl_Interp* interp, Mirvex* m, const char* cmd)
{
    if (!m->busyWith()) return 0;
    std::string msg = std::string("busy in ") + m->busyWith() + "; try again when it has finished";
    return m->setErrMsg(interp, cmd, msg.c_str());
}

// 1 with "NAME cmd: MESSAGE" when an attached image or a sub-array was deleted by name.
static int refuseWhenGone(Tcl_Interp* interp, Mirvex* m, const char* cmd)
{
    if (!m->checkObjects()) return 0;
    return m->setErrMsg(interp, cmd, m->errorText());
}

// 1 with "NAME cmd: ..." when the sensor was deleted by an event handler while cmd ran.
static int refuseWhenDeleted(Tcl_Interp* interp, Mirvex* m, const char* cmd)
{
    if (!m->isDeleted()) return 0;
    return m->setErrMsg(interp, cmd, "the sensor was deleted while it ran; its results are lost");
}

// "%.4g " of v[i] (+ w[i], 0 where w has no element) for i = 1 .. v's upper bound.
static std::string coefficientText(const Vector<float>& v, const Vector<float>* w)
{
    std::string out;
    char buf[64];
    for (int i = 1; i <= v.ubound(); ++i) {
        float x = v.get(i);
        if (w) x += w->get(i);
        std::snprintf(buf, sizeof buf, "%.4g ", double(x));
        out += buf;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The guards a word declares in the table (sensorWords, at the end), and one call of a word

// Which calls of a word change the sensor, by their number of arguments n (bit n; 31 stands for
// 31 and more): those are refused while a computation of the sensor runs.
static constexpr unsigned Never = 0u, WithOneArg = 1u << 1, Always = ~0u;
static constexpr unsigned withArgs(int n) { return 1u << n; }

// What the work of a word needs, checked in this order just before it starts.
enum : unsigned {
    NeedsArrays = 1u,          // the attached images and sub-arrays: refused when one was deleted
    NeedsArraysWhenRaw = 2u,   // the same, in raw-wavefront mode only
    NeedsImages = 4u,          // both images: refused with the image status (4097 ...) otherwise
    RunsLong = 8u,             // hands events: busy with the word meanwhile, and refused afterwards
                               // when an event handler deleted the sensor
};

struct SensorWord;

// One call "NAME word ?arg ...?": what a procedure parses, and how it answers.
struct SensorCall {
    Tcl_Interp* interp;
    Mirvex* m;
    int argc;                  // argv[1] is the word, so 2 means no argument
    const char** argv;
    const SensorWord* entry;
    const char* word;          // the word the messages name

    int text(const std::string& t) { return setText(interp, t); }
    // "NAME word: msg"; 1.
    int error(const char* msg) { return m->setErrMsg(interp, word, msg); }
    // "Mirvex: word; msg\n" appended when st is 1; st.
    int report(const char* msg, int st = 1) { return m->reportError(interp, st, word, msg); }
    // Runs work under the guards the word needs; 0, or the status of the guard that refused
    // (work has not run, or its results are lost).  Defined below the table.
    template <class Work>
    int perform(Work work);
};

typedef int SensorProc(SensorCall& call);

struct SensorWord {
    const char* word;          // as scripts type it
    SensorProc* proc;          // parses and works; perform() brackets the work
    unsigned changesWith;      // Never, WithOneArg, withArgs(n) | ..., Always
    unsigned needs;            // NeedsArrays, NeedsArraysWhenRaw, NeedsImages, RunsLong
    const char* reportAs;      // the word in messages, when not `word`
};

// What a front parser returns when the call sets a value (every status is 0, 1 or
// KEL_RESULT_SET).
static constexpr int ToSet = -1;

// The front of the words that report a "%g" number and set one parsed by Tcl_GetDouble: "s word"
// reports value; "s word v" parses v into *v and returns ToSet; errors take reportError's form,
// a parse failure with notAFloat after Tcl's message.
static int settingArgument(SensorCall& c, float value, double* v)
{
    if (c.argc == 2) return c.text(mirvexFormat("%g", double(value)));
    if (c.argc != 3) return c.report(zeroOrOneArgs);
    const int st = Tcl_GetDouble(c.interp, c.argv[2], v);
    if (st != TCL_OK) return c.report((std::string(notAFloat) + c.argv[2]).c_str(), st);
    return ToSet;
}

// The front of the words that report and set an integer: "s word" reports "%d" of value; "s word
// v" parses v into *v (the framework's message on failure) and returns ToSet; a wrong count gives
// "NAME word: Expected 0 or 1 args".
static int settingArgument(SensorCall& c, int value, int* v)
{
    if (c.argc == 2) return c.text(std::to_string(value));
    if (c.argc != 3) return c.error(zeroOrOneArgs);
    int st = 0;
    if (c.m->getInt(c.interp, &st, v, c.argv[2], c.word)) return st;
    return ToSet;
}

// The front of the words that parse their number with the framework's getFloat: "s word" reports
// "%g" of value; "s word v" parses v into *v and returns ToSet.  A wrong count gives
// zeroOrOneArgs in reportError's form (Reported) or as "NAME word: ..." (Named); a parse failure
// the framework's message, followed by reportError's notAFloat when sayNotAFloat.
enum CountForm { Reported, Named };
static int floatArgument(SensorCall& c, float value, float* v, CountForm form, bool sayNotAFloat)
{
    if (c.argc == 2) return c.text(mirvexFormat("%g", double(value)));
    if (c.argc != 3) return form == Reported ? c.report(zeroOrOneArgs) : c.error(zeroOrOneArgs);
    int st = 0;
    if (c.m->getFloat(c.interp, &st, v, c.argv[2], c.word))
        return sayNotAFloat ? c.report((std::string(notAFloat) + c.argv[2]).c_str(), st) : st;
    return ToSet;
}

// ---------------------------------------------------------------------------------------------
// Status words

/* mirvexErrorProc -- "s error": the sensor's status(0), "%d", whatever the arguments.
 * Results: KEL_RESULT_SET. */
static int mirvexErrorProc(SensorCall& c)
{
    return c.text(std::to_string(c.m->status(0)));
}

/* mirvexInfoProc -- "s info": "OK" whatever the arguments (a sensor's status(0) is 0).
 * Results: KEL_RESULT_SET. */
static int mirvexInfoProc(SensorCall& c)
{
    return c.text(c.m->status(0) == 0 ? "OK" : "Error");
}

/* arraySize -- "s arraySize": the side of the full-size arrays, "%d" (0 before the radius).
 * Results: KEL_RESULT_SET; 1 with "Mirvex: arraySize; Expected zero args\n" for any argument. */
static int arraySize(SensorCall& c)
{
    if (c.argc != 2) return c.report("Expected zero args");
    return c.text(std::to_string(c.m->arraySize()));
}

// ---------------------------------------------------------------------------------------------
// Geometry

/* wavefrontRad -- "s wavefrontRad" reports the pupil radius R (pixels); "s wavefrontRad v" sets
 *     it, sizing the arrays, the fitter, the masks and the solver (default mask radii again).
 * Results: KEL_RESULT_SET with "%d"; 0 after a change; 1 with "NAME wavefrontRad: MESSAGE":
 *     "Minimum rad is 12 pixels" (v <= 11: R becomes 12), "Max pupil rad is 1024" (v > 1024: R
 *     becomes 1024), "Wavefront radius must be greater than 1 pixel" (v no integer), "Expected 0
 *     or 1 args", busy, a deleted sub-array, or a radius that the fourth mask radius or the
 *     Zernike fit cannot take (then nothing changes).
 * Side effects: hands events while the fitter is built (the sensor is busy meanwhile). */
static int wavefrontRad(SensorCall& c)
{
    Mirvex* m = c.m;
    if (c.argc == 2) return c.text(std::to_string(m->wavefrontRad()));
    if (c.argc != 3) return c.error(zeroOrOneArgs);
    int v;
    if (Tcl_GetInt(c.interp, c.argv[2], &v) != TCL_OK) return c.error("Wavefront radius must be greater than 1 pixel");
    const char* clamped = nullptr;
    if (v <= 11) {
        v = 12;
        clamped = "Minimum rad is 12 pixels";
    } else if (v > 1024) {
        v = 1024;
        clamped = "Max pupil rad is 1024";
    }
    int rc = 0;
    if (int st = c.perform([&] { rc = m->setWavefrontRad(v); })) return st;
    if (rc) return c.error(m->errorText());
    if (clamped) return c.error(clamped);
    return 0;
}

/* maskRad -- the four mask radii, in units of R, non-decreasing:
 *     "s maskRad"           the default radii (for the current obscuration);
 *     "s maskRad g..."      "%g %g %g %g" of the four;
 *     "s maskRad i"         radius i (1..4), "%g";
 *     "s maskRad a b c d"   stores them in order up to the first that is below its predecessor.
 *     Masks are rebuilt by generateMask (or a new radius).
 * Results: 0 or KEL_RESULT_SET; 1 with "NAME maskRad: Expected rad index between 1 and 4, got
 *     I", "Error 1" (a decreasing pair: the radii before it are kept), "Expected 1,3,or 6 args",
 *     or the framework's parse message (nothing changes). */
static int maskRad(SensorCall& c)
{
    Mirvex* m = c.m;
    float r[4];
    m->getMaskRad(&r[0], &r[1], &r[2], &r[3]);
    int st = 0;
    if (c.argc == 2) {
        m->setMaskRad();
        return 0;
    }
    if (c.argc == 3) {
        if (c.argv[2][0] == 'g')
            return c.text(mirvexFormat("%g %g %g %g", double(r[0]), double(r[1]), double(r[2]), double(r[3])));
        int i;
        if (m->getInt(c.interp, &st, &i, c.argv[2], c.word)) return st;
        if (i < 1 || i > 4) return c.error(mirvexFormat("Expected rad index between 1 and 4, got %d", i).c_str());
        return m->setReturn(c.interp, &st, double(r[i - 1]));
    }
    if (c.argc == 6) {
        float v[4];
        for (int i = 0; i < 4; ++i) m->getFloat(c.interp, &st, &v[i], c.argv[2 + i], c.word);
        if (st) return st;
        if (int code = m->setMaskRad(v[0], v[1], v[2], v[3])) return c.error(mirvexFormat("Error %d", code).c_str());
        return 0;
    }
    return c.error("Expected 1,3,or 6 args");
}

/* propagateConfig -- "s propagateConfig" (any arguments): derives both defocused pupil radii
 *     from the images' "FOCUS" values (or vqPupilRad) and warns on stderr ("WARNING PUPIL RADIUS
 *     DISAGREEMENT\n") when they disagree with the radii the images' centre search found.
 * Results: 0; 1 with "NAME propagateConfig: Error CODE\n" (10 pixel size not positive, 14 focal
 *     ratio below 1, 1048593 image 1 missing, 1048594 image 2 missing), or with a message naming
 *     an image without a numeric "FOCUS", a deleted image, or busy. */
static int propagateConfig(SensorCall& c)
{
    int code = 0;
    if (int st = c.perform([&] { code = c.m->propagateConfig(); })) return st;
    if (code == 0) return 0;
    if (*c.m->errorText()) return c.error(c.m->errorText());
    return c.error(mirvexFormat("Error %d\n", code).c_str());
}

/* generateMask -- "s generateMask" (any arguments): rebuilds the region mask, the curvature
 *     solver and the pupil mask from the current mask radii and obscuration.
 * Results: 0; 1 when busy, a sub-array was deleted or the solver cannot be allocated (then
 *     solvePoisson refuses until a generateMask succeeds). */
static int generateMask(SensorCall& c)
{
    int rc = 0;
    if (int st = c.perform([&] { rc = c.m->generateMask(); })) return st;
    int st = 0;
    return c.m->checkNumericalError(c.interp, &st, c.word, rc ? c.m->errorText() : "", rc);
}

// ---------------------------------------------------------------------------------------------
// Optical configuration

// The procedure of a settings table (rows: word, Value, get, set): finds the row of the call's
// word (the table of words names only words of the settings table), then reports get() or hands
// the parsed value to set, whose refusal takes reportError's form.
template <class Row, std::size_t N>
static int settingOf(SensorCall& c, const Row (&table)[N])
{
    const Row* s = table;
    while (std::strcmp(s->word, c.word) != 0) ++s;
    typename Row::Value v;
    const int st = settingArgument(c, s->get(c.m), &v);
    if (st != ToSet) return st;
    const std::string refusal = s->set(c.m, v);
    return refusal.empty() ? 0 : c.report(refusal.c_str());
}

// The plain number settings, one procedure for all (numberSetting): "s WORD" reports "%g" of
// get(); "s WORD v" hands v to set, which stores it and returns "" or refuses it (nothing changes)
// with the message it returns.  Errors take reportError's form ("Mirvex: WORD; ...\n").
struct NumberSetting {
    typedef double Value;
    const char* word;
    float (*get)(const Mirvex* m);
    std::string (*set)(Mirvex* m, double v);
};

static const NumberSetting numberSettings[] = {
    // fRatio: the focal ratio, f > 0.1.
    {"fRatio", [](const Mirvex* m) { return m->fRatio(); },
     [](Mirvex* m, double f) -> std::string {
         if (f <= 0.1) return "f ratio must be greater than 0.1";
         m->setFRatio(float(f));
         return "";
     }},
    // telescopeDiam: the telescope diameter (m), d >= 1.0e-5.
    {"telescopeDiam", [](const Mirvex* m) { return m->telescopeDiam(); },
     [](Mirvex* m, double d) -> std::string {
         if (d < 1.0e-5) return "telescope diameter must not be less than 1.0e-5 m";
         m->setTelescopeDiam(float(d));
         return "";
     }},
    // encoderZero: the focus encoder reading at focus, any number.
    {"encoderZero", [](const Mirvex* m) { return m->focusEncoderZero(); },
     [](Mirvex* m, double z) -> std::string { m->setFocusEncoderZero(float(z)); return ""; }},
    // encoderScale: the length per focus encoder unit (m), any number.
    {"encoderScale", [](const Mirvex* m) { return m->focusEncoderScale(); },
     [](Mirvex* m, double s) -> std::string { m->setFocusEncoderScale(float(s)); return ""; }},
    // feedbackGain: the gain of the correction feedback, 0 <= g <= 1.
    {"feedbackGain", [](const Mirvex* m) { return m->feedbackGain(); },
     [](Mirvex* m, double g) -> std::string {
         if (!(g >= 0.0 && g <= 1.0) || m->setFeedbackGain(float(g)))
             return mirvexFormat("Gain must be between 0 and 1, you asked for %g", g);
         return "";
     }},
    // pixelSize: the detector pixel size (m), p > 0.
    {"pixelSize", [](const Mirvex* m) { return m->pixelSize(); },
     [](Mirvex* m, double p) -> std::string {
         if (!(p > 0.0)) return "Pixel size must be greater  0";
         m->setPixelSize(float(p));
         return "";
     }},
};

/* numberSetting -- the words of numberSettings (fRatio as the example): "s fRatio" reports the
 *     focal ratio; "s fRatio f" sets it.
 * Results: KEL_RESULT_SET with "%g"; 0 after a change; 1 after an error: "Mirvex: fRatio;
 *     Expecting floating point arg, got F\n" (after Tcl's parse message), "... f ratio must be
 *     greater than 0.1\n", "... Expected 0 or 1 args\n"; busy.  An error changes nothing. */
static int numberSetting(SensorCall& c)
{
    return settingOf(c, numberSettings);
}

/* obscurationRatio -- "s obscurationRatio" reports the central obscuration (fraction of the
 *     pupil radius); "s obscurationRatio e", 0 <= e < 1, sets it and re-creates the basis, the
 *     coefficient vectors (zero) and the fitter; the signal mask follows at the next
 *     "maskRad" + "generateMask" or new radius.
 * Results: as fRatio, with "Obscuration must be greater or equal 0, and less than 1", or a
 *     message when the pupil annulus would hold fewer pixels than Zernike terms.
 * Side effects: hands events while the fitter is built. */
static int obscurationRatio(SensorCall& c)
{
    double e;
    const int st = settingArgument(c, c.m->obscurationRatio(), &e);
    if (st != ToSet) return st;
    if (!(e >= 0.0 && e < 1.0)) return c.report("Obscuration must be greater or equal 0, and less than 1");
    int rc = 0;
    if (int refused = c.perform([&] { rc = c.m->setObscurationRatio(float(e)); })) return refused;
    return rc ? c.report(c.m->errorText()) : 0;
}

/* signalSumClipLevel -- "s signalSumClipLevel" reports the clip level of the sum image (a
 *     fraction of its median over the signal region); "s signalSumClipLevel c" sets it (any value).
 * Results: KEL_RESULT_SET with "%g"; 0; 1 with the framework's parse message, or "Mirvex:
 *     signalSumClipLevel; Expected 0 or 1 args\n". */
static int signalSumClipLevel(SensorCall& c)
{
    float level;
    const int st = floatArgument(c, c.m->signalSumClipLevel(), &level, Reported, false);
    if (st != ToSet) return st;
    c.m->setSignalSumClipLevel(level);
    return 0;
}

/* vqPupilRad -- "s vqPupilRad" reports the defocused pupil radius on the detector (m), used
 *     when independentPupilDiam is 1; "s vqPupilRad r" sets it, r > 0.
 * Results: KEL_RESULT_SET with "%g"; 0; 1 with the framework's parse message, "NAME
 *     vqPupilRad: Wavefront radius must be greater than 0 m" or "... Expected 0 or 1 args". */
static int vqPupilRad(SensorCall& c)
{
    float r;
    const int st = floatArgument(c, c.m->getVqPupilRad(), &r, Named, false);
    if (st != ToSet) return st;
    if (!(r > 0.0f) || c.m->setVqPupilRad(r)) return c.error("Wavefront radius must be greater than 0 m");
    return 0;
}

// The integer settings, one procedure for all (intSetting): "s WORD" reports "%d" of get();
// "s WORD v" hands v to set.
struct IntSetting {
    typedef int Value;
    const char* word;
    int (*get)(const Mirvex* m);
    std::string (*set)(Mirvex* m, int v);   // takes every value: ""
};

static const IntSetting intSettings[] = {
    // independentPupilDiam: 1 takes the defocused pupil radii from vqPupilRad / pixelSize instead
    // of the focus positions (1 for any nonzero v).
    {"independentPupilDiam", [](const Mirvex* m) { return m->getIndependentPupilDiam(); },
     [](Mirvex* m, int v) -> std::string { m->setIndependentPupilDiam(v); return ""; }},
    // rejectCommonModeTilt: 1 makes computeSignal move both images' centres by their mean
    // mapped centroid, for the next mapping (1 for any nonzero v).
    {"rejectCommonModeTilt", [](const Mirvex* m) { return m->getRejectCommonModeTilt(); },
     [](Mirvex* m, int v) -> std::string { m->setRejectCommonModeTilt(v); return ""; }},
    // lastCorrectedZern: the highest term fed back into the corrections, clamped to 0..24.
    {"lastCorrectedZern", [](const Mirvex* m) { return m->lastCorrectedZern(); },
     [](Mirvex* m, int n) -> std::string { m->setLastCorrectedZern(n); return ""; }},
};

/* intSetting -- the words of intSettings: "s WORD ?v?".
 * Results: KEL_RESULT_SET with "%d"; 0; 1 with the parse message or "NAME WORD: Expected 0 or 1
 *     args"; busy. */
static int intSetting(SensorCall& c)
{
    return settingOf(c, intSettings);
}

/* smoothingStd -- "s smoothingStd" (also "s wavefrontSmoothing") reports the smoothing
 *     parameter, which is only stored; "s smoothingStd v" sets it, v >= 0.5.
 * Results: KEL_RESULT_SET with "%g"; 0; 1 with "Mirvex: smoothingStd; Expecting floating point
 *     arg, got V\n" (after the parse message), "... smoothing must be greater than 0.5\n" or
 *     "... Expected 0 or 1 args\n". */
static int smoothingStd(SensorCall& c)
{
    float v;
    const int st = floatArgument(c, c.m->getSmoothingStd(), &v, Reported, true);
    if (st != ToSet) return st;
    if (c.m->setSmoothingStd(v)) return c.report("smoothing must be greater than 0.5");
    return 0;
}

/* correctionMode -- "s correctionMode": "z" (Zernike mode) or "w" (raw-wavefront mode).
 * Results: KEL_RESULT_SET; 1 with "Mirvex: correctionMode; Expected 0 or 1 args\n" for any
 *     argument. */
static int correctionMode(SensorCall& c)
{
    if (c.argc != 2) return c.report(zeroOrOneArgs);
    return c.text(std::string(1, c.m->getCorrectionMode()));
}

// ---------------------------------------------------------------------------------------------
// Zernike terms

/* numZern -- "s numZern ?n?": the number of Zernike terms (clamped to 1..380); a new value
 *     re-creates the basis, the coefficient vectors (zero) and the fitter.
 * Results: KEL_RESULT_SET with "%d"; 0; 1 with the parse message, "... Expected 0 or 1 args",
 *     or a message when the pupil annulus holds fewer pixels than n (nothing changes).
 * Side effects: hands events while the fitter is built. */
static int numZern(SensorCall& c)
{
    int n;
    const int st = settingArgument(c, c.m->numZern(), &n);
    if (st != ToSet) return st;
    int rc = 0;
    if (int refused = c.perform([&] { rc = c.m->setNumZern(n); })) return refused;
    return rc ? c.error(c.m->errorText()) : 0;
}

/* getZernike -- "s getZernike" (any arguments): "%.4g " of fit[i] + corrected[i] for every term,
 *     the total wavefront measured so far.
 * Results: KEL_RESULT_SET. */
static int getZernike(SensorCall& c)
{
    return c.text(coefficientText(*c.m->getZernikeFit(), c.m->getZernikeCorrected()));
}

/* getZernikeResidual -- "s getZernikeResidual": "%.4g " of the last fit's coefficients.
 * Results: KEL_RESULT_SET. */
static int getZernikeResidual(SensorCall& c)
{
    return c.text(coefficientText(*c.m->getZernikeFit(), nullptr));
}

/* getZernikeCorrected -- "s getZernikeCorrected": "%.4g " of the accumulated corrections.
 * Results: KEL_RESULT_SET. */
static int getZernikeCorrected(SensorCall& c)
{
    return c.text(coefficientText(*c.m->getZernikeCorrected(), nullptr));
}

/* resetProc -- "s reset" (any arguments): zeroes the fitted and the accumulated coefficients
 *     (in raw-wavefront mode also the accumulated wavefront).
 * Results: 0; 1 when busy (or, in raw-wavefront mode, a sub-array was deleted). */
static int resetProc(SensorCall& c)
{
    return c.perform([&] { c.m->reset(); });
}

// ---------------------------------------------------------------------------------------------
// Images and processing

/* setVqImage -- "s setVqImage n IMAGE": attaches the image object IMAGE (class VqImage) as
 *     image n (1 or 2); the sensor deletes it with itself.  One image may fill both slots.
 * Results: 0; 1 with the parse message, or "NAME setVqImage: Must be image 1 or 2", "... Object
 *     X was not defined", "... Object X was of class C, should be class VqImage", "... Image X is
 *     already attached to sensor S; ...", busy; "NAME vqImageProc: Expect 2 args 'image number'
 *     and 'image name'" for another argument count. */
static int setVqImage(SensorCall& c)
{
    Mirvex* m = c.m;
    if (c.argc != 4) return m->setErrMsg(c.interp, "vqImageProc", "Expect 2 args 'image number' and 'image name'");
    int st = 0, n;
    if (m->getInt(c.interp, &st, &n, c.argv[2], c.word)) return st;
    if (n != 1 && n != 2) return c.error("Must be image 1 or 2");
    const std::string name = c.argv[3];
    KelTclObject* o = getKelTclObject(c.interp, name.c_str());
    if (!o) return c.error(("Object " + name + " was not defined").c_str());
    if (!o->matchClass("VqImage"))
        return c.error(("Object " + name + " was of class " + o->classString() + ", should be class VqImage").c_str());
    if (m->setVqImage(n, static_cast<VqImage*>(o))) return c.error(m->errorText());
    return 0;
}

// The work of the three processing words, then its code in checkNumericalError's form.
static int runStep(SensorCall& c, int (Mirvex::*step)())
{
    int code = 0;
    if (int st = c.perform([&] { code = (c.m->*step)(); })) return st;
    int st = 0;
    return c.m->checkNumericalError(c.interp, &st, c.word, c.m->errorText(), code);
}

/* computeSignal -- "s computeSignal" (any arguments): feeds the last fit back into the
 *     corrections (raw-wavefront mode: the smoothed last wavefront into "NAME:subwave", whose
 *     derivative maps "NAME:gradx" ... "NAME:second" it takes), maps both images into the pupil
 *     grid through the corrected wavefront, forms "NAME:sum" (clipped at its median over the
 *     signal region times signalSumClipLevel: values not above become 1.5 median) and
 *     "NAME:signal", (im1 - im2) / sum.
 * Results: 0; 1 with "NAME computeSignal: error code 4097" (4098, 4099: images missing), "NAME
 *     computeSignal: MESSAGE (error code N)" (no signal region, no light in the pupil, no
 *     "FOCUS", scales that cannot be formed, raw-wavefront arrays not sized for the
 *     differences), busy, deleted objects.
 * Side effects: hands events (every mapped row, the centroids; raw-wavefront mode: after the
 *     sum, the clip and at the end); sets the images' transfer scale; with rejectCommonModeTilt
 *     (Zernike mode) moves their centres for the next mapping; raw-wavefront mode writes its
 *     dump files into the working directory. */
static int computeSignal(SensorCall& c)
{
    return runStep(c, c.m->getCorrectionMode() == 'z' ? &Mirvex::computeSignal
                                                      : &Mirvex::computeSignalUsingRawWavefront);
}

/* solvePoisson -- "s solvePoisson" (any arguments): integrates the signal with the curvature
 *     solver into "NAME:wavefront", scaled to metres and (Zernike mode) zero outside the pupil.
 * Results: 0; 1 with the image status codes as computeSignal, "NAME solvePoisson:
 *     solvePoisson::Tried to do integration before defining mask (error code 3)" (also on
 *     stderr), a physical scale or "FOCUS" that cannot be used, busy, deleted objects.
 * Side effects: hands one event after passing the signal to the solver. */
static int solvePoisson(SensorCall& c)
{
    return runStep(c, &Mirvex::solvePoisson);
}

/* zernikeFit -- "s zernikeFit" (any arguments): fits the wavefront with the Zernike terms
 *     (nothing in raw-wavefront mode, where the fit is made when asked for).
 * Results: 0; 1 with "NAME zernikeFit:  (error code 1)" before the radius is set (and
 *     "Mirvex::zernikeFit; internal error (null object)\n" on stderr), busy, deleted objects.
 * Side effects: hands one event after the fit. */
static int zernikeFit(SensorCall& c)
{
    return runStep(c, &Mirvex::zernikeFit);
}

/* signalRms -- "s signalRms" (any arguments): "%g %g", the mean square signal over the signal
 *     region and over the two boundary rings together.
 * Results: KEL_RESULT_SET; 1 when busy or a sub-array was deleted.
 * Side effects: hands events after each partial sum. */
static int signalRms(SensorCall& c)
{
    float inner = 0.0f, outer = 0.0f;
    if (int st = c.perform([&] { c.m->signalRms(&inner, &outer); })) return st;
    return c.text(mirvexFormat("%g %g", double(inner), double(outer)));
}

// ---------------------------------------------------------------------------------------------
// The table of words and its dispatcher

static const SensorWord sensorWords[] = {
    // word                  procedure           changes the sensor with  the work needs
    {"error",                mirvexErrorProc,    Never,      0, nullptr},
    {"info",                 mirvexInfoProc,     Never,      0, nullptr},
    {"arraySize",            arraySize,          Never,      0, nullptr},
    {"wavefrontRad",         wavefrontRad,       WithOneArg, NeedsArrays | RunsLong, nullptr},
    {"fRatio",               numberSetting,      WithOneArg, 0, nullptr},
    {"telescopeDiam",        numberSetting,      WithOneArg, 0, nullptr},
    {"obscurationRatio",     obscurationRatio,   WithOneArg, NeedsArrays | RunsLong, nullptr},
    {"encoderZero",          numberSetting,      WithOneArg, 0, nullptr},
    {"encoderScale",         numberSetting,      WithOneArg, 0, nullptr},
    {"feedbackGain",         numberSetting,      WithOneArg, 0, nullptr},
    {"pixelSize",            numberSetting,      WithOneArg, 0, nullptr},
    {"signalSumClipLevel",   signalSumClipLevel, WithOneArg, 0, nullptr},
    {"lastCorrectedZern",    intSetting,         WithOneArg, 0, nullptr},
    {"numZern",              numZern,            WithOneArg, NeedsArrays | RunsLong, nullptr},
    {"maskRad",              maskRad,            withArgs(0) | withArgs(4), 0, nullptr},
    {"independentPupilDiam", intSetting,         WithOneArg, 0, nullptr},
    {"rejectCommonModeTilt", intSetting,         WithOneArg, 0, nullptr},
    {"vqPupilRad",           vqPupilRad,         WithOneArg, 0, nullptr},
    {"getZernike",           getZernike,         Never,      0, nullptr},
    {"getZernikeResidual",   getZernikeResidual, Never,      0, nullptr},
    {"getZernikeCorrected",  getZernikeCorrected, Never,     0, nullptr},
    {"signalRms",            signalRms,          Always,     NeedsArrays | RunsLong, nullptr},
    {"correctionMode",       correctionMode,     Never,      0, nullptr},
    {"wavefrontSmoothing",   smoothingStd,       WithOneArg, 0, "smoothingStd"},
    {"smoothingStd",         smoothingStd,       WithOneArg, 0, nullptr},
    {"setVqImage",           setVqImage,         withArgs(2), 0, nullptr},
    {"propagateConfig",      propagateConfig,    Always,     NeedsArrays, nullptr},
    {"generateMask",         generateMask,       Always,     NeedsArrays, nullptr},
    {"computeSignal",        computeSignal,      Always,     NeedsArrays | NeedsImages | RunsLong, nullptr},
    {"reset",                resetProc,          Always,     NeedsArraysWhenRaw, nullptr},
    {"solvePoisson",         solvePoisson,       Always,     NeedsArrays | NeedsImages | RunsLong, nullptr},
    {"zernikeFit",           zernikeFit,         Always,     NeedsArrays | RunsLong, nullptr},
};

template <class Work>
int SensorCall::perform(Work work)
{
    const bool raw = m->getCorrectionMode() == 'w';
    if ((entry->needs & NeedsArrays || (entry->needs & NeedsArraysWhenRaw && raw)) && refuseWhenGone(interp, m, word))
        return 1;
    int st = 0;
    if (entry->needs & NeedsImages && m->testForError(interp, &st, word, m->status(1))) return st;
    if (!(entry->needs & RunsLong)) {
        work();
        return 0;
    }
    {
        Mirvex::Busy b(m, word);
        work();
    }
    return refuseWhenDeleted(interp, m, word);
}

/* dispatchWord -- the procedure of every word of sensorWords: refuses a call that would change
 *     the sensor while a computation of it runs, then runs the word's procedure, whose work
 *     perform() brackets with the other guards the word declares.
 * Results: 1 with "NAME word: busy in WORD; ..."; else the procedure's. */
static int dispatchWord(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    const SensorWord* w = sensorWords;
    while (std::strcmp(w->word, argv[1]) != 0) ++w;   // the hash holds only words of the table
    SensorCall c{interp, static_cast<Mirvex*>(obj), argc, argv, w, w->reportAs ? w->reportAs : w->word};
    const int nargs = std::min(argc - 2, 31);
    if ((w->changesWith >> nargs & 1u) && refuseWhenBusy(interp, c.m, c.word)) return 1;
    return w->proc(c);
}

void Mirvex::initCommandHash()
{
    for (const SensorWord& w : sensorWords) hash.addPointer(w.word, ::dispatchWord);
    hash_defined = 1;
}
