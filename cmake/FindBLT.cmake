# FindBLT -- the BLT extension of Tcl/Tk: BLT_INCLUDE_DIR, BLT_LIBRARY and the imported target
# BLT::BLT.  Debian's blt-dev installs blt.h in /usr/include and libBLT.so in /usr/lib.
find_path(BLT_INCLUDE_DIR blt.h PATH_SUFFIXES blt tcl)
find_library(BLT_LIBRARY NAMES BLT BLT25 BLT24)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(BLT REQUIRED_VARS BLT_LIBRARY BLT_INCLUDE_DIR)

if(BLT_FOUND AND NOT TARGET BLT::BLT)
    add_library(BLT::BLT UNKNOWN IMPORTED)
    set_target_properties(BLT::BLT PROPERTIES
        IMPORTED_LOCATION "${BLT_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${BLT_INCLUDE_DIR}")
endif()
mark_as_advanced(BLT_INCLUDE_DIR BLT_LIBRARY)
