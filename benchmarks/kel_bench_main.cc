// kel_bench_main.cc -- main of the benchmarks: libkel++ hands events to the host's Tcl, so Tcl's
// library must know the executable before any Tcl_DoOneEvent call.
#include <benchmark/benchmark.h>
#include <tcl.h>

int main(int argc, char** argv)
{
    Tcl_FindExecutable(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
