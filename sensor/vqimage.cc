// vqimage.cc -- VqImage: construction, deletion, dispatch and the plain accessors.
#include "vqimage.h"

#include <cmath>
#include <limits>
#include <string>
#include "arrays/ArrayAssign.h"
#include "methods/Histogram.h"

// One command table shared by every VqImage. The first constructor to run fills it through
// initCommandHash while hash_defined is zero, and get_action and listCommands read it.
KelHash VqImage::hash;
int VqImage::hash_defined = 0;

void VqImage::makeHistVector(Tcl_Interp* interp, const char* name)
{
    std::string histName = std::string(name) + ":hist";
    // For an image named "im1" this creates the vector "im1:hist" with float elements over 0..256.
    histVector = new KelTclVector(interp, histName.c_str(), VarFloat, 0, 256);
    // The release in the destructor pairs with this preserve.
    histVector->preserve();   // the interpreter owns it; we only keep its memory while we point at it
}

VqImage::VqImage(Tcl_Interp* interp, const char* name, const char* path)
    : KelArray(interp, name, path), image(nullptr), histogram(nullptr), histVector(nullptr), refusedPixels(0)
{
    if (!hash_defined) initCommandHash();
    histogram = nullptr;
    makeHistVector(interp, name);
    setDefaultValues();
    // On an early return image stays null, and status() then reports the failure.
    if (KelArray::status(0)) return;   // vq_image reports the failure
    addClass("VqImage");
    switch (getType()) {
    case VarFloat: break;
    case VarShort:
    case VarInt:
    case VarUChar: {
        ArrayGeneric* g = getArray();
        // The float copy takes the same row and column bounds as the loaded data.
        Array<float>* f = new Array<float>(g->rowLow(), g->rowHigh(), g->colLow(), g->colHigh());
        // Even in error the array replaces the data, so that status() sees its state through
        // image.
        if (f->get_err()) {   // out of memory: status() refuses the image (vq_image says so)
            setData(f);
            break;
        }
        if (getType() == VarShort) assign(*f, *static_cast<Array<short>*>(getStorage()), 0);
        else if (getType() == VarInt) assign(*f, *static_cast<Array<int>*>(getStorage()), 0);
        else assign(*f, *static_cast<Array<unsigned char>*>(getStorage()), 0);
        setData(f);
        // BITPIX is rewritten because the object's data is now float.
        getFitsHeader().setValue("BITPIX", " -32");
        break;
    }
    default: {
        // Unsupported pixels: an unfilled float array in error, so status() refuses the image.
        ArrayGeneric* g = getArray();
        Array<float>* f = new Array<float>(g->rowLow(), g->rowHigh(), g->colLow(), g->colHigh());
        f->set_err(1);
        setData(f);
        // This tells the destructor to clear the error mark set here.
        refusedPixels = 1;
        break;
    }
    }
    // In every branch that reaches this line, image points at the float data installed above or
    // loaded as float.
    image = getFloatArray();
}

VqImage::VqImage(Tcl_Interp* interp, const char* name, KelArray* templ)
    : KelArray(interp, name, VarFloat, templ), image(nullptr), histogram(nullptr), histVector(nullptr),
      refusedPixels(0)
{
    setDefaultValues();
    if (KelArray::status(0)) return;
    addClass("VqImage");
    image = getFloatArray();
    makeHistVector(interp, name);
    if (!hash_defined) initCommandHash();
}

void VqImage::setDefaultValues()
{
    overSample = 3;
    imageFlip = 0;
    rad = -1.0f;
    transferScale = 1.0f;
    xc = yc = 0.0f;
    min = max = 0.0f;
    mean = 0.0f;
}

void VqImage::deletePhase1()
{
    // The guard stops a repeated phase 1 from running the framework's phase 1 twice.
    if (isDeleted()) return;
    delete histogram;
    // The pointer is nulled so that the destructor's delete does nothing.
    histogram = nullptr;
    KelTclObject::deletePhase1();
}

VqImage::~VqImage()
{
    // A vector in error releases no storage: lift our own mark so that the block is freed.
    if (refusedPixels && getFloatArray()) getFloatArray()->set_err(0);
    delete histogram;
    if (histVector) histVector->release();
}

int VqImage::status(int) const
{
    if (int s = KelArray::status(0)) return s;
    // A null image, left by an early constructor return, counts as status 1.
    return image ? image->state() : 1;
}

KelTclProc* VqImage::get_action(const char* word)
{
    // VqImage's table is searched first, so its words take precedence over KelArray words of the
    // same name.
    if (KelTclProc* p = hash.getProc(word)) return p;
    return KelArray::get_action(word);
}

int VqImage::listCommands(Tcl_Interp* interp)
{
    if (int rc = KelArray::listCommands(interp)) return rc;
    return appendCommandList(interp, "VqImage", hash);
}

char* VqImage::getHist()
{
    return histogram ? histogram->get() : nullptr;
}

int VqImage::getFocus(float* v)
{
    double d;
    int rc = getFitsHeader().getDoubleValue("FOCUS", &d);
    if (rc == 0) *v = float(d);
    return rc;
}

float VqImage::vq()
{
    // The NaN survives whenever getFocus fails, because it leaves *v unchanged.
    float v = std::numeric_limits<float>::quiet_NaN();
    getFocus(&v);
    return v;
}

int VqImage::setTransferScale(float v)
{
    // Written as a negation so that NaN is also refused.
    if (!(v > 0.0f)) return 1;
    transferScale = v;
    return 0;
}

int VqImage::setOverSample(int n)
{
    if (n <= 0) return 1;
    // For example, n = 5 returns 2 and leaves overSample unchanged.
    if (n > kMaxOverSample) return 2;
    overSample = n;
    return 0;
}

void VqImage::setImageFlip(int v)
{
    imageFlip = v ? 1 : 0;
}

int VqImage::setCenter(float x, float y)
{
    ArrayGeneric* g = getArray();
    if (!g) return 1;
    // The bounds are inclusive: with rows 1..512, x = 512.0 is accepted and 512.5 is refused.
    if (!(float(g->rowLow()) <= x && x <= float(g->rowHigh()) && float(g->colLow()) <= y &&
          y <= float(g->colHigh())))
        return 1;
    xc = x;
    yc = y;
    return 0;
}

int VqImage::shiftCenter(float dx, float dy)
{
    // Unlike setCenter, the shifted centre is not checked against the array bounds.
    if (imageFlip) {
        xc -= dx;
        yc -= dy;
    } else {
        xc += dx;
        yc += dy;
    }
    return 0;
}
