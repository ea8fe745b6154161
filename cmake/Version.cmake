# The application's version (the project's VERSION) and build number, in one generated header,
# base/KQVersion.h below the build's include folder, and in the bundle's Info.plist.
set(OV_BUILD_NUMBER "23724" CACHE STRING "Build number of the application")
if(NOT OV_BUILD_NUMBER MATCHES "^[0-9]+$")
  message(FATAL_ERROR "OV_BUILD_NUMBER must be a decimal number")
endif()
set(KQ_GENERATED_INCLUDE_DIR "${CMAKE_BINARY_DIR}/include")
configure_file("${CMAKE_SOURCE_DIR}/base/KQVersion.h.in" "${KQ_GENERATED_INCLUDE_DIR}/base/KQVersion.h" @ONLY)
include_directories(${KQ_GENERATED_INCLUDE_DIR})
