// kq77 streams as a package payload could hold them, and the input as plain bytes through
// pack and unpack, which must give it back unchanged.
#include "base/KQData.h"
#include "base/KQLZCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    KQLZCodec codec;
    KQData input(length);
    if (length > 0)
        std::memcpy(input.getPtr(), bytes, length);

    // Any declared size: the decoder refuses one its stream cannot produce before it allocates.
    KQData output;
    codec.unpack(&input, &output);

    KQData stream;
    if (!codec.pack(&input, &stream, nullptr, nullptr, length % 3))
        std::abort();
    if (length == 0)
        return 0;
    KQData decoded;
    if (!codec.unpack(&stream, &decoded) || decoded.getSize() != length
        || std::memcmp(decoded.getPtr(), bytes, length) != 0)
        std::abort();
    return 0;
}
