# The ThreadSanitizer build (KQ_TSAN): every program carries the suppressions of
# tests/support/tsan.supp, so that one started without the run's TSAN_OPTIONS (through pkexec,
# which clears the environment) still ignores what the file ignores and nothing else.
file(READ ${CMAKE_SOURCE_DIR}/tests/support/tsan.supp KQ_TSAN_SUPPRESSIONS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TsanSuppressions.cpp.in ${CMAKE_BINARY_DIR}/TsanSuppressions.cpp @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/tsan.supp)
# An object library: its object goes into every program itself (an archive member would never
# be pulled, since the runtime's own weak definition already satisfies the name).
add_library(tsan_suppressions OBJECT ${CMAKE_BINARY_DIR}/TsanSuppressions.cpp)
link_libraries(tsan_suppressions)
