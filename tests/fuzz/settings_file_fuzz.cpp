// The user settings file: the input is the deciphered text, written enciphered under a key of the
// fuzzer's own into a private HOME and read back with importUserdata.
#include "catalogue/WebInstallerData.h"
#include "base/KQCrypto.h"
#include "base/KQWIDataHelper.h"
#include "tests/fuzz/FuzzSandbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const keyHex = "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff";

std::vector<uint8_t> key()
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < 64; i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(keyHex + i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

// The sandbox is entered before the data path is asked for, and the folder is made here because
// the fopen of each run creates a file but no missing folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsandbox::enter();
    setenv("OV_SETTINGS_KEY", keyHex, 1);
    std::filesystem::create_directories(KQWIDataHelper::getDataCachePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    // The key is built on the first input and reused by later ones. The input itself must stay
    // unchanged, so RC4 works in place on a copy.
    static const std::vector<uint8_t> settingsKey = key();
    std::vector<uint8_t> cipher(bytes, bytes + length);
    KQCrypto::rc4(settingsKey.data(), settingsKey.size(), cipher.data(), cipher.size());
    const std::string path = KQWIDataHelper::getUserXMLFilename();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    // An empty input is a case of its own: opening with "wb" has already cut off what the previous
    // input wrote, so an empty settings file is what gets imported.
    if (!cipher.empty())
        std::fwrite(cipher.data(), cipher.size(), 1, file);
    std::fclose(file);

    WebInstallerData data(nullptr, nullptr);
    data.formats.emplace_back(0, "VST 3", "vst3");
    data.importUserdata();
    data.userData2FilterByCheckboxes();
    return 0;
}
