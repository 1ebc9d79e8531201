// fits_fuzzer.cc -- libFuzzer target: the input bytes, as a FITS file, go through the
// framework's reader into an image object (vq_image), both centre searches (center s, center R)
// and one measurement (computeSignal, solvePoisson, zernikeFit) of a sensor configured once.
// Every script error is expected and caught; only a crash, a hang or a sanitizer report is a
// finding.  Run by scripts/fuzz, which makes the seed corpus with the tests' FITS generator.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tcl.h>
#include <unistd.h>

extern "C" int Vq_Init(Tcl_Interp* interp);

namespace {

Tcl_Interp* interp = nullptr;

// The sensor of the measurements: a small grid, so that one input costs milliseconds.
const char* const kSetUp = R"(
    vq_mirvex s
    s wavefrontRad 12
    s telescopeDiam 1
    s fRatio 5
    s pixelSize 2e-5
    s encoderZero 0
    s encoderScale 1e-5
    s feedbackGain 0.5
    s lastCorrectedZern 11
)";

// One input: two images of the file (the second mirrored, as an extra-focal one), both centre
// searches, attachment, one measurement, and the images deleted again.
const char* const kOneInput = R"(
    if {[catch {vq_image im1 file $fuzzPath}]} return
    if {[catch {vq_image im2 file $fuzzPath}]} { rename im1 {}; return }
    im2 invertImage 1
    foreach im {im1 im2} {
        catch {$im center s}
        catch {$im center 20}
        catch {$im histogram}
        catch {$im defocus}
    }
    catch {s setVqImage 1 im1}
    catch {s setVqImage 2 im2}
    catch {s propagateConfig}
    catch {s computeSignal}
    catch {s solvePoisson}
    catch {s zernikeFit}
    catch {s getZernike}
    catch {s signalRms}
    s reset
    rename im1 {}
    rename im2 {}
)";

std::string inputPath;

// At exit the sensor and the interpreter go, so that LeakSanitizer's final check sees only
// what the inputs leaked.
void deleteInterp()
{
    Tcl_DeleteInterp(interp);
    unlink(inputPath.c_str());
    rmdir(inputPath.substr(0, inputPath.rfind('/')).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    Tcl_FindExecutable((*argv)[0]);   // libkel++ hands events to this Tcl
    interp = Tcl_CreateInterp();
    Vq_Init(interp);
    char dir[] = "/tmp/fits_fuzzer.XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    inputPath = std::string(dir) + "/input.fits";
    Tcl_SetVar(interp, "fuzzPath", inputPath.c_str(), TCL_GLOBAL_ONLY);
    if (Tcl_Eval(interp, kSetUp) != TCL_OK) {
        std::fprintf(stderr, "fits_fuzzer: set-up failed: %s\n", Tcl_GetStringResult(interp));
        std::abort();
    }
    std::atexit(deleteInterp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(inputPath.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    if (Tcl_Eval(interp, kOneInput) != TCL_OK) {
        // Only the script's own steps may fail uncaught; that is a fault of the road itself.
        std::fprintf(stderr, "fits_fuzzer: %s\n", Tcl_GetStringResult(interp));
        std::abort();
    }
    return 0;
}
