// The catalogue reply as the web service could send it: entity decoding, then the XML reader and
// the record parser.
#include "catalogue/WebInstallerData.h"
#include "tests/fuzz/FuzzSandbox.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsandbox::enter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    WebInstallerData data(nullptr, nullptr);
    data.replyText.assign(reinterpret_cast<const char*>(bytes), length);
    if (data.decodeHTMLSpecialChars())
        data.parse();
    return 0;
}
