# KEL_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer.
# Instrumented at -O2 the explicit instantiations over eight element types compile four times
# slower than at -Og; -Og keeps the tests fast enough and -g1 keeps file:line in the reports.
option(KEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(KEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                        -Og -g1)
    add_link_options(-fsanitize=address,undefined)
endif()
