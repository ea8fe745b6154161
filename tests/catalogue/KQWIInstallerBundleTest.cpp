/*
 * Writes small bundle files under HOME and checks how the installer bundle code reads them back.
 * Member tests build a real package, patch the size field in its header or shorten the bytes, and
 * expect either the size or a pair of error strings left in KQWIDataHelper. The header test goes
 * the whole way round, from building the bytes to reading the fields and the text from disk.
 */
#include "catalogue/KQWIInstallerBundle.h"

#include "base/KQData.h"
#include "base/KQPackage.h"
#include "base/KQUtils.h"
#include "base/KQWIDataHelper.h"
#include "tools/package/KQPackageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Makes a minimal package of one directory and one file. The layout decides how wide the size at
// byte 32 is: the tests patch 32 bits for layout 2 and 64 bits for layout 3.
std::vector<uint8_t> package(uint32_t layout)
{
    KQPackageWriter writer;
    writer.version = layout;
    writer.addDirectory("Alpha.vst3", 0755);
    writer.addFile("Alpha.vst3/Info.plist", std::string("<plist/>"), 0644);
    std::string error;
    return writer.build(error);
}

// HOME must be set, because a std::string cannot be made from a null pointer.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(std::getenv("HOME")) + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the path is returned to a reader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace

TEST(KQWIInstallerBundleTest, MembersAreCheckedBeforeTheHelperIsAskedForThem)
{
    const std::vector<uint8_t> good = package(3);
    std::vector<uint8_t> shortSize = package(2);
    kq_int32tobuf(reinterpret_cast<char*>(shortSize.data() + 32), static_cast<int>(shortSize.size() + 1));
    std::vector<uint8_t> negative = package(2);
    kq_int32tobuf(reinterpret_cast<char*>(negative.data() + 32), -100);
    // Header and file agree on 60 bytes, and 60 is above the 52 that must be left, so this one
    // gets past the size checks and fails as a package instead.
    std::vector<uint8_t> tiny = package(3);
    kq_uint64tobuf(reinterpret_cast<char*>(tiny.data() + 32), 60);
    tiny.resize(60);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t offset;
        bool read;
        const char* title;
        const char* detail;
    };
    // An offset of size + 1 matters because an unsigned "size - offset" would wrap to a huge
    // number of bytes left. An offset of size - 51 leaves 51 bytes, one too few.
    const Case cases[] = {
        {"a whole member", good, 0, true, "", ""},
        {"fewer than 52 bytes left", good, good.size() - 51, false, "File corrupted.", "Filesize mismatch."},
        {"offset past the end", good, good.size() + 1, false, "File corrupted.", "Filesize mismatch."},
        {"size one byte past the end", shortSize, 0, false, "File corrupted.", "Filesize mismatch."},
        {"negative 32-bit size", negative, 0, false, "File corrupted.", "Filesize mismatch."},
        {"too small for a package", tiny, 0, false, "Invalid Package", "This is not a valid ovpackage file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = writeFile("member.ovbundle", c.bytes);
        uint64_t size = 7;
        // Stale texts show that a successful read clears both strings and that a failed one
        // replaces them.
        KQWIDataHelper::lastErrorStr1 = "stale";
        KQWIDataHelper::lastErrorStr2 = "stale";
        EXPECT_EQ(c.read, KQWIInstallerBundle::readMember(path, c.offset, c.bytes.size(), size));
        if (c.read) {
            EXPECT_EQ(c.bytes.size(), size);
        }
        EXPECT_EQ(c.title, KQWIDataHelper::lastErrorStr1);
        EXPECT_EQ(c.detail, KQWIDataHelper::lastErrorStr2);
    }
}

TEST(KQWIInstallerBundleTest, MemberTooLargeForTheHelperIsRefusedWithoutBeingRead)
{
    // A sparse bundle that does hold 2 GiB and more behind a layout 3 header saying so.
    std::vector<uint8_t> header = package(3);
    // Keeps only the header of the package; everything behind it will be a hole in the file.
    header.resize(KQWIInstallerBundle::memberHeaderSize);
    // 2147483648 + 100 = 2147483748, which no longer fits a signed 32-bit integer.
    const uint64_t size = (uint64_t(1) << 31) + 100;
    kq_uint64tobuf(reinterpret_cast<char*>(header.data() + 32), size);
    const std::string path = writeFile("large.ovbundle", header);
    // Extends the file to the stated size without writing the data, so header and file length
    // agree and only the 2 GB limit can be the reason for refusal.
    ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(size)));
    uint64_t found = 0;
    EXPECT_FALSE(KQWIInstallerBundle::readMember(path, 0, size, found));
    // The size is reported even though the member is refused.
    EXPECT_EQ(size, found);
    EXPECT_EQ("Package too large.", KQWIDataHelper::lastErrorStr1);
    EXPECT_EQ("Packages inside an installer bundle must be smaller than 2 GB.", KQWIDataHelper::lastErrorStr2);
}

TEST(KQWIInstallerBundleTest, HeaderHoldsTheTextUpToItsFirstNul)
{
    KQData buffer;
    // The explicit length of 10 keeps the NUL and "rest" in the string; without it the argument
    // would already end at "reply".
    ASSERT_TRUE(KQWIInstallerBundle::buildHeader(buffer, 3, 2, std::string("reply\0rest", 10)));
    ASSERT_EQ(16u + 5u, buffer.getSize());
    const std::string bytes(reinterpret_cast<const char*>(buffer.getPtr()), buffer.getSize());
    // Four bytes of magic, then platform 3, package count 2 and text length 5, each as four bytes
    // with the highest first, then the text: 16 + 5 = 21. The length is passed because the bytes
    // contain NULs.
    EXPECT_EQ(std::string("kqbd\0\0\0\3\0\0\0\2\0\0\0\5reply", 21), bytes);

    const std::string path = writeFile("header.ovbundle", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    KQWIInstallerBundle::Header header;
    ASSERT_EQ(KQWIInstallerBundle::headerRead, KQWIInstallerBundle::readHeader(path, header));
    EXPECT_EQ(KQWIInstallerBundle::magic, header.magic);
    EXPECT_EQ(3, header.platform);
    EXPECT_EQ(2u, header.packageCount);
    EXPECT_EQ(5u, header.textLength);
    EXPECT_EQ(21u, header.fileSize);
    std::string text;
    EXPECT_TRUE(KQWIInstallerBundle::readText(path, header, text));
    EXPECT_EQ("reply", text);
}
