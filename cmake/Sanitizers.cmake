# KEL_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer.
# Instrumented at -O2 the explicit instantiations over eight element types compile four times
# slower than at -Og; -Og keeps the tests fast enough and -g1 keeps file:line in the reports.
option(KEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                        -Og -g1)
    add_link_options(-fsanitize=address,undefined)
endif()

# KEL_FUZZ=ON (clang only) builds everything with ASan, UBSan and libFuzzer's coverage hooks,
# for the target tests/fuzz/fits_fuzzer (scripts/fuzz).
option(KEL_FUZZ "Build the libFuzzer target fits_fuzzer with clang, ASan and UBSan" OFF)
if(KEL_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined -O1 -g1)
    add_link_options(-fsanitize=address,undefined)
endif()
