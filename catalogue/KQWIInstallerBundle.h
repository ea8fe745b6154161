#pragma once

#include <cstdint>
#include <string>

class KQData;

// The installer bundle file (.ovbundle): a 16-byte header of big-endian words ("kqbd", the
// destination platform, the package count N, the text length L), L bytes of catalogue reply
// text without a NUL, then the N package files back to back. There is no index: each package's
// own header gives its size, and so where the next one starts.
class KQWIInstallerBundle
{
public:
    static constexpr int32_t magic = 0x6b716264; // "kqbd"
    static constexpr uint64_t headerSize = 16;
    // What is read of a member before the member itself: enough for any layout's size field.
    static constexpr uint64_t memberHeaderSize = 52;
    // The helper takes a member's size as a signed 32-bit number.
    static constexpr uint64_t largestMember = INT32_MAX;

    struct Header
    {
        int32_t magic = 0;
        int32_t platform = 0;
        uint32_t packageCount = 0;
        uint32_t textLength = 0;
        uint64_t fileSize = 0;
    };

    enum HeaderResult : int
    {
        headerRead = 0,
        headerUnreadable = 1,
        headerTooShort = 2,
    };

    // The 16-byte header and the file's size; the words are not judged here.
    static int readHeader(const std::string& path, Header& header);
    // The L text bytes behind the header, read straight into `text`; false, `text` empty, when
    // they would run past the end of the file (nothing is allocated then) or cannot be read.
    static bool readText(const std::string& path, const Header& header, std::string& text);
    // Header and text as one buffer of 16 + L bytes, L the text up to its first NUL; false when
    // the text is too long for its length field.
    static bool buildHeader(KQData& buffer, int32_t platform, uint32_t packageCount, const std::string& text);

    // The member at `offset` of a bundle of `fileSize` bytes, read whole and verified. Its
    // `size` comes from its own header (the 64-bit field for layout 3, else the signed 32-bit
    // one). False, with the last-error texts of KQWIDataHelper set, when the bundle ends before
    // the member does, when the size does not fit the helper's size argument (neither is
    // allocated), or when the member fails verifyPackage.
    static bool readMember(const std::string& path, uint64_t offset, uint64_t fileSize, uint64_t& size);
    // The imported package file at `path`, read whole and verified. False, with the last-error
    // texts of KQWIDataHelper set, when the path holds no regular file (nothing is read or waited
    // on then), when the file's size is not the one its header gives or is larger than the
    // machine's memory (only the header is read), or when it fails verifyPackage.
    static bool readPackageFile(const std::string& path);
    // verifyPackage of an imported image; an image too small for any check gets the texts of a
    // foreign file rather than none.
    static bool verifyImported(const KQData& image);
};
