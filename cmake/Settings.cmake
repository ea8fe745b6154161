# Build settings of the application, written into the bundle; environment variables of the same
# names override them at run time (tests and the demo).
set(OV_METADATA_HOST "localhost:8443" CACHE STRING "Host (and port) of the maker's web service")
set(OV_WEBSITE "https://localhost:8443" CACHE STRING "Address of the maker's web site")
set(OV_UPDATE_HOST "localhost:8443" CACHE STRING "Download host of the application update")
set(OV_SETTINGS_KEY "f5413a97f0e00f163d2fd084c34ec030da4abe3300725859ac387a4f8f770753" CACHE STRING "Key of the enciphered user settings file, 32 bytes as 64 hexadecimal digits; existing files depend on it, so keep it")
set(OV_APP_BUNDLE_IDENTIFIER "com.orvanta.plugins.OVKitloom" CACHE STRING
    "Bundle identifier of the application; the helper's client requirement names it")
set(OV_HELPER_APP_TARGET "OV-Kitloom" CACHE STRING
    "Target of the application executable that the helper's client requirement admits (empty: none)")
set(OV_AUTHORIZATION_TIMEOUT 180 CACHE STRING
    "Seconds the helper waits for a command's authorization (an administrator typing a password) before it cancels and refuses it")
