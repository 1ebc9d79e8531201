// mirvex.h -- Mirvex: the scripting object of one curvature wavefront sensor, and mirvexCmd, the
// command "vq_mirvex NAME ?MODE?" that creates it (MODE beginning with w: raw-wavefront mode,
// anything else or none: Zernike mode).
//
// A sensor owns the named float arrays "NAME:signal", "NAME:im1", "NAME:im2", "NAME:sum",
// "NAME:wavefront" (in raw-wavefront mode also "NAME:gradx", "NAME:grady", "NAME:first",
// "NAME:second", "NAME:subwave") and the mask arrays "NAME:mask", "NAME:pupil_mask"; they are
// 2 x 2 and zero until the pupil radius is set, which sizes them, builds the Zernike fitter, the
// region mask and the curvature solver (mirvexFunc.cc).  The pupil centre is element (0, 0) of
// every array.  Attaching an image (setVqImage) hands it to the sensor, which deletes it with
// itself; one image may fill both slots of one sensor but is refused by a second sensor.
//
// Ownership and safety: the sensor holds (Tcl_Preserve) its arrays and images, so a script that
// deletes one of them by name leaves no dangling pointer; the next subcommand that needs it fails
// with a message naming it (a deleted image counts as detached from then on).  computeSignal,
// solvePoisson, zernikeFit, signalRms and the set-ups run by wavefrontRad, numZern and
// obscurationRatio hand pending events to Tcl (Tcl_DoOneEvent(-1), never waiting); while one of
// them runs the sensor is busy: its event handlers may read the sensor, but every subcommand that
// would change it or start another computation, and "NAME delete", fail with "busy in WORD".  A
// sensor whose command is deleted while busy keeps its memory until the computation is over,
// which then fails with "the sensor was deleted while it ran".
//
// Subcommand errors reach the script as the interpreter's result and errorInfo in one of three
// forms: "Mirvex: WORD; MESSAGE\n" appended (reportError), "NAME WORD: MESSAGE" (setErrMsg), or
// "NAME WORD: MESSAGE (error code CODE)" for the processing steps (codes below).
#pragma once
#include <string>
#include <tcl.h>
#include "arrays/ArrayT.h"
#include "vectors/VectorT.h"
#include "tessel.h"

class Zernike;
class LsqFitZern;
class PoissonVq;
class MaskArray;
class VqImage;

int mirvexCmd(ClientData clientData, Tcl_Interp* interp, int argc, const char* argv[]);
// printf-style text of any length (messages quote arguments in full).
std::string mirvexFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The derivative maps of the raw-wavefront mode from the accumulated wavefront S, for every
// element (i, j) of gx's bounds: gx, gy the central differences, first the five-point Laplacian,
// second the determinant of the second differences, scaled to the unit pupil (R, R, R^2, R^4).
// S must hold one element more than gx on every side; gy, first and second have gx's bounds.
void rawWavefrontMaps(const Array<float>& S, int R, Array<float>& gx, Array<float>& gy, Array<float>& first,
                      Array<float>& second);
// Maps two images into out1 and out2 exactly as im1.getMappedImage(out1, ...) followed by
// im2.getMappedImage(out2, ...) would (vqimageMap.cc), in one pass that evaluates the Zernike
// derivatives once for both when the images share overSample and the outputs their bounds.  Hands
// one pending event per row and image.  The counts of negative weights go to *count1, *count2
// (-1 for an image without a numeric "FOCUS").  Returns 0.
int mapImagePair(VqImage& im1, Array<float>& out1, VqImage& im2, Array<float>& out2, int a, float N, int R,
                 float z, float s, float D, Zernike& basis, Vector<float>& coef, int n, float e,
                 const MaskArray& mask, int* count1, int* count2);
// The same for the gradient form of the raw-wavefront mode (vqimageGradMap.cc): exactly what
// im1.getMappedImage(out1, ..., gx, gy, first, second, mask) followed by the same for im2 would
// give, in one pass that reads the four maps once for both images when they share overSample and
// the outputs their bounds.  One pending event per row and image; counts as mapImagePair's.
int mapGradPair(VqImage& im1, Array<float>& out1, VqImage& im2, Array<float>& out2, int a, float N, int R, float z,
                float s, float D, const Array<float>& gx, const Array<float>& gy, const Array<float>& first,
                const Array<float>& second, const MaskArray& mask, int* count1, int* count2);
// Out-of-memory handler: "New handler: out of memory\n" on stderr, then abort.  Not installed.
void new_handle();

// Codes of the processing steps.  MirvexFailed leaves its message on stderr only (the clip's and
// the fit's own texts); with the others errorText() says what went wrong.
enum MirvexCode {
    MirvexFailed = 1,        // no signal-region pixels (clipImage), or no usable fitter (zernikeFit)
    MirvexNoLight = 2,       // the sum image is dark or not finite over the signal region
    MirvexNoSolver = 3,      // integration before the mask and solver exist
    MirvexNoFocus = 4,       // an image without a numeric "FOCUS" header value
    MirvexBadScale = 5,      // a transfer, gradient or physical scale that cannot be formed
    MirvexRawGrid = 6,       // raw-wavefront arrays that cannot take the differences
    MirvexGridTooSmall = 7,  // pupil arrays that would leave the solver's grid
    MirvexTooFewPixels = 8,  // a pupil annulus with fewer pixels than Zernike terms
    MirvexGone = 9,          // an attached image or a sub-array was deleted by name
    MirvexNoMemory = 10,     // an array, the fitter or the solver could not be allocated
    MirvexConfigBase = 1048592   // setVqPupilRad's refusal; +1, +2: propagateConfig's missing images
};

class Mirvex : public KelTclObject {
public:
    Mirvex(Tcl_Interp* interp, const char* name, char mode);

    void deletePhase1() override;   // names go at once; memory when nothing runs any longer
    ~Mirvex() override;
    KelTclProc* get_action(const char* word) override;   // own table, then the framework's
    // 0 for level <= 0; else 4097 image 1 missing, 4098 image 2 missing, 4099 both missing.
    int status(int level) const override;
    int listCommands(Tcl_Interp* interp) override;
    static void initCommandHash();

    // Only for st 1: appends "Mirvex: cmd; msg\n" to the result and errorInfo.  Returns st.
    int reportError(Tcl_Interp* interp, int st, const char* cmd, const char* msg);

    // Configuration.
    float getVqPupilRad() const { return vqPupilRad; }
    int getRejectCommonModeTilt() const { return rejectCommonModeTilt; }
    int getIndependentPupilDiam() const { return independentPupilDiam; }
    char getCorrectionMode() const { return correctionMode; }
    float getSmoothingStd() const { return smoothingStd; }
    int getMaskRad(float* a, float* b, float* c, float* d) const;
    int lastCorrectedZern() const { return lastCorrectedZern_; }
    int arraySize() const { return arraySize_; }
    float pixelSize() const { return pixelSize_; }
    int numZern() const { return numZern_; }
    float feedbackGain() const { return feedbackGain_; }
    float signalSumClipLevel() const { return signalSumClipLevel_; }
    float focusEncoderScale() const { return focusEncoderScale_; }
    float focusEncoderZero() const { return focusEncoderZero_; }
    float obscurationRatio() const { return obscurationRatio_; }
    float telescopeDiam() const { return telescopeDiam_; }
    float fRatio() const { return fRatio_; }
    int wavefrontRad() const { return wavefrontRad_; }
    float getDefocusRad1() const { return defocusRad1; }
    float getDefocusRad2() const { return defocusRad2; }
    int getHalf() const { return half; }
    int getOrigin() const { return origin; }
    VqImage* getImage(int n) const { return n == 1 ? image1 : n == 2 ? image2 : nullptr; }

    void setFRatio(float v) { fRatio_ = v; }
    void setTelescopeDiam(float v) { telescopeDiam_ = v; }
    void setFocusEncoderZero(float v) { focusEncoderZero_ = v; }
    void setFocusEncoderScale(float v) { focusEncoderScale_ = v; }
    void setPixelSize(float v) { pixelSize_ = v; }
    void setSignalSumClipLevel(float v) { signalSumClipLevel_ = v; }
    int setSmoothingStd(float v);            // 0 stored; 1 refused (v < 0.5)
    int setIndependentPupilDiam(int v);      // stores 1 for nonzero v; 0
    int setRejectCommonModeTilt(int v);      // stores 1 for nonzero v; 0
    int setVqPupilRad(float v);              // 0 stored; MirvexConfigBase refused (v < 0)
    // The next two re-create basis, coefficient vectors and fitter at once (handing events).
    // They return 0, or MirvexTooFewPixels / MirvexGridTooSmall (errorText() says why) with
    // nothing changed: the pupil annulus must hold at least as many pixels as terms; or
    // MirvexNoMemory when basis or fitter cannot be allocated (nothing changed either).
    int setObscurationRatio(float v);
    int setNumZern(int n);                   // n clamped to 1..380
    int setFeedbackGain(float g);            // 0 stored; 1 refused (g < 0, g > 1, not a number)
    void setLastCorrectedZern(int n);        // clamped to 0..24
    // n 1 or 2: attaches img (null detaches); 0.  1 for another n.  2 when img is attached to
    // another sensor (errorText() names it).  The sensor holds the image from now on.
    int setVqImage(int n, VqImage* img);

    // Geometry, masks and configuration check (mirvexFunc.cc).
    // Sizes everything for the radius R (pending changes are carried out even when R is the
    // current radius).  0; or MirvexGridTooSmall when the fourth mask radius would make the
    // pupil arrays leave the working grid, MirvexTooFewPixels when the annulus cannot carry the
    // fit: both refuse R and change nothing; MirvexNoMemory when an array, the fitter or the
    // solver cannot be allocated: the old radius is restored with its fitter and solver (the
    // arrays come back zero-filled).  Hands events while building the fitter.
    int setWavefrontRad(int R);
    // Carries out the pending flags; 0, or MirvexNoMemory (errorText() names what) with the
    // flags of the unfinished steps still set and the old basis and fitter kept.
    int allocSpace();
    int setMaskRad();                        // the default radii; 0
    int setMaskRad(float a, float b, float c, float d);   // 0, or 1 at the first decreasing pair
    int generateMask();                      // mask codes, solver, pupil mask; 0 or MirvexNoMemory
    // 0; 10 pixel size not positive, 14 focal ratio below 1; MirvexConfigBase + 1 (+ 2) image 1
    // (2) missing; MirvexNoFocus for an image without a numeric "FOCUS" (the radius is then
    // needed).  Writes "WARNING PUPIL RADIUS DISAGREEMENT\n" on stderr (see mirvexFunc.cc).
    int propagateConfig();

    // Signal, integration and fit (mirvexFunc.cc); each returns 0 or a MirvexCode.  The callers
    // check that both images are attached.
    int computeSignal();
    // The raw-wavefront signal: smooths the wavefront (gaussFilter(2)), adds it times the gain
    // to subwave, takes the derivative maps gradx, grady, first, second from subwave, writes the
    // dumps "spec1", "spec3" (and "td.before", "td.after"), "wavefront", "xgrad", "ygrad",
    // "first", "second" as raw files into the working directory, maps each image with its own
    // transfer scale R / defocus radius through the maps, then clips the sum and forms the
    // signal.  Refuses, with nothing changed: arrays not sized for the differences (radius not
    // set, or a third mask radius whose gradient arrays reach the edge of subwave: MirvexRawGrid),
    // a missing "FOCUS", a defocus radius or gradient scale that cannot be formed.
    int computeSignalUsingRawWavefront();
    int clipImage(Array<float>* sum);
    int solvePoisson();
    int zernikeFit();
    int signalRms(float* inner, float* outer);
    void reset();
    Vector<float>* getZernikeFit();
    Vector<float>* getZernikeCorrected();

    // What the last failing operation found, or "" (for the fixed messages it writes on stderr).
    const char* errorText() const { return errText.c_str(); }

    // Safety checks of the subcommands.  busyWith(): the word of the running computation, or null.
    const char* busyWith() const { return busy; }
    // Drops attached images that scripts have deleted and reports deleted or unusable
    // sub-arrays: 0 when all is well, else MirvexGone with errorText() naming the object.
    int checkObjects();

    // Marks the sensor busy with `word` for the lifetime of the guard.
    class Busy {
    public:
        Busy(Mirvex* m, const char* word) : m(m), prev(m->busy) { m->busy = word; }
        ~Busy() { m->busy = prev; }
    private:
        Mirvex* m;
        const char* prev;
    };

    static KelHash hash;
    static int hash_defined;

private:
    // Fields whose plain name is also the accessor's carry a trailing underscore.
    char correctionMode;
    int independentPupilDiam;
    int rejectCommonModeTilt;
    float vqPupilRad;
    int numZern_;
    int wavefrontRad_;
    float fRatio_;
    float telescopeDiam_;
    float obscurationRatio_;
    float focusEncoderZero_;
    float focusEncoderScale_;
    float pixelSize_;
    float signalSumClipLevel_;
    float feedbackGain_;
    float defocusRad1, defocusRad2;
    int arraySize_;
    int origin;
    int reallocArrays, radiusChanged, basisChanged;
    Zernike* zernike;
    int lastCorrectedZern_;
    VqImage* image1;
    VqImage* image2;
    KelArray* im1;
    KelArray* im2;
    KelArray* wavefront;
    KelArray* signal;
    KelArray* sum;
    float maskRad[4];
    KelArray* mask;
    KelArray* pupilMask;
    LsqFitZern* fitter;
    Vector<float>* fit;
    Vector<float>* corrected;
    float smoothingStd;
    KelArray* gradx;
    KelArray* grady;
    KelArray* first;
    KelArray* second;
    KelArray* subwave;
    PoissonVq* solver;
    int half;

    std::string errText;
    const char* busy;        // word of the running computation, null when idle
    int numericFreed;        // zernike, fit, corrected, fitter, solver already deleted

    KelArray* makeArray(Tcl_Interp* interp, const char* role, int code);
    void holdImage(VqImage** slot, VqImage* img);
    void freeNumeric();
    void releaseObjects();
    int fail(int code, const std::string& text) { errText = text; return code; }
    // Stores v in *field (the obscuration or the number of terms) and re-creates the basis, the
    // coefficient vectors and the fitter; out of memory (MirvexNoMemory) all stays as it was.
    template <class T>
    int rebuildBasis(T* field, T v);
    int sizeArray(KelArray* a, int lo, int hi);   // lo..hi square, zero-filled; 0 or MirvexNoMemory
    // The "FOCUS" value of attached image n into *focus; 0, or MirvexNoFocus with errorText().
    int focusOf(int n, float* focus);
    // Radius of the defocused pupil of an image at focus position `focus` (pixels).
    float defocusRadius(float focus) const;
    // The defocused radii of both images (focus positions focus1, focus2) into *r1, *r2.
    void defocusRadii(float focus1, float focus2, float* r1, float* r2) const;
    // MirvexBadScale for a defocused radius r (described by `what`) that gives no transfer scale.
    int refuseRadius(const char* what, float r, float focus1, float focus2);
    // 0 when image n at focus position `focus` has a finite gradient scale, else MirvexBadScale.
    int checkGradientScale(int n, float focus);
    // 0 when the raw-wavefront arrays can take the differences, else MirvexRawGrid.
    int checkRawGrid();
    // Pupil pixels of the fitter's annulus R e .. R, counted as the fitter counts them.
    static int annulusPixels(int R, float e);
    // 0 when a fitter for (R, e, n) can be built, else MirvexTooFewPixels with errorText().
    int checkFitterFits(int R, float e, int n);
    // The steps of computeSignal.  feedBack adds feedbackGain x the last fit to *next for the
    // corrected terms; checkCorrections refuses (MirvexBadScale) corrections that an image's
    // gradient scale cannot apply; setTransferScales gives both images ts when positive;
    // mapImages maps both into im1, im2 through the corrections; rejectTilt moves both centres
    // by the mean mapped centroid (g the mean defocused radius); formSignal forms sum (clipped)
    // and signal, or returns clipImage's code.
    void feedBack(Vector<float>* next) const;
    int checkCorrections(const Vector<float>& next, float focus1, float focus2);
    void setTransferScales(float ts);
    void mapImages();
    void rejectTilt(float g);
    int formSignal();
    // Typed views of a sub-array: its float elements, its mask.
    Array<float>& floats(KelArray* a) { return *a->getFloatArray(); }
    MaskArray& maskOf(KelArray* a) { return *a->getMaskArray(); }
};
