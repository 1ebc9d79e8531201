// ImageArrays.cc -- the pixel transform and the helpers the image writers share (ImageArrays.h).
#include "images/ImageArrays.h"

#include <cmath>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <unistd.h>

namespace {

const float kelImageCap = 0.999999f;   // 0.99999899, the largest intensity handed out

}  // namespace

int KelImagePixelTransform::set_min_max(float a, float b)
{
    if (!(a < b)) return 1;
    min = a;
    max = b;
    range = b - a;
    scale = float(1.0 / double(range));
    return 0;
}

float KelImagePixelTransform::transform(float v) const
{
    float d = v - min;
    float t = d * scale;
    double r;
    switch (type) {
    case 1:
        r = d <= 0.0f ? 0.0 : std::sqrt(double(t));
        break;
    case 2:
        r = d <= 0.0f ? 0.0 : std::log(1.0 + 1.7182818284590453 * double(t));
        break;
    case 3:
        r = d <= 0.0f ? 0.0 : std::tanh(5.0 * double(t));
        break;
    default:
        r = t < 0.0f ? 0.0 : double(t);
        break;
    }
    // The cap comes before the gamma; the tests after narrowing and after the power catch a
    // double just below 1 that rounds to 1.0f, and a tiny gexp that lifts the cap to 1.
    float res = r < 1.0 ? float(r) : kelImageCap;
    if (!(res < 1.0f)) res = kelImageCap;
    if (gexp != 1.0f) {
        res = float(std::pow(double(res), double(gexp)));
        if (!(res < 1.0f)) res = kelImageCap;
    }
    return res;
}

int KelImagePixelTransform::setTransform(const char* word)
{
    if (!word) return 1;
    switch (word[0]) {
    case 's': type = 1; return 0;
    case 't': type = 3; return 0;
    case 'l':
        if (word[1] == '\0') return 2;
        if (word[1] == 'i') { type = 0; return 0; }
        if (word[1] == 'o') { type = 2; return 0; }
        return 4;
    default:
        return 3;
    }
}

const char* KelImagePixelTransform::getTransform() const
{
    switch (type) {
    case 0: return "linear";
    case 1: return "sqrt";
    case 2: return "log";
    case 3: return "tanh";
    default: return "unknown";
    }
}

int KelImagePixelTransform::setGamma(float g)
{
    if (!(g > 0.0f)) return 1;
    gexp = float(1.0 / double(g));
    return 0;
}

int kelRoundToInt(double v)
{
    return kelTruncToInt(v > 0.0 ? v + 0.5 : v - 0.5);
}

int kelTruncToInt(double v)
{
    if (!(v > double(INT_MIN))) return INT_MIN;   // NaN too
    if (v >= double(INT_MAX)) return INT_MAX;
    return int(v);
}

int kelImageBitsWritable(int bits, long width)
{
    if (bits != 4 && bits != 8 && bits != 12 && bits != 16) return 0;
    return width * bits % 8 == 0;
}

int kelImageOpenPnm(const char* file)
{
    if (!file) return -1;
    return ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

int kelImageOpenPostScript(std::ofstream& os, const char* file, const char* who)
{
    // The stream cannot choose the mode of a file it creates, so the file is made first.
    int fd = file ? ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0664) : -1;
    if (fd >= 0) {
        ::close(fd);
        os.open(file, std::ios::out | std::ios::trunc);
        if (os) return 0;
    }
    std::fprintf(stderr, "%sCouldn`t open output stream %s\n", who, file ? file : "");
    return 1;
}

void kelImageBoundingBox(std::ostream& os, double origin, double size, int rows, int cols)
{
    double side = rows > cols ? rows : cols;
    long x0 = long(std::floor(origin));
    long x1 = long(std::ceil(origin + size * cols / side));
    long y1 = long(std::ceil(origin + size * rows / side));
    os << "%%BoundingBox: " << x0 << " " << x0 << " " << x1 << " " << y1 << "\n";
}
