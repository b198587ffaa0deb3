# find_package(TavoraskelSay): the target TavoraskelSay::say, the header <tavoraskel/say.h>.
include("${CMAKE_CURRENT_LIST_DIR}/TavoraskelSayTargets.cmake")
