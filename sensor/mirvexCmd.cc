// mirvexCmd.cc -- the command vq_mirvex and the subcommands of Mirvex (the Tcl glue; the work is
// in mirvex.cc and mirvexFunc.cc).
//
// Every procedure takes (interp, sensor, argc, argv) with argv[1] the subcommand word, so argc 2
// means no argument.  It returns 0 (done, empty result), 1 (error, message set) or
// KEL_RESULT_SET (result set).  Three error forms: reportError appends "Mirvex: WORD; MESSAGE\n";
// setErrMsg sets "NAME WORD: MESSAGE"; checkNumericalError sets "NAME WORD: MESSAGE (error code
// N)".  Parse failures of getInt/getFloat keep the framework's message.  While a computation of
// the sensor runs (busyWith()), everything but the queries is refused with "busy in WORD".
#include "mirvex.h"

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

// Parses argv[2] with Tcl_GetDouble; on failure reports notAFloat under cmd (Tcl's message stays in
// front) and returns the failure status.
static int parseDouble(Tcl_Interp* interp, Mirvex* m, const char* cmd, const char* text, double* v)
{
    int st = Tcl_GetDouble(interp, text, v);
    if (st != TCL_OK) m->reportError(interp, st, cmd, (std::string(notAFloat) + text).c_str());
    return st;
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
// Status words

/* mirvexErrorProc -- "s error": the sensor's status(0), "%d", whatever the arguments.
 * Results: KEL_RESULT_SET. */
static int mirvexErrorProc(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    return setText(interp, std::to_string(static_cast<Mirvex*>(obj)->status(0)));
}

/* mirvexInfoProc -- "s info": "OK" whatever the arguments (a sensor's status(0) is 0).
 * Results: KEL_RESULT_SET. */
static int mirvexInfoProc(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    return setText(interp, static_cast<Mirvex*>(obj)->status(0) == 0 ? "OK" : "Error");
}

/* arraySize -- "s arraySize": the side of the full-size arrays, "%d" (0 before the radius).
 * Results: KEL_RESULT_SET; 1 with "Mirvex: arraySize; Expected zero args\n" for any argument. */
static int arraySize(Tcl_Interp* interp, KelTclObject* obj, int argc, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc != 2) return m->reportError(interp, 1, "arraySize", "Expected zero args");
    return setText(interp, std::to_string(m->arraySize()));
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
static int wavefrontRad(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, std::to_string(m->wavefrontRad()));
    if (argc != 3) return m->setErrMsg(interp, "wavefrontRad", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "wavefrontRad")) return 1;
    int v;
    if (Tcl_GetInt(interp, argv[2], &v) != TCL_OK)
        return m->setErrMsg(interp, "wavefrontRad", "Wavefront radius must be greater than 1 pixel");
    if (refuseWhenGone(interp, m, "wavefrontRad")) return 1;
    const char* clamped = nullptr;
    if (v <= 11) {
        v = 12;
        clamped = "Minimum rad is 12 pixels";
    } else if (v > 1024) {
        v = 1024;
        clamped = "Max pupil rad is 1024";
    }
    int rc;
    {
        Mirvex::Busy b(m, "wavefrontRad");
        rc = m->setWavefrontRad(v);
    }
    if (refuseWhenDeleted(interp, m, "wavefrontRad")) return 1;
    if (rc) return m->setErrMsg(interp, "wavefrontRad", m->errorText());
    if (clamped) return m->setErrMsg(interp, "wavefrontRad", clamped);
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
static int maskRad(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    float r[4];
    m->getMaskRad(&r[0], &r[1], &r[2], &r[3]);
    int st = 0;
    if (argc == 2) {
        if (refuseWhenBusy(interp, m, "maskRad")) return 1;
        m->setMaskRad();
        return 0;
    }
    if (argc == 3) {
        if (argv[2][0] == 'g') {
            char text[4 * TCL_DOUBLE_SPACE + 4];
            std::snprintf(text, sizeof text, "%g %g %g %g", double(r[0]), double(r[1]), double(r[2]), double(r[3]));
            return m->setReturn(interp, &st, static_cast<const char*>(text));
        }
        int i;
        if (m->getInt(interp, &st, &i, argv[2], "maskRad")) return st;
        if (i < 1 || i > 4)
            return m->setErrMsg(interp, "maskRad", mirvexFormat("Expected rad index between 1 and 4, got %d", i).c_str());
        return m->setReturn(interp, &st, double(r[i - 1]));
    }
    if (argc == 6) {
        if (refuseWhenBusy(interp, m, "maskRad")) return 1;
        float a, b, c, d;
        m->getFloat(interp, &st, &a, argv[2], "maskRad");
        m->getFloat(interp, &st, &b, argv[3], "maskRad");
        m->getFloat(interp, &st, &c, argv[4], "maskRad");
        m->getFloat(interp, &st, &d, argv[5], "maskRad");
        if (st) return st;
        if (int code = m->setMaskRad(a, b, c, d))
            return m->setErrMsg(interp, "maskRad", mirvexFormat("Error %d", code).c_str());
        return 0;
    }
    return m->setErrMsg(interp, "maskRad", "Expected 1,3,or 6 args");
}

/* propagateConfig -- "s propagateConfig" (any arguments): derives both defocused pupil radii
 *     from the images' "FOCUS" values (or vqPupilRad) and warns on stderr ("WARNING PUPIL RADIUS
 *     DISAGREEMENT\n") when they disagree with the radii the images' centre search found.
 * Results: 0; 1 with "NAME propagateConfig: Error CODE\n" (10 pixel size not positive, 14 focal
 *     ratio below 1, 1048593 image 1 missing, 1048594 image 2 missing), or with a message naming
 *     an image without a numeric "FOCUS", a deleted image, or busy. */
static int propagateConfig(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (refuseWhenBusy(interp, m, "propagateConfig")) return 1;
    if (refuseWhenGone(interp, m, "propagateConfig")) return 1;
    int code = m->propagateConfig();
    if (code == 0) return 0;
    if (*m->errorText()) return m->setErrMsg(interp, "propagateConfig", m->errorText());
    return m->setErrMsg(interp, "propagateConfig", mirvexFormat("Error %d\n", code).c_str());
}

/* generateMask -- "s generateMask" (any arguments): rebuilds the region mask, the curvature
 *     solver and the pupil mask from the current mask radii and obscuration.
 * Results: 0; 1 when busy, a sub-array was deleted or the solver cannot be allocated (then
 *     solvePoisson refuses until a generateMask succeeds). */
static int generateMask(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (refuseWhenBusy(interp, m, "generateMask")) return 1;
    if (refuseWhenGone(interp, m, "generateMask")) return 1;
    int st = 0;
    const int rc = m->generateMask();
    return m->checkNumericalError(interp, &st, "generateMask", rc ? m->errorText() : "", rc);
}

// ---------------------------------------------------------------------------------------------
// Optical configuration

/* fRatio -- "s fRatio" reports the focal ratio; "s fRatio f" sets it, f > 0.1.
 * Results: KEL_RESULT_SET with "%g"; 0 after a change; 1 after an error: "Mirvex: fRatio;
 *     Expecting floating point arg, got F\n" (after Tcl's parse message), "... f ratio must be
 *     greater than 0.1\n", "... Expected 0 or 1 args\n"; busy.  An error changes nothing. */
static int fRatio(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->fRatio())));
    if (argc != 3) return m->reportError(interp, 1, "fRatio", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "fRatio")) return 1;
    double f;
    if (int st = parseDouble(interp, m, "fRatio", argv[2], &f)) return st;
    if (f <= 0.1) return m->reportError(interp, 1, "fRatio", "f ratio must be greater than 0.1");
    m->setFRatio(float(f));
    return 0;
}

/* telescopeDiam -- "s telescopeDiam" reports the telescope diameter (m); "s telescopeDiam d"
 *     sets it, d >= 1.0e-5.
 * Results: as fRatio, with "telescope diameter must not be less than 1.0e-5 m". */
static int telescopeDiam(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->telescopeDiam())));
    if (argc != 3) return m->reportError(interp, 1, "telescopeDiam", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "telescopeDiam")) return 1;
    double d;
    if (int st = parseDouble(interp, m, "telescopeDiam", argv[2], &d)) return st;
    if (d < 1.0e-5) return m->reportError(interp, 1, "telescopeDiam", "telescope diameter must not be less than 1.0e-5 m");
    m->setTelescopeDiam(float(d));
    return 0;
}

/* obscurationRatio -- "s obscurationRatio" reports the central obscuration (fraction of the
 *     pupil radius); "s obscurationRatio e", 0 <= e < 1, sets it and re-creates the basis, the
 *     coefficient vectors (zero) and the fitter; the signal mask follows at the next
 *     "maskRad" + "generateMask" or new radius.
 * Results: as fRatio, with "Obscuration must be greater or equal 0, and less than 1", or a
 *     message when the pupil annulus would hold fewer pixels than Zernike terms.
 * Side effects: hands events while the fitter is built. */
static int obscurationRatio(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->obscurationRatio())));
    if (argc != 3) return m->reportError(interp, 1, "obscurationRatio", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "obscurationRatio")) return 1;
    double e;
    if (int st = parseDouble(interp, m, "obscurationRatio", argv[2], &e)) return st;
    if (!(e >= 0.0 && e < 1.0))
        return m->reportError(interp, 1, "obscurationRatio", "Obscuration must be greater or equal 0, and less than 1");
    if (refuseWhenGone(interp, m, "obscurationRatio")) return 1;
    int rc;
    {
        Mirvex::Busy b(m, "obscurationRatio");
        rc = m->setObscurationRatio(float(e));
    }
    if (refuseWhenDeleted(interp, m, "obscurationRatio")) return 1;
    if (rc) return m->reportError(interp, 1, "obscurationRatio", m->errorText());
    return 0;
}

/* encoderZero -- "s encoderZero" reports the focus encoder reading at focus; "s encoderZero z"
 *     sets it (any number).
 * Results: as fRatio, without a range error. */
static int encoderZero(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->focusEncoderZero())));
    if (argc != 3) return m->reportError(interp, 1, "encoderZero", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "encoderZero")) return 1;
    double z;
    if (int st = parseDouble(interp, m, "encoderZero", argv[2], &z)) return st;
    m->setFocusEncoderZero(float(z));
    return 0;
}

/* encoderScale -- "s encoderScale" reports the length per focus encoder unit (m); "s
 *     encoderScale s" sets it (any number).
 * Results: as encoderZero. */
static int encoderScale(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->focusEncoderScale())));
    if (argc != 3) return m->reportError(interp, 1, "encoderScale", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "encoderScale")) return 1;
    double s;
    if (int st = parseDouble(interp, m, "encoderScale", argv[2], &s)) return st;
    m->setFocusEncoderScale(float(s));
    return 0;
}

/* feedbackGain -- "s feedbackGain" reports the gain of the correction feedback; "s
 *     feedbackGain g" sets it, 0 <= g <= 1.
 * Results: as fRatio, with "Gain must be between 0 and 1, you asked for %g". */
static int feedbackGain(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->feedbackGain())));
    if (argc != 3) return m->reportError(interp, 1, "feedbackGain", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "feedbackGain")) return 1;
    double g;
    if (int st = parseDouble(interp, m, "feedbackGain", argv[2], &g)) return st;
    if (!(g >= 0.0 && g <= 1.0) || m->setFeedbackGain(float(g)))
        return m->reportError(interp, 1, "feedbackGain",
                              mirvexFormat("Gain must be between 0 and 1, you asked for %g", g).c_str());
    return 0;
}

/* pixelSize -- "s pixelSize" reports the detector pixel size (m); "s pixelSize p" sets it, p > 0.
 * Results: as fRatio, with "Pixel size must be greater  0". */
static int pixelSize(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->pixelSize())));
    if (argc != 3) return m->reportError(interp, 1, "pixelSize", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "pixelSize")) return 1;
    double p;
    if (int st = parseDouble(interp, m, "pixelSize", argv[2], &p)) return st;
    if (!(p > 0.0)) return m->reportError(interp, 1, "pixelSize", "Pixel size must be greater  0");
    m->setPixelSize(float(p));
    return 0;
}

/* signalSumClipLevel -- "s signalSumClipLevel" reports the clip level of the sum image (a
 *     fraction of its median over the signal region); "s signalSumClipLevel c" sets it (any value).
 * Results: KEL_RESULT_SET with "%g"; 0; 1 with the framework's parse message, or "Mirvex:
 *     signalSumClipLevel; Expected 0 or 1 args\n". */
static int signalSumClipLevel(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->signalSumClipLevel())));
    if (argc != 3) return m->reportError(interp, 1, "signalSumClipLevel", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "signalSumClipLevel")) return 1;
    int st = 0;
    float c;
    if (m->getFloat(interp, &st, &c, argv[2], "signalSumClipLevel")) return st;
    m->setSignalSumClipLevel(c);
    return 0;
}

/* vqPupilRad -- "s vqPupilRad" reports the defocused pupil radius on the detector (m), used
 *     when independentPupilDiam is 1; "s vqPupilRad r" sets it, r > 0.
 * Results: KEL_RESULT_SET with "%g"; 0; 1 with the framework's parse message, "NAME
 *     vqPupilRad: Wavefront radius must be greater than 0 m" or "... Expected 0 or 1 args". */
static int vqPupilRad(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->getVqPupilRad())));
    if (argc != 3) return m->setErrMsg(interp, "vqPupilRad", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "vqPupilRad")) return 1;
    int st = 0;
    float r;
    if (m->getFloat(interp, &st, &r, argv[2], "vqPupilRad")) return st;
    if (!(r > 0.0f) || m->setVqPupilRad(r))
        return m->setErrMsg(interp, "vqPupilRad", "Wavefront radius must be greater than 0 m");
    return 0;
}

// Shared by independentPupilDiam and rejectCommonModeTilt: "%d" of the flag, or sets it (1 for
// any nonzero integer).
static int flagWord(Tcl_Interp* interp, Mirvex* m, int argc, const char* argv[], const char* cmd, int value,
                    int (Mirvex::*set)(int))
{
    if (argc == 2) return setText(interp, std::to_string(value));
    if (argc != 3) return m->setErrMsg(interp, cmd, zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, cmd)) return 1;
    int st = 0, v;
    if (m->getInt(interp, &st, &v, argv[2], cmd)) return st;
    (m->*set)(v);
    return 0;
}

/* independentPupilDiam -- "s independentPupilDiam ?v?": 1 takes the defocused pupil radii from
 *     vqPupilRad / pixelSize instead of the focus positions.
 * Results: KEL_RESULT_SET with "%d"; 0; 1 with the parse message or "... Expected 0 or 1 args". */
static int independentPupilDiam(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    return flagWord(interp, m, argc, argv, "independentPupilDiam", m->getIndependentPupilDiam(),
                    &Mirvex::setIndependentPupilDiam);
}

/* rejectCommonModeTilt -- "s rejectCommonModeTilt ?v?": 1 makes computeSignal move both
 *     images' centres by their mean mapped centroid, for the next mapping.
 * Results: as independentPupilDiam. */
static int rejectCommonModeTilt(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    return flagWord(interp, m, argc, argv, "rejectCommonModeTilt", m->getRejectCommonModeTilt(),
                    &Mirvex::setRejectCommonModeTilt);
}

/* smoothingStd -- "s smoothingStd" (also "s wavefrontSmoothing") reports the smoothing
 *     parameter, which is only stored; "s smoothingStd v" sets it, v >= 0.5.
 * Results: KEL_RESULT_SET with "%g"; 0; 1 with "Mirvex: smoothingStd; Expecting floating point
 *     arg, got V\n" (after the parse message), "... smoothing must be greater than 0.5\n" or
 *     "... Expected 0 or 1 args\n". */
static int smoothingStd(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc == 2) return setText(interp, mirvexFormat("%g", double(m->getSmoothingStd())));
    if (argc != 3) return m->reportError(interp, 1, "smoothingStd", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "smoothingStd")) return 1;
    int st = 0;
    float v;
    if (m->getFloat(interp, &st, &v, argv[2], "smoothingStd"))
        return m->reportError(interp, st, "smoothingStd", (std::string(notAFloat) + argv[2]).c_str());
    if (m->setSmoothingStd(v)) return m->reportError(interp, 1, "smoothingStd", "smoothing must be greater than 0.5");
    return 0;
}

/* correctionMode -- "s correctionMode": "z" (Zernike mode) or "w" (raw-wavefront mode).
 * Results: KEL_RESULT_SET; 1 with "Mirvex: correctionMode; Expected 0 or 1 args\n" for any
 *     argument. */
static int correctionMode(Tcl_Interp* interp, KelTclObject* obj, int argc, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc != 2) return m->reportError(interp, 1, "correctionMode", zeroOrOneArgs);
    return setText(interp, std::string(1, m->getCorrectionMode()));
}

// ---------------------------------------------------------------------------------------------
// Zernike terms

/* lastCorrectedZern -- "s lastCorrectedZern ?n?": the highest term fed back into the
 *     corrections; n is clamped to 0..24.
 * Results: KEL_RESULT_SET with "%d"; 0; 1 with the parse message or "... Expected 0 or 1 args". */
static int lastCorrectedZern(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    int st = 0;
    if (argc == 2) return m->setReturn(interp, &st, m->lastCorrectedZern());
    if (argc != 3) return m->setErrMsg(interp, "lastCorrectedZern", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "lastCorrectedZern")) return 1;
    int n;
    if (m->getInt(interp, &st, &n, argv[2], "lastCorrectedZern")) return st;
    m->setLastCorrectedZern(n);
    return 0;
}

/* numZern -- "s numZern ?n?": the number of Zernike terms (clamped to 1..380); a new value
 *     re-creates the basis, the coefficient vectors (zero) and the fitter.
 * Results: KEL_RESULT_SET with "%d"; 0; 1 with the parse message, "... Expected 0 or 1 args",
 *     or a message when the pupil annulus holds fewer pixels than n (nothing changes).
 * Side effects: hands events while the fitter is built. */
static int numZern(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    int st = 0;
    if (argc == 2) return m->setReturn(interp, &st, m->numZern());
    if (argc != 3) return m->setErrMsg(interp, "numZern", zeroOrOneArgs);
    if (refuseWhenBusy(interp, m, "numZern")) return 1;
    int n;
    if (m->getInt(interp, &st, &n, argv[2], "numZern")) return st;
    if (refuseWhenGone(interp, m, "numZern")) return 1;
    int rc;
    {
        Mirvex::Busy b(m, "numZern");
        rc = m->setNumZern(n);
    }
    if (refuseWhenDeleted(interp, m, "numZern")) return 1;
    if (rc) return m->setErrMsg(interp, "numZern", m->errorText());
    return 0;
}

/* getZernike -- "s getZernike" (any arguments): "%.4g " of fit[i] + corrected[i] for every term,
 *     the total wavefront measured so far.
 * Results: KEL_RESULT_SET. */
static int getZernike(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    Vector<float>* f = m->getZernikeFit();
    Vector<float>* c = m->getZernikeCorrected();
    int st = 0;
    return m->setReturn(interp, &st, coefficientText(*f, c).c_str());
}

/* getZernikeResidual -- "s getZernikeResidual": "%.4g " of the last fit's coefficients.
 * Results: KEL_RESULT_SET. */
static int getZernikeResidual(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    int st = 0;
    return m->setReturn(interp, &st, coefficientText(*m->getZernikeFit(), nullptr).c_str());
}

/* getZernikeCorrected -- "s getZernikeCorrected": "%.4g " of the accumulated corrections.
 * Results: KEL_RESULT_SET. */
static int getZernikeCorrected(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    int st = 0;
    return m->setReturn(interp, &st, coefficientText(*m->getZernikeCorrected(), nullptr).c_str());
}

/* resetProc -- "s reset" (any arguments): zeroes the fitted and the accumulated coefficients
 *     (in raw-wavefront mode also the accumulated wavefront).
 * Results: 0; 1 when busy (or, in raw-wavefront mode, a sub-array was deleted). */
static int resetProc(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (refuseWhenBusy(interp, m, "reset")) return 1;
    if (m->getCorrectionMode() == 'w' && refuseWhenGone(interp, m, "reset")) return 1;
    m->reset();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Images and processing

/* setVqImage -- "s setVqImage n IMAGE": attaches the image object IMAGE (class VqImage) as
 *     image n (1 or 2); the sensor deletes it with itself.  One image may fill both slots.
 * Results: 0; 1 with the parse message, or "NAME setVqImage: Must be image 1 or 2", "... Object
 *     X was not defined", "... Object X was of class C, should be class VqImage", "... Image X is
 *     already attached to sensor S; ...", busy; "NAME vqImageProc: Expect 2 args 'image number'
 *     and 'image name'" for another argument count. */
static int setVqImage(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (argc != 4) return m->setErrMsg(interp, "vqImageProc", "Expect 2 args 'image number' and 'image name'");
    if (refuseWhenBusy(interp, m, "setVqImage")) return 1;
    int st = 0, n;
    if (m->getInt(interp, &st, &n, argv[2], "setVqImage")) return st;
    if (n != 1 && n != 2) return m->setErrMsg(interp, "setVqImage", "Must be image 1 or 2");
    KelTclObject* o = getKelTclObject(interp, argv[3]);
    if (!o) return m->setErrMsg(interp, "setVqImage", (std::string("Object ") + argv[3] + " was not defined").c_str());
    if (!o->matchClass("VqImage"))
        return m->setErrMsg(interp, "setVqImage",
                            (std::string("Object ") + argv[3] + " was of class " + o->classString() +
                             ", should be class VqImage").c_str());
    if (m->setVqImage(n, static_cast<VqImage*>(o))) return m->setErrMsg(interp, "setVqImage", m->errorText());
    return 0;
}

// The frame of the three processing words: busy and deleted-object checks, the image status
// (status(1)) when asked, the computation under the busy guard, then its code.
static int runStep(Tcl_Interp* interp, Mirvex* m, const char* cmd, int needImages, int (Mirvex::*step)())
{
    if (refuseWhenBusy(interp, m, cmd)) return 1;
    if (refuseWhenGone(interp, m, cmd)) return 1;
    int st = 0;
    if (needImages && m->testForError(interp, &st, cmd, m->status(1))) return st;
    int code;
    {
        Mirvex::Busy b(m, cmd);
        code = (m->*step)();
    }
    if (refuseWhenDeleted(interp, m, cmd)) return 1;
    return m->checkNumericalError(interp, &st, cmd, m->errorText(), code);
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
static int computeSignal(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    return runStep(interp, m, "computeSignal", 1,
                   m->getCorrectionMode() == 'z' ? &Mirvex::computeSignal : &Mirvex::computeSignalUsingRawWavefront);
}

/* solvePoisson -- "s solvePoisson" (any arguments): integrates the signal with the curvature
 *     solver into "NAME:wavefront", scaled to metres and (Zernike mode) zero outside the pupil.
 * Results: 0; 1 with the image status codes as computeSignal, "NAME solvePoisson:
 *     solvePoisson::Tried to do integration before defining mask (error code 3)" (also on
 *     stderr), a physical scale or "FOCUS" that cannot be used, busy, deleted objects.
 * Side effects: hands one event after passing the signal to the solver. */
static int solvePoisson(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    return runStep(interp, static_cast<Mirvex*>(obj), "solvePoisson", 1, &Mirvex::solvePoisson);
}

/* zernikeFit -- "s zernikeFit" (any arguments): fits the wavefront with the Zernike terms
 *     (nothing in raw-wavefront mode, where the fit is made when asked for).
 * Results: 0; 1 with "NAME zernikeFit:  (error code 1)" before the radius is set (and
 *     "Mirvex::zernikeFit; internal error (null object)\n" on stderr), busy, deleted objects.
 * Side effects: hands one event after the fit. */
static int zernikeFit(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    return runStep(interp, static_cast<Mirvex*>(obj), "zernikeFit", 0, &Mirvex::zernikeFit);
}

/* signalRms -- "s signalRms" (any arguments): "%g %g", the mean square signal over the signal
 *     region and over the two boundary rings together.
 * Results: KEL_RESULT_SET; 1 when busy or a sub-array was deleted.
 * Side effects: hands events after each partial sum. */
static int signalRms(Tcl_Interp* interp, KelTclObject* obj, int, const char*[])
{
    Mirvex* m = static_cast<Mirvex*>(obj);
    if (refuseWhenBusy(interp, m, "signalRms")) return 1;
    if (refuseWhenGone(interp, m, "signalRms")) return 1;
    float inner = 0.0f, outer = 0.0f;
    {
        Mirvex::Busy b(m, "signalRms");
        m->signalRms(&inner, &outer);
    }
    if (refuseWhenDeleted(interp, m, "signalRms")) return 1;
    return setText(interp, mirvexFormat("%g %g", double(inner), double(outer)));
}

// ---------------------------------------------------------------------------------------------

void Mirvex::initCommandHash()
{
    hash.addPointer("error", ::mirvexErrorProc);
    hash.addPointer("info", ::mirvexInfoProc);
    hash.addPointer("arraySize", ::arraySize);
    hash.addPointer("wavefrontRad", ::wavefrontRad);
    hash.addPointer("fRatio", ::fRatio);
    hash.addPointer("telescopeDiam", ::telescopeDiam);
    hash.addPointer("obscurationRatio", ::obscurationRatio);
    hash.addPointer("encoderZero", ::encoderZero);
    hash.addPointer("encoderScale", ::encoderScale);
    hash.addPointer("feedbackGain", ::feedbackGain);
    hash.addPointer("pixelSize", ::pixelSize);
    hash.addPointer("signalSumClipLevel", ::signalSumClipLevel);
    hash.addPointer("lastCorrectedZern", ::lastCorrectedZern);
    hash.addPointer("numZern", ::numZern);
    hash.addPointer("maskRad", ::maskRad);
    hash.addPointer("independentPupilDiam", ::independentPupilDiam);
    hash.addPointer("rejectCommonModeTilt", ::rejectCommonModeTilt);
    hash.addPointer("vqPupilRad", ::vqPupilRad);
    hash.addPointer("getZernike", ::getZernike);
    hash.addPointer("getZernikeResidual", ::getZernikeResidual);
    hash.addPointer("getZernikeCorrected", ::getZernikeCorrected);
    hash.addPointer("signalRms", ::signalRms);
    hash.addPointer("correctionMode", ::correctionMode);
    hash.addPointer("wavefrontSmoothing", ::smoothingStd);
    hash.addPointer("smoothingStd", ::smoothingStd);
    hash.addPointer("setVqImage", ::setVqImage);
    hash.addPointer("propagateConfig", ::propagateConfig);
    hash.addPointer("generateMask", ::generateMask);
    hash.addPointer("computeSignal", ::computeSignal);
    hash.addPointer("reset", ::resetProc);
    hash.addPointer("solvePoisson", ::solvePoisson);
    hash.addPointer("zernikeFit", ::zernikeFit);
    hash_defined = 1;
}
