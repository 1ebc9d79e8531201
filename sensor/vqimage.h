// vqimage.h -- VqImage: the scripting object of one defocused image of the telescope pupil, and
// vqImageCmd, the command "vq_image" that creates it:
//     vq_image NAME file PATH      from the primary image of a FITS file
//     vq_image NAME TEMPLATE       a float copy of a plain array object (class "KelArray")
// The pixels are float: short, int and unsigned char images are converted (the header's BITPIX
// becomes " -32"); other pixel types are refused.  Beside the image the command creates the
// vector "NAME:hist" (0..256, float), which belongs to the interpreter: deleting the image leaves
// it, and the image only holds on to its memory (a vector deleted by a script is no longer
// written).  The focus position is the header keyword "FOCUS".
//
// Subcommands (besides those of every array object): info, defocus, center, histogram,
// transferScale, overSample, invertImage.  Errors are Tcl errors "NAME WORD: message".
#pragma once
#include <tcl.h>
#include "arrays/ArrayT.h"
#include "tessel.h"

class Histogram;
class MaskArray;
class Zernike;

int vqImageCmd(ClientData clientData, Tcl_Interp* interp, int argc, const char* argv[]);

// Most sub-samples per pupil-grid pixel in each direction.  The mapping costs o^2 reads per
// pixel: at the largest radius (1024), on one core, computeSignal takes about 0.1 s + 0.08 s o^2
// and the rest of a measurement about 1.4 s, so 4 keeps one measurement within a few seconds
// (2.7 s; 6 would take 4.4 s, 8 near 7 s) and larger values only slow the telescope loop.
constexpr int kMaxOverSample = 4;

class VqImage : public KelArray {
public:
    VqImage(Tcl_Interp* interp, const char* name, const char* path);
    VqImage(Tcl_Interp* interp, const char* name, KelArray* templ);

    void deletePhase1() override;          // drops the histogram, then the framework's phase 1
    ~VqImage() override;
    KelTclProc* get_action(const char* word) override;   // own table, then KelArray's
    int status(int level) const override;  // KelArray's status, else the image's state()
    int listCommands(Tcl_Interp* interp) override;

    static void initCommandHash();
    void setDefaultValues();

    Array<float>* getImage() { return image; }
    KelTclVector* getHistVector() { return histVector; }
    float getXc() const { return xc; }
    int hasRefusedPixels() const { return refusedPixels; }   // a pixel type no image takes
    float getYc() const { return yc; }
    float getRad() const { return rad; }
    float getMean() const { return mean; }
    float getTransferScale() const { return transferScale; }
    int getOverSample() const { return overSample; }
    int getImageFlip() const { return imageFlip; }
    // The histogram's text, a new[] string the caller delete[]s; null before any centre search.
    char* getHist();
    // "FOCUS" as float; a quiet NaN when the header lacks it or it is no number.
    float vq();
    // "FOCUS" as float into *v: 0, 1 missing, 2 no number (*v unchanged then).
    int getFocus(float* v);

    int setTransferScale(float v);   // v > 0 stored, 0; else 1
    int setOverSample(int n);        // 0 < n <= kMaxOverSample stored, 0; n <= 0: 1; n too large: 2
    void setImageFlip(int v);        // 1 for any nonzero v
    // Centre search (vqimageFunc.cc).  r > 0 is the expected pupil radius in pixels, which then
    // sets the threshold; r <= 0 leaves it to a random-probe descent over the histogram.
    // Returns 0; 17 when all pixels are equal (nothing changes); 18 when no pixel lies above the
    // threshold (the centre, radius and mean keep their values); 19 when the pixel values give
    // no histogram (a range beyond single precision or an infinite pixel; centre, radius, mean
    // and the last histogram unchanged); 20 when there is no memory for a working copy.
    int findCenter(float r);
    int setCenter(float x, float y);       // within the bounds: stored, 0; else 1, unchanged
    int shiftCenter(float dx, float dy);   // moves the centre (the other way when mirrored); 0
    // Resamples the image onto the sensor's pupil grid (vqimageMap.cc): out's elements of mask
    // code 2 within rows and columns -a..a become the sum over overSample^2 sub-samples of the
    // image read at the centre plus the sub-sample's offset, displaced by the gradient of the
    // wavefront sum of coef[G] Z_G (G = 2..n), divided by transferScale and weighted by the local
    // change of area; everything else of out becomes 0.  N focal ratio, R pupil radius (grid
    // pixels), z and s focus encoder zero and scale, D telescope diameter, e obscuration ratio.
    // Returns the number of sub-samples whose weight came out negative (they add nothing; a
    // positive count prints a caustic warning on stdout), or -1 with out untouched when the
    // header has no numeric "FOCUS".  Hands one pending event to Tcl at the start of every row.
    int getMappedImage(Array<float>& out, int a, float N, int R, float z, float s, float D, Zernike& basis,
                       Vector<float>& coef, int n, float e, const MaskArray& mask);
    // The gradient form, for the raw-wavefront mode (vqimageGradMap.cc): the displacement and
    // the change of area come from maps on the pupil grid instead of Zernike terms: gx, gy the
    // wavefront's gradient and first, second the sum and the determinant of its second
    // derivatives, all per unit pupil radius, read at each sub-sample's grid position (zero
    // outside the maps).  Elements of mask code 2 or 4 are mapped.  The weight is
    // (1 / transferScale^2) / (J + 1); weights that come out negative or not finite (inside a
    // caustic) add nothing and are counted, with the same warning.  Returns the count, or -1
    // with out untouched when the header has no numeric "FOCUS".  One pending event per row.
    int getMappedImage(Array<float>& out, int a, float N, int R, float z, float s, float D, const Array<float>& gx,
                       const Array<float>& gy, const Array<float>& first, const Array<float>& second,
                       const MaskArray& mask);

    static KelHash hash;
    static int hash_defined;

private:
    Array<float>* image;     // the object's own float data
    Histogram* histogram;    // of the last centre search, owned
    float xc, yc;            // pupil centre: row, column
    float min, max;          // pixel range at the last centre search
    float mean;              // data moment of order 1 of the thresholded image
    float rad;               // pupil radius in pixels; -1 until found
    float transferScale;     // pupil-grid pixels per image pixel
    int imageFlip;           // 1: mirrored image
    int overSample;          // sub-samples per pupil-grid pixel and direction
    KelTclVector* histVector;
    int refusedPixels;       // image is the error-marked stand-in for unsupported pixels

    void makeHistVector(Tcl_Interp* interp, const char* name);
    // Thresholds image at t into w (1 above t, else 0); with at least one pixel above t stores
    // radius, centroid and mean and returns 0, else returns 1 and stores nothing.
    int centreFromThreshold(float t, Array<float>& w);
};
