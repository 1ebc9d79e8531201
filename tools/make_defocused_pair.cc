// make_defocused_pair.cc -- writes two defocused pupil images of a telescope with a known
// wavefront, by geometric optics, as FITS files the sensor reads.
//
//   make_defocused_pair OUT1 OUT2 [options]
//     --diam D          telescope diameter, m                           (default 1)
//     --fratio N        focal ratio; focal length f = N D               (5)
//     --obscuration e   central obscuration, fraction of the radius    (0)
//     --pixel p         detector pixel size, m                          (2e-5)
//     --zero z          focus encoder reading at focus                  (0)
//     --scale s         metres per encoder unit                         (1e-5)
//     --focus1 F1       "FOCUS" of image 1                              (-800)
//     --focus2 F2       "FOCUS" of image 2                              (800)
//     --size NR[xNC]    rows x columns of both images                  (128)
//     --center1 R,C     pupil centre of image 1 (row, column; 1-based pixel indices)
//     --center2 R,C     the same for image 2; both default to the middle of the image
//     --level L         counts per pixel inside an unaberrated pupil    (10000)
//     --background B    counts per pixel added everywhere               (100)
//     --noise 0|1       Poisson noise                                   (1)
//     --seed S          noise seed (image 2 uses S + 1)                  (1)
//     --rays K          rays per sub-pixel and direction                (4)
//     --sub S           sub-pixels per pixel and direction              (4)
//     --bitpix -32|16   float pixels, or unsigned 16-bit (BZERO 32768) (-32)
//     --zern J=C        Noll term J with coefficient C, metres of optical path on the normalised
//                       term (Z4 = sqrt(3)(2r^2 - 1), ...); repeatable, or J=C,J=C,...
// The defaults make pupils of radius 40 pixels on which 200 nm of astigmatism moves the rim by
// half a pixel and 100 nm of spherical aberration changes the brightness by up to 20%.
// Prints one line per image: its path, "FOCUS", defocus distance l (m), the defocused pupil
// radius (pixels) and the centre.  Exit status 0, or 1 with a message on stderr.
//
// Geometry.  The pupil point rho (metres, x along image rows, y along columns: the first index
// is the row, as everywhere in this system) sends its ray towards the focus, a distance f away,
// where it arrives displaced by the transverse aberration eps = -f grad W (W in metres of optical
// path, grad over rho).  A straight ray from rho (at distance 0) through eps (at distance f) is,
// at the distance f + l from the pupil (l < 0 before focus, l > 0 beyond it),
//     rho + (eps - rho) (f + l) / f  =  eps (1 + l / f) - rho l / f.
// With l = (FOCUS - z) s, an image with l < 0 (intra-focal) is an upright copy of the pupil
// scaled by |l| / f, and one with l > 0 (extra-focal) is point-reflected: -rho l / f.  The
// defocused pupil radius is |l| D / (2 f p) = |l| / (2 N p) pixels.  The sensor takes the
// intra-focal image in slot 1 and the extra-focal one in slot 2, marked mirrored (invertImage 1).
//
// Flux.  The pupil annulus is cut into a regular grid of square cells whose image at the nominal
// scale |l| / f is 1 / (K S) pixel wide; each cell sends one ray carrying the flux that cell
// would deliver without aberration, L / (K S)^2.  Rays are deposited by linear weights onto a
// grid of S x S sub-pixels per pixel, which is then summed into pixels, so a pixel collects the
// flux that falls on it (the map's change of area comes in by itself) with only a slight
// smoothing.  Background is added, then Poisson noise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fitsio.h>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>
#include "arrays/ArrayT.h"
#include "methods/Zernike.h"

namespace {

struct Config {
    double diam = 1.0, fratio = 5.0, obscuration = 0.0, pixel = 2e-5;
    double zero = 0.0, scale = 1e-5, focus1 = -800.0, focus2 = 800.0;
    int rows = 128, cols = 128;
    double center1[2] = {NAN, NAN}, center2[2] = {NAN, NAN};
    double level = 10000.0, background = 100.0;
    int noise = 1;
    unsigned seed = 1;
    int rays = 4, sub = 4, bitpix = -32;
    std::map<int, double> zern;   // Noll term -> metres
};

[[noreturn]] void fail(const std::string& msg)
{
    std::fprintf(stderr, "make_defocused_pair: %s\n", msg.c_str());
    std::exit(1);
}

double number(const std::string& opt, const char* text)
{
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v)) fail(opt + ": not a number: " + text);
    return v;
}

int integer(const std::string& opt, const char* text)
{
    double v = number(opt, text);
    if (v != std::floor(v) || std::fabs(v) > 1e9) fail(opt + ": not an integer: " + text);
    return int(v);
}

void pair(const std::string& opt, const std::string& text, char sep, double out[2])
{
    size_t k = text.find(sep);
    if (k == std::string::npos) fail(opt + ": expected two numbers, got " + text);
    out[0] = number(opt, text.substr(0, k).c_str());
    out[1] = number(opt, text.substr(k + 1).c_str());
}

void zernTerms(const std::string& text, std::map<int, double>& zern)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        double jc[2];
        pair("--zern", item, '=', jc);
        int j = int(jc[0]);
        if (j != jc[0] || j < 1 || j > 231) fail("--zern: Noll term must be 1..231, got " + item);
        zern[j] += jc[1];
        start = end + 1;
    }
}

Config parse(int argc, char** argv)
{
    Config c;
    for (int k = 3; k < argc; k += 2) {
        std::string opt = argv[k];
        if (k + 1 >= argc) fail(opt + ": missing value");
        const char* v = argv[k + 1];
        if (opt == "--diam") c.diam = number(opt, v);
        else if (opt == "--fratio") c.fratio = number(opt, v);
        else if (opt == "--obscuration") c.obscuration = number(opt, v);
        else if (opt == "--pixel") c.pixel = number(opt, v);
        else if (opt == "--zero") c.zero = number(opt, v);
        else if (opt == "--scale") c.scale = number(opt, v);
        else if (opt == "--focus1") c.focus1 = number(opt, v);
        else if (opt == "--focus2") c.focus2 = number(opt, v);
        else if (opt == "--size") {
            std::string s = v;
            if (s.find('x') == std::string::npos) c.rows = c.cols = integer(opt, v);
            else {
                double rc[2];
                pair(opt, s, 'x', rc);
                c.rows = int(rc[0]);
                c.cols = int(rc[1]);
            }
        } else if (opt == "--center1") pair(opt, v, ',', c.center1);
        else if (opt == "--center2") pair(opt, v, ',', c.center2);
        else if (opt == "--level") c.level = number(opt, v);
        else if (opt == "--background") c.background = number(opt, v);
        else if (opt == "--noise") c.noise = integer(opt, v) != 0;
        else if (opt == "--seed") c.seed = unsigned(integer(opt, v));
        else if (opt == "--rays") c.rays = integer(opt, v);
        else if (opt == "--sub") c.sub = integer(opt, v);
        else if (opt == "--bitpix") c.bitpix = integer(opt, v);
        else if (opt == "--zern") zernTerms(v, c.zern);
        else fail("unknown option " + opt);
    }
    if (c.diam <= 0 || c.fratio <= 0 || c.pixel <= 0) fail("diameter, focal ratio and pixel must be > 0");
    if (c.obscuration < 0 || c.obscuration >= 1) fail("obscuration must lie in [0, 1)");
    if (c.rows < 4 || c.cols < 4 || c.rows > 8192 || c.cols > 8192) fail("image size must be 4..8192");
    if (c.rays < 1 || c.rays > 64 || c.sub < 1 || c.sub > 16) fail("--rays must be 1..64, --sub 1..16");
    if (c.bitpix != -32 && c.bitpix != 16) fail("--bitpix must be -32 or 16");
    if (c.level < 0 || c.background < 0) fail("level and background must not be negative");
    for (double* ctr : {c.center1, c.center2})
        if (std::isnan(ctr[0])) {
            ctr[0] = 0.5 * (c.rows + 1);
            ctr[1] = 0.5 * (c.cols + 1);
        }
    return c;
}

// The wavefront's gradient over the unit pupil, d/dx and d/dy (x along rows), from the radial
// tables of the basis, in double:  Z = norm R(r) A(t), x = r cos t, y = r sin t,
//   dZ/dx = cos t dZ/dr - sin t / r dZ/dt,   dZ/dy = sin t dZ/dr + cos t / r dZ/dt.
// For m > 0, R(r) / r is summed directly (every power k >= m >= 1), so r = 0 needs no care.
class Wavefront {
public:
    Wavefront(const Zernike& z, const std::map<int, double>& terms) : basis(z), zern(terms)
    {
        for (const auto& [j, c] : zern) maxOrder = std::max(maxOrder, basis.radial_order.qget(j));
    }

    void gradient(double x, double y, double* gx, double* gy) const
    {
        double r = std::hypot(x, y);
        double ct = r > 0 ? x / r : 1.0, st = r > 0 ? y / r : 0.0;
        double pw[64], cm[64], sm[64];   // r^k; cos(m t), sin(m t)
        pw[0] = 1.0;
        for (int k = 1; k <= maxOrder; ++k) pw[k] = pw[k - 1] * r;
        cm[0] = 1.0;
        sm[0] = 0.0;
        for (int m = 1; m <= maxOrder; ++m) {
            cm[m] = cm[m - 1] * ct - sm[m - 1] * st;
            sm[m] = sm[m - 1] * ct + cm[m - 1] * st;
        }
        *gx = *gy = 0.0;
        for (const auto& [j, c] : zern) {
            int n = basis.radial_order.qget(j), m = basis.azimuthal_order.qget(j);
            double dR = 0.0, Rr = 0.0;   // R'(r) and R(r) / r
            for (int k = n; k >= m && k >= 1; k -= 2) {
                double a = basis.coef.qget(j, k);
                dR += k * a * pw[k - 1];
                Rr += a * pw[k - 1];
            }
            double A = 1.0, dA = 0.0;
            if (m > 0) {
                bool odd = j % 2;
                A = odd ? sm[m] : cm[m];
                dA = odd ? m * cm[m] : -m * sm[m];
            }
            double w = c * basis.norm.qget(j);
            *gx += w * (ct * dR * A - st * Rr * dA);
            *gy += w * (st * dR * A + ct * Rr * dA);
        }
    }

    // The gradient against central differences of the basis's own evaluation, at a few points:
    // a term numbered or oriented differently from the basis shows here.
    void checkAgainstBasis() const
    {
        const double pts[][2] = {{0.3, 0.1}, {-0.5, 0.6}, {0.7, -0.2}, {-0.1, -0.8}, {0.05, 0.9}};
        const double h = 1e-3;
        for (const auto& p : pts) {
            double gx, gy, nx = 0.0, ny = 0.0;
            gradient(p[0], p[1], &gx, &gy);
            for (const auto& [j, c] : zern) {
                const auto term = j;   // a lambda may capture a structured binding only from C++20
                auto at = [&](double x, double y) {
                    return double(basis.evalZern(term, float(std::hypot(x, y)), float(std::atan2(y, x))));
                };
                nx += c * (at(p[0] + h, p[1]) - at(p[0] - h, p[1])) / (2 * h);
                ny += c * (at(p[0], p[1] + h) - at(p[0], p[1] - h)) / (2 * h);
            }
            double scale = 0.0;
            for (const auto& [j, c] : zern) scale += std::fabs(c);
            if (std::fabs(gx - nx) > 0.05 * scale || std::fabs(gy - ny) > 0.05 * scale)
                fail("internal: wavefront gradient disagrees with the Zernike basis");
        }
    }

private:
    const Zernike& basis;
    const std::map<int, double>& zern;
    int maxOrder = 0;   // highest radial order in use (terms up to 231 have n <= 20)
};

// One image: rows 1..rows, columns 1..cols, counts as float.
Array<float> makeImage(const Config& c, const Wavefront& wf, double focus, const double ctr[2], unsigned seed,
                       double* defocus)
{
    const double f = c.fratio * c.diam;
    const double l = (focus - c.zero) * c.scale;
    *defocus = l;
    if (l == 0.0) fail("an image at focus (FOCUS equal to the encoder zero) cannot be made");
    const int S = c.sub, K = c.rays;
    // Pupil cell so that its nominal image is 1/(K S) pixel wide.
    const double cell = c.pixel * f / (std::fabs(l) * K * S);
    const double rOut = 0.5 * c.diam, rIn = rOut * c.obscuration;
    const int half = int(std::ceil(rOut / cell));
    const double flux = c.level / double(K * S) / double(K * S);

    // Sub-pixel grid: sub-pixel s of pixel i (1-based) has its centre at i - 0.5 + (s + 0.5) / S.
    Array<double> fine(0, c.rows * S - 1, 0, c.cols * S - 1);
    double** fr = fine.arrayData();
    const int nr = c.rows * S, nc = c.cols * S;
    for (int a = -half; a < half; ++a) {
        const double px = (a + 0.5) * cell;   // cell centres avoid the axis
        for (int b = -half; b < half; ++b) {
            const double py = (b + 0.5) * cell;
            const double rho = std::hypot(px, py);
            if (rho > rOut || rho < rIn) continue;
            double gx, gy;   // over the unit pupil
            wf.gradient(px / rOut, py / rOut, &gx, &gy);
            const double ex = -f * gx / rOut, ey = -f * gy / rOut;   // eps = -f grad W, metres
            const double X = ex * (1 + l / f) - px * l / f, Y = ey * (1 + l / f) - py * l / f;
            const double row = ctr[0] + X / c.pixel, col = ctr[1] + Y / c.pixel;
            const double u = (row - 0.5) * S - 0.5, v = (col - 0.5) * S - 0.5;   // sub-pixel coords
            const int i0 = int(std::floor(u)), j0 = int(std::floor(v));
            const double du = u - i0, dv = v - j0;
            const double w[2][2] = {{(1 - du) * (1 - dv), (1 - du) * dv}, {du * (1 - dv), du * dv}};
            for (int di = 0; di < 2; ++di)
                for (int dj = 0; dj < 2; ++dj) {
                    int i = i0 + di, j = j0 + dj;
                    if (i >= 0 && i < nr && j >= 0 && j < nc) fr[i][j] += flux * w[di][dj];
                }
        }
    }

    Array<float> image(1, c.rows, 1, c.cols);
    float** im = image.arrayData();
    std::mt19937 gen(seed);
    for (int i = 1; i <= c.rows; ++i)
        for (int j = 1; j <= c.cols; ++j) {
            double sum = c.background;
            for (int si = 0; si < S; ++si)
                for (int sj = 0; sj < S; ++sj) sum += fr[(i - 1) * S + si][(j - 1) * S + sj];
            if (c.noise) sum = double(std::poisson_distribution<long>(sum)(gen));
            im[i][j] = float(sum);
        }
    return image;
}

void writeFits(const std::string& path, const Config& c, const Array<float>& image, double focus, double l)
{
    unlink(path.c_str());
    fitsfile* f = nullptr;
    int status = 0;
    long axes[2] = {c.cols, c.rows};   // NAXIS1 runs along columns, the fastest index
    fits_create_diskfile(&f, path.c_str(), &status);
    fits_create_img(f, c.bitpix == 16 ? USHORT_IMG : FLOAT_IMG, 2, axes, &status);
    fits_write_key(f, TDOUBLE, "FOCUS", &focus, "focus encoder reading", &status);
    fits_write_key(f, TDOUBLE, "DEFOCUS", &l, "[m] distance from focus, (FOCUS - zero) * scale", &status);
    for (const auto& [j, coef] : c.zern) {
        char key[16];
        std::snprintf(key, sizeof key, "ZNOLL%d", j);
        double v = coef;
        fits_write_key(f, TDOUBLE, key, &v, "[m] Noll term coefficient", &status);
    }
    // Rows 1..NR of the array, row-major, are the file's order.
    std::vector<float> pixels(size_t(c.rows) * size_t(c.cols));
    for (int i = 1; i <= c.rows; ++i)
        for (int j = 1; j <= c.cols; ++j) {
            float v = image.get(i, j);
            if (c.bitpix == 16) v = std::fmin(std::fmax(std::round(v), 0.0f), 65535.0f);
            pixels[size_t(i - 1) * c.cols + (j - 1)] = v;
        }
    fits_write_img(f, TFLOAT, 1, long(pixels.size()), pixels.data(), &status);
    int closeStatus = 0;
    if (f) fits_close_file(f, &closeStatus);
    if (status == 0) status = closeStatus;
    if (status) {
        char text[FLEN_STATUS];
        fits_get_errstatus(status, text);
        fail(path + ": " + text);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::strncmp(argv[1], "--", 2) == 0 || std::strncmp(argv[2], "--", 2) == 0) {
        std::fprintf(stderr, "usage: make_defocused_pair OUT1 OUT2 [--option value ...]\n");
        return 1;
    }
    Config c = parse(argc, argv);
    int highest = 1;
    for (const auto& [j, coef] : c.zern) highest = std::max(highest, j);
    Zernike basis(highest);
    if (basis.error || basis.count < highest) fail("Zernike basis could not be built");
    Wavefront wf(basis, c.zern);
    wf.checkAgainstBasis();
    if ((c.focus1 - c.zero) * c.scale >= 0 || (c.focus2 - c.zero) * c.scale <= 0)
        std::fprintf(stderr, "make_defocused_pair: note: image 1 is not intra-focal or image 2 not "
                             "extra-focal; the sensor expects (F1 - z) s < 0 < (F2 - z) s\n");

    const char* paths[2] = {argv[1], argv[2]};
    const double focus[2] = {c.focus1, c.focus2};
    const double* centres[2] = {c.center1, c.center2};
    for (int k = 0; k < 2; ++k) {
        double l;
        Array<float> image = makeImage(c, wf, focus[k], centres[k], c.seed + unsigned(k), &l);
        writeFits(paths[k], c, image, focus[k], l);
        std::printf("%s FOCUS %g defocus %g radius %g centre %g %g\n", paths[k], focus[k], l,
                    std::fabs(l) / (2 * c.fratio * c.pixel), centres[k][0], centres[k][1]);
    }
    return 0;
}
