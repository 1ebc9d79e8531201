// vqimageCmd.cc -- the command vq_image and the subcommands of VqImage (the Tcl glue; the work
// is in vqimage.cc and vqimageFunc.cc).
#include "vqimage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

// "" when NAME and "NAME:hist" are free for a new image, else the message: NAME must name no
// command at all, "NAME:hist" nothing but a vector (the one an earlier image of that name left).
static std::string nameTaken(Tcl_Interp* interp, const char* name)
{
    if (kelCommandExists(interp, name)) return std::string("command ") + name + " already exists";
    std::string hist = std::string(name) + ":hist";
    if (!kelCommandExists(interp, hist.c_str())) return "";
    KelTclObject* h = getKelTclObject(interp, hist.c_str());
    if (h && std::strcmp(h->classString(), "KelTclVector") == 0) return "";
    return (h ? "object " : "command ") + hist + " already exists";
}

/*
 * vqImageCmd -- "vq_image NAME file PATH" or "vq_image NAME TEMPLATE".
 * Results: TCL_OK with an empty result when the image was made; TCL_ERROR with the result
 *     "VqImage: create " + message, the same text in errorInfo, when the argument count is wrong,
 *     NAME already names an object or another command ("command NAME already exists"),
 *     "NAME:hist" names anything but a vector, the third word is not "file", the pixels do not
 *     fit in memory ("not enough memory for the pixels of PATH\n"), the template is missing or
 *     no plain array, or the image cannot be made.
 * Side effects: creates the image NAME and the vector "NAME:hist" (the vector also when the FITS
 *     file cannot be used); an image that fails its status check is deleted again.
 */
int vqImageCmd(ClientData, Tcl_Interp* interp, int argc, const char* argv[])
{
    std::string msg;
    VqImage* img = nullptr;
    int status = 0;
    if (argc != 3 && argc != 4) {
        msg = "Expected 2 or 3 args";
    } else if (getKelTclObject(interp, argv[1])) {
        msg = std::string("object ") + argv[1] + " already exists";
    } else if (std::string taken = nameTaken(interp, argv[1]); !taken.empty()) {
        msg = taken;
    } else if (argc == 4) {
        if (std::strcmp(argv[2], "file") != 0) {
            msg = std::string("Expected arg 2 to be \"file\" got ") + argv[2];
        } else {
            img = new VqImage(interp, argv[1], argv[3]);
            if ((status = img->status(0)) == 1 && !img->hasRefusedPixels())
                msg = std::string("not enough memory for the pixels of ") + argv[3] + "\n";
            else if (status)
                msg = std::string("Coudn't find file ") + argv[3] + ", or bad format\n";
        }
    } else {
        KelTclObject* t = getKelTclObject(interp, argv[2]);
        if (!t) {
            msg = std::string("Template array ") + argv[2] + ": not defined\n";
        } else if (std::strcmp(t->classString(), "KelArray") != 0) {
            msg = std::string("Template should have class 'KelArray': had class ") + t->classString();
        } else {
            img = new VqImage(interp, argv[1], static_cast<KelArray*>(t));
            if ((status = img->status(0)) == 1)
                msg = std::string("not enough memory for a copy of ") + argv[2] + "\n";
            else if (status)
                msg = std::string("Coudn't initialise from ") + argv[2] + "\n";
        }
    }
    if (img && status) img->deleteEventually();
    if (msg.empty()) return TCL_OK;
    Tcl_AddErrorInfo(interp, "VqImage: create ");
    Tcl_AddErrorInfo(interp, msg.c_str());
    Tcl_AppendResult(interp, "VqImage: create ", msg.c_str(), nullptr);
    return TCL_ERROR;
}

/*
 * info -- "NAME info": the array's description (type, bounds, file).
 * Results: KEL_RESULT_SET; 1 when the description does not fit in 1024 bytes.
 */
static int info(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argc;
    (void)argv;
    VqImage* im = static_cast<VqImage*>(obj);
    char buffer[1024];
    if (im->KelArray::info(buffer, 1024)) return 1;
    int st = 0;
    return im->setReturn(interp, &st, static_cast<const char*>(buffer));
}

/*
 * defocus -- "NAME defocus": the header's "FOCUS" value as float, "%g".
 * Results: KEL_RESULT_SET; 1 with "Expected 0 args" for any argument, and when the header has
 *     no "FOCUS" keyword or its value is no number.
 */
static int defocus(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argv;
    VqImage* im = static_cast<VqImage*>(obj);
    if (argc != 2) return im->setErrMsg(interp, "defocus", "Expected 0 args");
    float v = 0.0f;
    int rc = im->getFocus(&v);
    if (rc == 1) return im->setErrMsg(interp, "defocus", "the header has no \"FOCUS\" keyword");
    if (rc == 2) {
        std::string msg = std::string("the header's \"FOCUS\" value is no number: ") +
                          im->getFitsHeader().getValue("FOCUS");
        return im->setErrMsg(interp, "defocus", msg.c_str());
    }
    int st = 0;
    return im->setReturn(interp, &st, double(v));
}

/*
 * center -- "NAME center R" searches the pupil (R a radius in pixels, or a word starting with
 *     s for the histogram descent alone); "NAME center X Y" sets the centre; with any other
 *     count it only reports.
 * Results: KEL_RESULT_SET with "xc %g yc %g radius %g"; 1 for a number that does not parse, a
 *     failed search ("got error 17\n": all pixels equal; "got error 18: ..." no pixel above
 *     the threshold; "got error 19: ..." pixel values whose range gives no histogram; "got
 *     error 20: ..." no memory for a working copy) and a centre outside the image
 *     ("Co-ordinates are out of range").
 * Side effects: a search refreshes the histogram and "NAME:hist".
 */
static int center(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    VqImage* im = static_cast<VqImage*>(obj);
    int st = 0;
    if (argc == 3) {
        float r = 0.0f;
        if (argv[2][0] != 's' && im->getFloat(interp, &st, &r, argv[2], "center")) return st;
        int code = im->findCenter(r);
        if (code == 18)
            return im->setErrMsg(interp, "center",
                                 "got error 18: no pixel lies above the threshold; centre and radius unchanged\n");
        if (code == 19)
            return im->setErrMsg(interp, "center",
                                 "got error 19: the pixel values give no histogram (their range exceeds single "
                                 "precision, or a pixel is not finite); centre and radius unchanged\n");
        if (code == 20)
            return im->setErrMsg(interp, "center",
                                 "got error 20: not enough memory for a copy of the image; centre and radius "
                                 "unchanged\n");
        if (code) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "got error %d\n", code);
            return im->setErrMsg(interp, "center", msg);
        }
    } else if (argc == 4) {
        float x = 0.0f, y = 0.0f;
        im->getFloat(interp, &st, &x, argv[2], "center");
        im->getFloat(interp, &st, &y, argv[3], "center");
        if (st) return st;
        if (im->setCenter(x, y)) return im->setErrMsg(interp, "center", "Co-ordinates are out of range");
    }
    char text[3 * TCL_DOUBLE_SPACE + 32];
    std::snprintf(text, sizeof text, "xc %g yc %g radius %g", double(im->getXc()), double(im->getYc()),
                  double(im->getRad()));
    return im->setReturn(interp, &st, static_cast<const char*>(text));
}

/*
 * histogram -- "NAME histogram": the histogram of the last centre search, "start fraction "
 *     per bin.
 * Results: KEL_RESULT_SET; 1 before any centre search ("no histogram yet").
 */
static int histogram(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    (void)argc;
    (void)argv;
    VqImage* im = static_cast<VqImage*>(obj);
    char* text = im->getHist();
    if (!text) return im->setErrMsg(interp, "histogram", "no histogram yet: search the centre first");
    Tcl_AppendResult(interp, text, nullptr);
    delete[] text;
    return KEL_RESULT_SET;
}

// What Front::parse returns when the call sets a value (every status is 0, 1 or KEL_RESULT_SET).
static constexpr int ToSet = -1;

// The front of the words that report and set one number: "NAME word" reports value (setReturn:
// "%g" of a double, "%d" of an int); "NAME word V" parses V into *v with getFloat or getInt (the
// framework's message names parseWord) and returns ToSet; another count gives "NAME countWord:
// countMsg".
struct Front {
    Tcl_Interp* interp;
    VqImage* im;
    int argc;
    const char** argv;
    const char* countWord;
    const char* countMsg;
    const char* parseWord = countWord;

    template <class Shown, class T>
    int parse(Shown value, T* v) const
    {
        int st = 0;
        if (argc == 2) return im->setReturn(interp, &st, value);
        if (argc != 3) return im->setErrMsg(interp, countWord, countMsg);
        if constexpr (std::is_same_v<T, float>) im->getFloat(interp, &st, v, argv[2], parseWord);
        else im->getInt(interp, &st, v, argv[2], parseWord);
        return st ? st : ToSet;
    }
};

/*
 * transferScale -- "NAME transferScale" reports the transfer scale; "NAME transferScale V" sets
 *     it, V > 0.
 * Results: KEL_RESULT_SET with "%g"; 0 after a change; 1 for a value that does not parse,
 *     V <= 0 ("bad scale", nothing changes) and more arguments ("Expect 0 or 1 args").
 */
static int transferScale(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    VqImage* im = static_cast<VqImage*>(obj);
    float v = 0.0f;
    const Front front{interp, im, argc, argv, "transferScale", "Expect 0 or 1 args"};
    if (int st = front.parse(double(im->getTransferScale()), &v); st != ToSet) return st;
    int st = 0;
    return im->checkNumericalError(interp, &st, "transferScale", "bad scale", im->setTransferScale(v));
}

/*
 * overSample -- "NAME overSample" reports the sub-samples per pupil-grid pixel; "NAME
 *     overSample N" sets them, N > 0.
 * Results: KEL_RESULT_SET with the integer; 0 after a change; 1 for a value that does not parse,
 *     N <= 0 ("bad scale"), N > kMaxOverSample ("at most 4 sub-samples per pixel ...") and more
 *     arguments ("Expect 0 or 1 args"); nothing changes on an error.
 */
static int overSample(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    VqImage* im = static_cast<VqImage*>(obj);
    int n = 0;
    const Front front{interp, im, argc, argv, "overSample", "Expect 0 or 1 args"};
    if (int st = front.parse(im->getOverSample(), &n); st != ToSet) return st;
    int st = 0;
    if (n > kMaxOverSample) {
        const std::string most = std::to_string(kMaxOverSample);
        const std::string msg = "at most " + most + " sub-samples per pixel (a measurement at the largest radius "
                                "takes a few seconds with " + most + " and grows with their square), got " + argv[2];
        return im->setErrMsg(interp, "overSample", msg.c_str());
    }
    return im->checkNumericalError(interp, &st, "overSample", "bad scale", im->setOverSample(n));
}

/*
 * invertProc -- "NAME invertImage" reports the mirror flag; "NAME invertImage V" sets it (1 for
 *     any nonzero integer).
 * Results: KEL_RESULT_SET with "%d"; 0 after a change; 1 for a value that does not parse and
 *     more arguments ("Expected 0 or 1 args").
 */
static int invertProc(Tcl_Interp* interp, KelTclObject* obj, int argc, const char* argv[])
{
    VqImage* im = static_cast<VqImage*>(obj);
    int v = 0;
    // The count message has always named "inverProc", the parse message "invertProc".
    const Front front{interp, im, argc, argv, "inverProc", "Expected 0 or 1 args", "invertProc"};
    if (int st = front.parse(im->getImageFlip(), &v); st != ToSet) return st;
    im->setImageFlip(v);
    return 0;
}

void VqImage::initCommandHash()
{
    hash.addPointer("info", ::info);
    hash.addPointer("defocus", ::defocus);
    hash.addPointer("center", ::center);
    hash.addPointer("histogram", ::histogram);
    hash.addPointer("transferScale", ::transferScale);
    hash.addPointer("overSample", ::overSample);
    hash.addPointer("invertImage", ::invertProc);
    hash_defined = 1;
}
