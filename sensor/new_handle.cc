// new_handle.cc -- an out-of-memory handler for std::set_new_handler.  The extension does not
// install it: allocations of libkel++ report failures through the containers' error states.
#include <cstdio>
#include <cstdlib>
#include "mirvex.h"

void new_handle()
{
    std::fputs("New handler: out of memory\n", stderr);
    std::fflush(stderr);
    std::abort();
}
