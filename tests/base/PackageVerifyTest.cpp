/*
 * Checks which package images KQWIDataHelper::verifyPackage accepts, which error texts it leaves,
 * and what getPackageInfo reads from them. Most cases take a valid image from sample(), change a
 * byte or word at a known offset and call reseal() so that size and digest match again; without
 * that step an earlier check would fail first. Cases that aim at the size or digest check leave it
 * out. The verdict comes back as a return value plus two static texts, which verify() gathers into
 * an Outcome.
 */
#include "base/KQWIDataHelper.h"

#include "tests/base/PackageImage.h"
#include "base/KQCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using packageimage::archiveAt;
using packageimage::build;
using packageimage::putWord;
using packageimage::reseal;

namespace {

using Bytes = std::vector<uint8_t>;

// Three nodes, a folder, a file and a script, so a node count of 4 is already one too many.
Bytes sample(uint32_t version)
{
    KQPackageWriter writer;
    writer.version = version;
    writer.location = locationVST3;
    writer.platform = platformMac;
    writer.addDirectory("Foo.vst3", 0755);
    writer.addFile("Foo.vst3/Info.plist", std::string("<plist/>"), 0644);
    writer.addPostInstallScript("post.sh", "true\n");
    return build(writer);
}

// A copy of the verdict and both texts, which stays valid when the next call replaces the static
// strings.
struct Outcome
{
    bool accepted;
    std::string title;
    std::string detail;
};

Outcome verify(const Bytes& image)
{
    const bool accepted = KQWIDataHelper::verifyPackage(image.data(), image.size());
    return {accepted, KQWIDataHelper::lastErrorStr1, KQWIDataHelper::lastErrorStr2};
}

// With the digest of the bytes from offset 20 computed in pieces, as a download does.
Outcome verifyWithDigest(const Bytes& image)
{
    KQCrypto::md5Context digest;
    digest.init();
    // Pieces of 7 bytes do not line up with MD5's 64-byte blocks, so the running digest has to
    // carry partial blocks. The last piece is cut to what remains.
    for (size_t at = 20; at < image.size(); at += 7)
        digest.update(image.data() + at, std::min<size_t>(7, image.size() - at));
    digest.final();
    // Passes the finished digest along; the result must be the same as when the verifier gets only
    // the image.
    const bool accepted = KQWIDataHelper::verifyPackage(image.data(), image.size(), digest.digest);
    return {accepted, KQWIDataHelper::lastErrorStr1, KQWIDataHelper::lastErrorStr2};
}

const char* const notAPackage = "This is not a valid ovpackage file.";

} // namespace

TEST(PackageVerifyTest, ChecksInTheirOrderWithTheirTexts)
{
    struct Case
    {
        const char* what;
        Bytes image;
        Outcome expected;
    };
    std::vector<Case> cases;
    for (uint32_t version : {1u, 2u, 3u})
        cases.push_back({"written by the writer", sample(version), {true, "", ""}});

    // 97 bytes with a valid header and an empty archive pass the length test; 96 do not.
    Bytes smallest = build(KQPackageWriter());
    // Cut or padded with zeros to the smallest length that is accepted, then resealed for that
    // length.
    smallest.resize(97, 0);
    reseal(smallest);
    cases.push_back({"97 bytes", smallest, {true, "", ""}});
    Bytes tooShort = smallest;
    tooShort.resize(96);
    reseal(tooShort);
    // Too short an image is refused without any text, unlike the failures below.
    cases.push_back({"96 bytes", tooShort, {false, "", ""}});

    Bytes magic = sample(2);
    magic[3] = 'x';
    cases.push_back({"magic", magic, {false, "Invalid Package", notAPackage}});

    Bytes topBit = sample(2);
    // No reseal here, as it would put the correct size back. All bits but the top one are right,
    // so a reader that masks that bit would accept the image.
    putWord(topBit, 32, static_cast<int32_t>(0x80000000u | topBit.size()));
    cases.push_back({"version 2 size with the top bit", topBit, {false, "File corrupted.", "Filesize mismatch."}});

    Bytes sizeAndDigest = sample(3);
    // The extra byte makes both size and digest wrong; the size text shows which check comes
    // first.
    sizeAndDigest.push_back(0);
    cases.push_back({"size checked before digest", sizeAndDigest, {false, "File corrupted.", "Filesize mismatch."}});

    Bytes digest = sample(3);
    // Flipping one bit keeps the length, so the size check passes and the digest check has to
    // notice it.
    digest.back() ^= 1;
    cases.push_back({"digest", digest, {false, "File corrupted.", "Installer was corrupted."}});

    Bytes archive = sample(2);
    // The archive starts with a four-byte magic, followed by the node count at +4 and the first
    // node at +8.
    archive[archiveAt(archive) + 3] = 'x';
    reseal(archive);
    cases.push_back({"archive magic", archive, {false, "Unpack error (arch)", notAPackage}});

    Bytes node = sample(3);
    node[archiveAt(node) + 8 + 3] = 'x';
    reseal(node);
    cases.push_back({"node magic", node, {false, "Unpack error (node)", notAPackage}});

    // A count of 0 or below means no nodes and is accepted, even though node bytes still follow.
    for (int32_t count : {0, -5}) {
        Bytes empty = sample(2);
        putWord(empty, archiveAt(empty) + 4, count);
        reseal(empty);
        cases.push_back({"node count 0 or negative", empty, {true, "", ""}});
    }

    // The verifier does not look at types or payloads: the installer fails such packages.
    KQPackageWriter odd;
    odd.addRawNode(9, 0644, "odd", {1, 2, 3});
    odd.addRawNode(nodeFile, 0644, "broken", {'k', 'q', '7', '7', 0, 0, 0, 5, 0xFF});
    cases.push_back({"unknown type and broken payload", build(odd), {true, "", ""}});

    // Versions other than 2 and 3 find the archive at 52, whatever the words at 64 and 68 hold.
    for (int32_t version : {0, 4}) {
        Bytes oldest = sample(1);
        putWord(oldest, 20, version);
        reseal(oldest);
        cases.push_back({"oldest layout", oldest, {true, "", ""}});
        Bytes relabelled = sample(2);
        putWord(relabelled, 20, version);
        reseal(relabelled);
        // This image keeps its archive at another place, so the check of the magic at 52 fails.
        cases.push_back({"version 2 image relabelled oldest", relabelled, {false, "Unpack error (arch)", notAPackage}});
    }

    // Version 3's size is the 8-byte field; its high word at 32 alone would not match.
    Bytes wide = sample(3);
    // Guards the premise of the case: were the word at 32 not zero, the case would say nothing
    // about which half is read.
    ASSERT_EQ(0, packageimage::word(wide, 32));
    cases.push_back({"version 3 size", wide, {true, "", ""}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ways of supplying the digest must give the same verdict and the same texts.
        for (const Outcome& outcome : {verify(c.image), verifyWithDigest(c.image)}) {
            EXPECT_EQ(c.expected.accepted, outcome.accepted);
            EXPECT_EQ(c.expected.title, outcome.title);
            EXPECT_EQ(c.expected.detail, outcome.detail);
        }
    }
}

TEST(PackageVerifyTest, RejectsNodesThatReachOutsideTheImage)
{
    const Bytes base = sample(2);
    const size_t archive = archiveAt(base);
    const size_t first = archive + 8;
    // A node holds its length at +4 and its name length at +16; header and name together take 20 +
    // nameLength bytes.
    const int32_t firstLength = packageimage::word(base, first + 4);
    const int32_t nameLength = packageimage::word(base, first + 16);

    struct Case
    {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // The offset rows move the start of the archive, the count rows ask for more nodes than there
    // are, and the rest break a length in the first node. A node length of 20 + nameLength - 1 is
    // one byte too small for its own name.
    const Case cases[] = {
        {"archive offset past the end", 64, static_cast<int32_t>(base.size())},
        {"archive offset negative", 64, -68},
        {"archive offset leaves no room for the count", 64, static_cast<int32_t>(base.size() - 6)},
        {"more nodes than the image holds", archive + 4, 4},
        {"huge node count", archive + 4, 0x7FFFFFFF},
        {"node length past the end", first + 4, static_cast<int32_t>(base.size())},
        {"node length negative", first + 4, -20},
        {"node length below its header and name", first + 4, 20 + nameLength - 1},
        {"node length zero", first + 4, 0},
        {"name length past the node", first + 16, firstLength},
        {"name length negative", first + 16, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = base;
        putWord(image, c.offset, c.value);
        // Without a new digest each case would stop at the digest check and never reach the
        // bounds.
        reseal(image);
        const Outcome outcome = verify(image);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ("Unpack error (node)", outcome.title);
        EXPECT_EQ(notAPackage, outcome.detail);
    }
}

TEST(PackageVerifyTest, EachCallLeavesOnlyItsOwnTexts)
{
    EXPECT_FALSE(KQWIDataHelper::verifyPackage(nullptr, 500));
    Bytes digest = sample(2);
    digest.back() ^= 1;
    // Leaves a title and a detail behind on purpose, so that the calls below have something to
    // replace.
    EXPECT_FALSE(verify(digest).accepted);
    EXPECT_EQ("File corrupted.", KQWIDataHelper::lastErrorStr1);

    Bytes magic = sample(2);
    magic[0] = 'X';
    EXPECT_EQ("Invalid Package", verify(magic).title);

    const Outcome passed = verify(sample(2));
    EXPECT_TRUE(passed.accepted);
    // Success has to clear both texts, otherwise the message of the failed call before it would
    // remain.
    EXPECT_EQ("", passed.title);
    EXPECT_EQ("", passed.detail);
}

TEST(PackageVerifyTest, InfoReadsCodesWordsAndProductName)
{
    for (uint32_t version : {2u, 3u}) {
        SCOPED_TRACE(version);
        KQPackageWriter writer;
        writer.version = version;
        writer.location = locationAAX;
        writer.platform = platformWindows64;
        writer.words[0] = 11;
        // The top bit is set, so the word has to come back unsigned and unchanged.
        writer.words[3] = 0xFFFFFFF0u;
        // Scripts do not supply the product name. It comes from the first file or folder, so "Bar"
        // wins and the later folder does not replace it.
        writer.addPreInstallScript("pre.sh", "true\n");
        writer.addFile("Bar Handbuch.pdf", std::string("%PDF"), 0644);
        writer.addDirectory("Later.aaxplugin", 0755);
        const Bytes image = build(writer);
        const KQPackageInfo info = KQWIDataHelper::getPackageInfo(image.data(), image.size());
        EXPECT_EQ(locationAAX, info.location);
        EXPECT_EQ(platformWindows64, info.platform);
        EXPECT_EQ(11u, info.words[0]);
        EXPECT_EQ(0xFFFFFFF0u, info.words[3]);
        EXPECT_EQ("Bar", info.productName);
    }
    // Without an image the call still returns a usable result, with an empty product name.
    const KQPackageInfo none = KQWIDataHelper::getPackageInfo(nullptr, 0);
    EXPECT_EQ("", none.productName);
}
