# Writes the helper's two embedded property lists into a source file, each in an ELF section of
# its own (".ov_info_plist", ".ov_launchd_plist"), so that the installer can read them from the
# executable without running it. The information list's client requirement names the bundle
# identifier and the SHA-256 digests of the executables allowed to connect.
#   -DCLIENTS=<file|file|...> -DIDENTIFIER=<bundle id> -DINFO=<template> -DLAUNCHD=<plist>
#   -DOUTPUT=<source file>
string(REPLACE "|" ";" clientFiles "${CLIENTS}")
set(digests "")
foreach(client IN LISTS clientFiles)
  if(client STREQUAL "")
    continue()
  endif()
  file(SHA256 "${client}" digest)
  list(APPEND digests "sha256 \"${digest}\"")
endforeach()

set(OV_HELPER_CLIENT_REQUIREMENTS "")
list(LENGTH digests count)
if(count GREATER 0)
  list(JOIN digests " or " alternatives)
  set(OV_HELPER_CLIENT_REQUIREMENTS
      "\t\t<string>identifier \"${IDENTIFIER}\" and (${alternatives})</string>\n")
endif()
configure_file("${INFO}" "${OUTPUT}.info.plist" @ONLY)

function(bytes_of file variable)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${variable} "${bytes}" PARENT_SCOPE)
endfunction()
bytes_of("${OUTPUT}.info.plist" infoBytes)
bytes_of("${LAUNCHD}" launchdBytes)

file(WRITE "${OUTPUT}.new"
"// Generated at build time; the helper's embedded property lists.
#include \"helper/EmbeddedPropertyLists.h\"

__attribute__((section(\".ov_info_plist\"), used))
extern const unsigned char kHelperInfoPlist[] = {${infoBytes}};
extern const unsigned long kHelperInfoPlistSize = sizeof kHelperInfoPlist;

__attribute__((section(\".ov_launchd_plist\"), used))
extern const unsigned char kHelperLaunchdPlist[] = {${launchdBytes}};
extern const unsigned long kHelperLaunchdPlistSize = sizeof kHelperLaunchdPlist;
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
