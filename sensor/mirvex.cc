// mirvex.cc -- Mirvex: construction, deletion, dispatch, the held objects and the configuration
// accessors.  The subcommand procedures are in mirvexCmd.cc, the computations in mirvexFunc.cc.
#include "mirvex.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include "methods/LsqFitZern.h"
#include "methods/Mask.h"
#include "methods/PoissonCurv.h"
#include "methods/Zernike.h"
#include "vqimage.h"

// The word table of every sensor, shared by all of them and filled once by initCommandHash, which
// the first constructor calls when hash_defined is still 0.
KelHash Mirvex::hash;
int Mirvex::hash_defined = 0;

// Formats in two passes: a vsnprintf into a null buffer measures the text, then a second pass
// writes into a string of that size. va_copy is needed because the first pass consumes ap. A
// negative count (encoding error) gives an empty string.
std::string mirvexFormat(const char* f, ...)
{
    va_list ap, aq;
    va_start(ap, f);
    va_copy(aq, ap);
    int n = std::vsnprintf(nullptr, 0, f, ap);
    va_end(ap);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    // n + 1 lets vsnprintf write its terminating null into the slot std::string keeps after its
    // last character, so all n characters are written.
    if (n > 0) std::vsnprintf(&s[0], size_t(n) + 1, f, aq);
    va_end(aq);
    return s;
}

// Every sensor alive in the process, so that an image attached to one is refused by another.
static std::vector<Mirvex*>& sensors()
{
    // A function-local static, built on first use, so it exists before the first sensor registers
    // itself.
    static std::vector<Mirvex*> list;
    return list;
}

KelArray* Mirvex::makeArray(Tcl_Interp* interp, const char* role, int code)
{
    std::string n = std::string(getName()) + ":" + role;
    KelArray* a = new KelArray(interp, n.c_str(), code, 0, 1, 0, 1);
    // The preserve here pairs with the release in releaseObjects.
    a->preserve();   // released by our destructor (or deletePhase1), so the memory outlives a rename
    return a;
}

// Only 'w' selects raw-wavefront mode; any other mode byte is stored as 'z'. In 'z' mode gradx,
// grady, first, second and subwave stay null, and releaseObjects, checkObjects and deletePhase1
// skip null entries.
Mirvex::Mirvex(Tcl_Interp* interp, const char* name, char mode)
    : KelTclObject(interp, name, "Mirvex"), correctionMode(mode == 'w' ? 'w' : 'z'),
      independentPupilDiam(0), rejectCommonModeTilt(0), vqPupilRad(0.0f), numZern_(25), wavefrontRad_(0),
      fRatio_(0.0f), telescopeDiam_(0.0f), obscurationRatio_(0.0f), focusEncoderZero_(0.0f),
      focusEncoderScale_(0.0f), pixelSize_(0.0f), signalSumClipLevel_(0.5f), feedbackGain_(0.33f),
      defocusRad1(0.0f), defocusRad2(0.0f), arraySize_(0), origin(0), reallocArrays(0), radiusChanged(0),
      basisChanged(0), zernike(nullptr), lastCorrectedZern_(1), image1(nullptr), image2(nullptr), im1(nullptr),
      im2(nullptr), wavefront(nullptr), signal(nullptr), sum(nullptr), maskRad{0.0f, 0.0f, 1.1f, 1.3f},
      mask(nullptr), pupilMask(nullptr), fitter(nullptr), fit(nullptr), corrected(nullptr), smoothingStd(2.0f),
      gradx(nullptr), grady(nullptr), first(nullptr), second(nullptr), subwave(nullptr), solver(nullptr),
      half(0), busy(nullptr), numericFreed(0)
{
    if (!hash_defined) initCommandHash();
    // The basis and vectors are sized for the default 25 terms. fitter and solver stay null until
    // allocSpace builds them for a radius.
    zernike = new Zernike(numZern_);
    fit = new Vector<float>(1, numZern_);
    corrected = new Vector<float>(1, numZern_);
    signal = makeArray(interp, "signal", VarFloat);
    im1 = makeArray(interp, "im1", VarFloat);
    im2 = makeArray(interp, "im2", VarFloat);
    sum = makeArray(interp, "sum", VarFloat);
    wavefront = makeArray(interp, "wavefront", VarFloat);
    if (correctionMode == 'w') {
        gradx = makeArray(interp, "gradx", VarFloat);
        grady = makeArray(interp, "grady", VarFloat);
        first = makeArray(interp, "first", VarFloat);
        second = makeArray(interp, "second", VarFloat);
        subwave = makeArray(interp, "subwave", VarFloat);
    }
    mask = makeArray(interp, "mask", VarMask);
    pupilMask = makeArray(interp, "pupil_mask", VarMask);
    sensors().push_back(this);
}

void Mirvex::freeNumeric()
{
    // The flag makes a second call a no-op, because deletePhase1 and the destructor may both call
    // this.
    if (numericFreed) return;
    numericFreed = 1;
    delete zernike;
    delete fit;
    delete corrected;
    delete fitter;
    delete solver;
    zernike = nullptr;
    fit = corrected = nullptr;
    fitter = nullptr;
    solver = nullptr;
}

void Mirvex::releaseObjects()
{
    // The pointers are copied and the fields nulled before any release, so no field still points
    // at an object that a release may free.
    KelTclObject* held[] = {image1, image2, im1, im2, sum, wavefront, mask,
                            pupilMask, signal, gradx, grady, first, second, subwave};
    image1 = image2 = nullptr;
    im1 = im2 = sum = wavefront = mask = pupilMask = signal = nullptr;
    gradx = grady = first = second = subwave = nullptr;
    for (KelTclObject* o : held)
        if (o) o->release();
}

void Mirvex::deletePhase1()
{
    if (isDeleted()) return;
    // An image that fills both slots is scheduled for deletion once. It is still released twice,
    // matching the two holds taken by holdImage.
    KelTclObject* owned[] = {image1, image2 == image1 ? nullptr : image2, im1, im2, sum, wavefront, mask,
                             pupilMask, signal, gradx, grady, first, second, subwave};
    for (KelTclObject* o : owned)
        if (o) o->deleteEventually();
    // A computation of ours that handed events to the handler deleting us still works on these
    // objects: they go with our memory, after it has returned.
    if (!busy) {
        // When idle, the numeric objects and holds go now. When busy, the destructor does this
        // after the computation has returned.
        freeNumeric();
        releaseObjects();
    }
    KelTclObject::deletePhase1();   // may free this object at once
}

Mirvex::~Mirvex()
{
    // After deletePhase1 has run, both calls do nothing: numericFreed is set and the fields are
    // null. Leaving the list stops setVqImage from comparing against this sensor.
    freeNumeric();
    releaseObjects();
    std::vector<Mirvex*>& list = sensors();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == this) {
            list.erase(list.begin() + long(i));
            break;
        }
}

/* refuseDelete -- "NAME delete" while a computation of the sensor runs.
 * Results: 1 with "NAME delete: busy in WORD; ...". */
static int refuseDelete(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argc;
    (void)argv;
    // Reached only through get_action while busy is set, so busyWith() is normally non-null here.
    Mirvex* m = static_cast<Mirvex*>(obj);
    std::string msg = std::string("busy in ") + (m->busyWith() ? m->busyWith() : "a computation") +
                      "; delete the sensor when it has finished";
    return m->setErrMsg(interp, "delete", msg.c_str());
}

KelTclProc* Mirvex::get_action(const char* word)
{
    // The sensor's own words come first. "delete" is not one of them, so it falls to the busy
    // check and then to the framework.
    if (KelTclProc* p = hash.getProc(word)) return p;
    if (busy && word && std::strcmp(word, "delete") == 0) return refuseDelete;
    return KelTclObject::get_action(word);
}

int Mirvex::status(int level) const
{
    if (level <= 0) return 0;
    // The codes combine bits: 4099 = 4097 | 4098, meaning both images are missing.
    if (!image1 && !image2) return 4099;
    if (!image1) return 4097;
    if (!image2) return 4098;
    return 0;
}

int Mirvex::listCommands(Tcl_Interp* interp)
{
    if (int rc = KelTclObject::listCommands(interp)) return rc;
    return appendCommandList(interp, "Mirvex", hash);
}

int Mirvex::reportError(Tcl_Interp* interp, int st, const char* cmd, const char* msg)
{
    // Statuses other than 1 pass through unchanged and add no text.
    if (st != 1) return st;
    std::string text = std::string("Mirvex: ") + (cmd ? cmd : "") + "; " + (msg ? msg : "") + "\n";
    Tcl_AddErrorInfo(interp, text.c_str());
    Tcl_AppendResult(interp, text.c_str(), nullptr);
    return st;
}

// ---------------------------------------------------------------------------------------------
// Held objects

void Mirvex::holdImage(VqImage** slot, VqImage* img)
{
    // Re-attaching the same image returns early, keeping exactly one hold per slot. The new image
    // is preserved before the old one is released.
    VqImage* old = *slot;
    if (old == img) return;
    if (img) img->preserve();   // one hold per slot, so an image in both slots is held twice
    *slot = img;
    if (old) old->release();
}

int Mirvex::setVqImage(int n, VqImage* img)
{
    if (n != 1 && n != 2) return 1;
    // Only other sensors are searched, so this sensor may put one image in both of its slots.
    if (img)
        for (Mirvex* other : sensors())
            if (other != this && (other->image1 == img || other->image2 == img)) {
                errText = std::string("Image ") + img->getName() + " is already attached to sensor " +
                          other->getName() + "; an image belongs to one sensor";
                return 2;
            }
    holdImage(n == 1 ? &image1 : &image2, img);
    return 0;
}

int Mirvex::checkObjects()
{
    errText.clear();
    for (int n = 1; n <= 2; ++n) {
        VqImage** slot = n == 1 ? &image1 : &image2;
        // At most one deleted image is handled per call: slot 1 is handled first, and slot 2 is
        // found on the next call.
        if (*slot && (*slot)->isDeleted()) {
            std::string name = (*slot)->getName();
            holdImage(slot, nullptr);
            errText = "image " + std::to_string(n) + " (" + name +
                      ") was deleted; attach another with setVqImage";
            return MirvexGone;
        }
    }
    KelArray* arrays[] = {signal, im1, im2, sum, wavefront, mask, pupilMask, gradx, grady, first, second, subwave};
    for (KelArray* a : arrays) {
        if (!a) continue;
        if (a->isDeleted()) return fail(MirvexGone, std::string("array ") + a->getName() +
                                                        " of this sensor was deleted; the sensor cannot run without it");
        // Which storage is checked depends on the array's type: mask arrays need a mask row table,
        // the others a float row table.
        const bool usable = a->getType() == VarMask ? a->getMaskArray() && a->getMaskArray()->hasRowTable()
                                                    : a->getFloatArray() && a->getFloatArray()->hasRowTable();
        if (!usable) return fail(MirvexGone, std::string("array ") + a->getName() + " has no usable storage");
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Configuration

int Mirvex::getMaskRad(float* a, float* b, float* c, float* d) const
{
    *a = maskRad[0];
    *b = maskRad[1];
    *c = maskRad[2];
    *d = maskRad[3];
    return 0;
}

int Mirvex::setSmoothingStd(float v)
{
    if (double(v) < 0.5) return 1;
    smoothingStd = v;
    return 0;
}

int Mirvex::setIndependentPupilDiam(int v)
{
    independentPupilDiam = v ? 1 : 0;
    return 0;
}

int Mirvex::setRejectCommonModeTilt(int v)
{
    rejectCommonModeTilt = v ? 1 : 0;
    return 0;
}

int Mirvex::setVqPupilRad(float v)
{
    // The refusal code is MirvexConfigBase, not 1, so it is distinct from propagateConfig's image
    // codes (+1, +2).
    if (v < 0.0f) return MirvexConfigBase;
    vqPupilRad = v;
    return 0;
}

template <class T>
int Mirvex::rebuildBasis(T* field, T v)
{
    // basisChanged tells allocSpace to rebuild. If allocSpace fails, the field and the flag are
    // restored; allocSpace has already kept the old basis and fitter. Example: numZern going from
    // 25 to 36 runs out of memory and stays at 25.
    const T old = *field;
    *field = v;
    basisChanged = 1;
    if (int rc = allocSpace()) {   // out of memory: basis, fitter and coefficients as they were
        *field = old;
        basisChanged = 0;
        return rc;
    }
    return 0;
}

int Mirvex::setObscurationRatio(float v)
{
    // The fit check runs before anything is stored, so a refusal changes nothing.
    if (int rc = checkFitterFits(wavefrontRad_, v, numZern_)) return rc;
    return rebuildBasis(&obscurationRatio_, v);
}

int Mirvex::setNumZern(int n)
{
    // Clamping comes before the equality test. With 380 terms, a request for 500 clamps to 380 and
    // returns 0 without a rebuild.
    if (n < 1) n = 1;
    if (n > 380) n = 380;
    if (n == numZern_) return 0;
    if (int rc = checkFitterFits(wavefrontRad_, obscurationRatio_, n)) return rc;
    return rebuildBasis(&numZern_, n);
}

int Mirvex::setFeedbackGain(float g)
{
    // NaN is tested explicitly because every comparison with NaN is false, so the range tests
    // alone would let NaN through.
    if (std::isnan(g) || g < 0.0f || g > 1.0f) return 1;
    feedbackGain_ = g;
    return 0;
}

void Mirvex::setLastCorrectedZern(int n)
{
    // Example: -3 becomes 0, 30 becomes 24.
    lastCorrectedZern_ = n < 0 ? 0 : n > 24 ? 24 : n;
}

int Mirvex::annulusPixels(int R, float e)
{
    // The fitter's own rule: r_inner^2 <= d^2 <= r_outer^2 in single precision, offsets up to
    // r_outer + 0.5.
    const float rIn = float(R) * e, rOut = float(R);
    const float inSq = rIn * rIn, outSq = rOut * rOut;
    // The half-width rounds R + 0.5 down. Example: R = 1, e = 0 gives hw = 1. Of the 3 x 3
    // offsets, only those with d2 of 0 or 1 lie inside, so the count is 5.
    const int hw = int(double(rOut) + 0.5);
    int n = 0;
    for (int dr = -hw; dr <= hw; dr++)
        for (int dc = -hw; dc <= hw; dc++) {
            float d2 = float(dr * dr) + float(dc * dc);
            if (inSq <= d2 && d2 <= outSq) n++;
        }
    return n;
}

int Mirvex::checkFitterFits(int R, float e, int n)
{
    errText.clear();
    // Radius 0 means no fitter exists yet, so any term count passes.
    if (R <= 0) return 0;   // no fitter is built before the radius is set
    int npix = annulusPixels(R, e);
    // Counts of 0 or 1 pixels are let through; only an annulus of at least 2 pixels is compared
    // with n.
    if (npix >= 2 && npix < n)
        return fail(MirvexTooFewPixels, mirvexFormat("the pupil annulus (radius %d, obscuration %g) holds %d pixels, "
                                               "fewer than the %d Zernike terms to fit",
                                               R, double(e), npix, n));
    return 0;
}
