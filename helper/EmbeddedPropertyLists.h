#pragma once

// The helper executable's information list and launchd list, in the ELF sections
// ".ov_info_plist" and ".ov_launchd_plist" (generated at build time, linked into the helper
// program only).
extern const unsigned char kHelperInfoPlist[];
extern const unsigned long kHelperInfoPlistSize;
extern const unsigned char kHelperLaunchdPlist[];
extern const unsigned long kHelperLaunchdPlistSize;
