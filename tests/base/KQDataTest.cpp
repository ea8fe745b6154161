/*
 * Checks KQData, a growable byte buffer with file reads and writes, through its return values and
 * its bytes. One rule shapes many of the cases: alloc returns false for size 0 and for the size
 * the buffer already has, and read fails with it. Tests that create files do so in a TempRoot
 * folder.
 */
#include "base/KQData.h"

#include "tests/support/TempRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// The caller owns the buffer. Empty input skips alloc, which refuses size 0, and gives a buffer
// without a block.
KQData* filled(const std::string& bytes)
{
    KQData* buffer = new KQData();
    if (!bytes.empty()) {
        buffer->alloc(bytes.size(), false);
        std::memcpy(buffer->getPtr(), bytes.data(), bytes.size());
    }
    return buffer;
}

std::string contents(const KQData& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getPtr()), buffer.getSize());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before the next call reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(KQDataTest, AllocRefusesZeroAndSameSizeAndKeepsBytesOnGrowth)
{
    KQData buffer;
    EXPECT_FALSE(buffer.alloc(0, true));
    ASSERT_TRUE(buffer.alloc(3, false));
    std::memcpy(buffer.getPtr(), "abc", 3);
    EXPECT_FALSE(buffer.alloc(3, true));
    EXPECT_EQ("abc", contents(buffer));

    // With true the old bytes stay and the rest is zeroed; with false the whole block comes back
    // as zeros.
    ASSERT_TRUE(buffer.alloc(5, true));
    EXPECT_EQ(std::string("abc\0\0", 5), contents(buffer));
    ASSERT_TRUE(buffer.alloc(2, false));
    EXPECT_EQ(std::string("\0\0", 2), contents(buffer));
}

TEST(KQDataTest, SizedConstructorSetsInPlaceOnlyWhenItAllocated)
{
    // A size of 0 allocates nothing, which leaves the pointer null and the flag unset.
    KQData empty(0);
    EXPECT_EQ(nullptr, empty.getPtr());
    EXPECT_FALSE(empty.isInPlace());

    KQData sized(4);
    EXPECT_EQ(4u, sized.getSize());
    EXPECT_TRUE(sized.isInPlace());
    EXPECT_EQ(std::string(4, '\0'), contents(sized));
}

TEST(KQDataTest, AppendRules)
{
    KQData buffer;
    std::unique_ptr<KQData> empty(filled(""));
    std::unique_ptr<KQData> abc(filled("abc"));
    std::unique_ptr<KQData> xy(filled("xy"));

    // A null source fails in the one-argument form but counts as success when an offset is given.
    EXPECT_FALSE(buffer.append(nullptr));
    EXPECT_TRUE(buffer.append(nullptr, 7));
    EXPECT_TRUE(buffer.append(abc.get()));
    EXPECT_EQ("abc", contents(buffer));
    EXPECT_FALSE(buffer.append(empty.get()));
    EXPECT_TRUE(buffer.append(xy.get()));
    EXPECT_EQ("abcxy", contents(buffer));

    // With an offset the bytes overwrite in place and must end within the present size of 5: 3 + 2
    // = 5 fits, 4 + 2 = 6 does not. UINT64_MAX + 2 would wrap to 1, so the range check has to
    // withstand overflow.
    EXPECT_TRUE(buffer.append(xy.get(), 3));
    EXPECT_EQ("abcxy", contents(buffer));
    EXPECT_TRUE(buffer.append(xy.get(), 0));
    EXPECT_EQ("xycxy", contents(buffer));
    EXPECT_FALSE(buffer.append(xy.get(), 4));
    EXPECT_FALSE(buffer.append(xy.get(), UINT64_MAX));
    EXPECT_EQ("xycxy", contents(buffer));
}

TEST(KQDataTest, AppendingPieceByPieceMovesTheBytesRarely)
{
    // A reply arrives in pieces of a few KiB; copying the whole buffer at every piece makes a
    // long reply take quadratic time. The block may move only when its room doubles.
    KQData buffer;
    std::unique_ptr<KQData> piece(filled("0123456789"));
    const uint8_t* block = nullptr;
    int moves = 0;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(buffer.append(piece.get()));
        // The first block counts as a move too. Doubling from a single byte passes 1,000,000 at
        // 2^20, after 21 blocks, so 24 leaves a little slack, while growth by a fixed few KiB
        // would exceed it.
        if (buffer.getPtr() != block) {
            block = buffer.getPtr();
            ++moves;
        }
    }
    EXPECT_LE(moves, 24);
    ASSERT_EQ(1000000u, buffer.getSize());
    EXPECT_EQ("01234567890123456789", contents(buffer).substr(999980));

    // Room taken ahead by the appends is zeroed when alloc grows into it, as a new block is.
    struct Case
    {
        const char* what;
        uint64_t size;
    };
    const Case cases[] = {{"within the room", 1000005}, {"past the room", 4000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KQData grown;
        for (int i = 0; i < 100000; ++i)
            ASSERT_TRUE(grown.append(piece.get()));
        ASSERT_TRUE(grown.alloc(c.size, true));
        EXPECT_EQ("0123456789", contents(grown).substr(999990, 10));
        EXPECT_EQ(std::string(c.size - 1000000, '\0'), contents(grown).substr(1000000));
    }
    // Shrinking keeps the first bytes and growing again zero-fills behind them.
    ASSERT_TRUE(buffer.alloc(4, true));
    ASSERT_TRUE(buffer.alloc(8, true));
    EXPECT_EQ(std::string("0123\0\0\0\0", 8), contents(buffer));
}

TEST(KQDataTest, ReadWriteAndPartialRanges)
{
    TempRoot root;
    const std::string path = root.path() + "/file.bin";
    writeFile(path, "0123456789");

    KQData buffer;
    ASSERT_TRUE(buffer.read(path.c_str(), 0));
    EXPECT_EQ("0123456789", contents(buffer));
    EXPECT_FALSE(buffer.read(path.c_str(), 0)) << "same size: alloc refuses";
    EXPECT_FALSE(buffer.read(nullptr, 0));

    // The second argument is where reading starts. Offset 10 leaves nothing of the 10 bytes, which
    // is refused; offset 9 leaves one.
    KQData tail;
    EXPECT_FALSE(tail.read(path.c_str(), 10));
    ASSERT_TRUE(tail.read(path.c_str(), 9));
    EXPECT_EQ("9", contents(tail));

    KQData part;
    // Takes the count first, then the offset: 3 bytes at 7 end exactly at 10, while 4 would need
    // 11. A refused range leaves the buffer at size 0.
    ASSERT_TRUE(part.readPartial(path.c_str(), 3, 7));
    EXPECT_EQ("789", contents(part));
    KQData tooFar;
    EXPECT_FALSE(tooFar.readPartial(path.c_str(), 4, 7));
    EXPECT_EQ(0u, tooFar.getSize());
    EXPECT_FALSE(tooFar.readPartial(path.c_str(), 0, 0));
    EXPECT_FALSE(tooFar.readPartial(path.c_str(), 1, -1));

    const std::string out = root.path() + "/out.bin";
    KQData empty;
    EXPECT_FALSE(empty.write(out.c_str(), false));
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_TRUE(part.write(out.c_str(), false));
    ASSERT_TRUE(part.write(out.c_str(), true));
    KQData back;
    ASSERT_TRUE(back.read(out.c_str(), 0));
    EXPECT_EQ("789789", contents(back));
    EXPECT_FALSE(back.write((root.path() + "/missing/x").c_str(), false));
}

// What is no regular file fails at once: a FIFO without a writer is never waited on, and a
// folder's reported size is never allocated.
TEST(KQDataTest, ReadsOnlyRegularFilesAndRefusesImpossibleSizes)
{
    TempRoot root;
    const std::string fifo = root.path() + "/fifo";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string folder = root.path() + "/folder";
    std::filesystem::create_directories(folder);
    // /dev/zero never ends, so a read up to the end of the file would not return.
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        KQData whole;
        EXPECT_FALSE(whole.read(path.c_str(), 0));
        KQData part;
        EXPECT_FALSE(part.readPartial(path.c_str(), 16, 0));
        EXPECT_EQ(0u, part.getSize());
    }
}

TEST(KQDataTest, FromResourceFailsOutsideABundle)
{
    KQData buffer;
    EXPECT_FALSE(buffer.fromResource(nullptr, 0));
    EXPECT_FALSE(buffer.fromResource("LicenseAgreement.txt", 0));
}
