// The local version file (plain or protected under the version key), the
// server's version list, version codes and records.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "UpdateFixture.h"

namespace {

// Returns the raw digest bytes, not hex text: EVP_Digest sets n to 16 for MD5, so a caller can cut
// the string by byte position.
std::string md5(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), n);
}

// The key travels as a bare pointer, so the caller must supply all the bytes DES needs, which is
// eight. A failed encryption is reported with EXPECT_TRUE because the fatal ASSERT macros cannot
// be used in a function that returns a value.
std::string protect(const std::string& text, const unsigned char* key) {
    std::vector<unsigned char> out;
    EXPECT_TRUE(AFile::EncryptBuffer(reinterpret_cast<const unsigned char*>(text.data()), text.size(), key, out));
    return std::string(out.begin(), out.end());
}

using VersionFiles = UpdateFixture;

TEST(VersionRecords, CodesRecordsAndTexts) {
    // Major counts millions and minor counts thousands: 1 * 1000000 + 2 * 1000 + 3 = 1002003.
    // Codes therefore compare in version order while minor and tiny stay below 1000.
    EXPECT_EQ(versionCode(1, 2, 3), 1002003u);
    EXPECT_EQ(versionCode(1, 0, 1000), versionCode(1, 1, 0));  // the fields run into each other
    EXPECT_EQ(versionCode(0, 1000, 0), versionCode(1, 0, 0));
    VersionInfo v{"android", "cn", "vip", "p.zip", 1, 20, 300};
    // The record joins pub and sub with no separator, "cn" and "vip" becoming "cnvip", and leaves
    // the url out.
    EXPECT_EQ(versionRecord(v), "android:cnvip:1:20:300");
    EXPECT_EQ(versionText(1, 20, 300), "1.20.300");
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    // Despite its name the function writes lower-case hex, two digits a byte, and keeps leading
    // zeros. The zero byte at the front does not end the input, since the length is passed.
    EXPECT_EQ(CustomAssetsManager::base_64_encode(bytes, 4), "000fa0ff");
    EXPECT_EQ(CustomAssetsManager::base_64_encode(bytes, 0), "");
}

TEST(VersionRecords, ConfAttributesWithDefaults) {
    VersionConfig c;
    const std::string full =
        "<conf platform=\"android\" pub=\"cn\" sub=\"vip\" major=\"1\" minor=\"2\" tiny=\"3\" anysdk=\"true\" "
        "third_platform_sdk=\"1\" fbi=\"true\"/>";
    ASSERT_TRUE(parseVersionConfig(full.data(), full.size(), &c));
    EXPECT_EQ(c.platform + "|" + c.pub + "|" + c.sub, "android|cn|vip");
    EXPECT_EQ(versionCode(c.major, c.minor, c.tiny), 1002003u);
    EXPECT_TRUE(c.anysdk && c.third_platform_sdk && c.fbi);

    const std::string bare = "<?xml version=\"1.0\"?><conf/>";
    // The same c is parsed into again, so these checks also prove that absent attributes overwrite
    // old values. Numbers left over from the full element would add up to 6, not 0.
    ASSERT_TRUE(parseVersionConfig(bare.data(), bare.size(), &c));
    EXPECT_TRUE(c.platform.empty() && c.pub.empty() && c.sub.empty());
    EXPECT_EQ(c.major + c.minor + c.tiny, 0);
    EXPECT_FALSE(c.anysdk || c.third_platform_sdk || c.fbi);

    for (const std::string bad : {"<other/>", "<conf platform=\"x\"", "", "\x01\x02"}) {
        // A failed parse must clear the result as well, or a caller that ignores the return value
        // would go on with the previous version's data.
        c.platform = "stale";
        EXPECT_FALSE(parseVersionConfig(bad.data(), bad.size(), &c)) << bad;
        EXPECT_TRUE(c.platform.empty());
    }
}

TEST(VersionRecords, ListEntriesInDocumentOrder) {
    const std::string xml =
        "<all><v platform=\"a\" pub=\"p\" url=\"1.zip\" major=\"1\" minor=\"2\" tiny=\"4\"/>"
        "<anything platform=\"a\" pub=\"p\" url=\"2.zip\" major=\"1\"/><!-- note --><v/></all>";
    // Children of the root become entries whatever their element name, and the comment node is
    // skipped. An element without attributes still yields an entry, hence three.
    const std::vector<VersionInfo> list = CustomAssetsManager::ParseVersionXml(xml.data(), xml.size());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].url, "1.zip");
    EXPECT_EQ(versionCode(list[0]), 1002004u);
    EXPECT_EQ(list[1].url, "2.zip");
    // The missing minor and tiny count as 0, which leaves 1 * 1000000.
    EXPECT_EQ(versionCode(list[1]), 1000000u);
    EXPECT_TRUE(list[2].platform.empty() && list[2].url.empty() && list[2].sub.empty());

    // The capture has to exist before the parse that logs. A wrong root and broken XML both give
    // an empty list.
    varn_test::LogCapture log;
    const std::string noAll = "<list><v/></list>";
    EXPECT_TRUE(CustomAssetsManager::ParseVersionXml(noAll.data(), noAll.size()).empty());
    EXPECT_TRUE(log.contains("can't find element all!"));
    const std::string broken = "<all><v></all>";
    EXPECT_TRUE(CustomAssetsManager::ParseVersionXml(broken.data(), broken.size()).empty());
}

TEST_F(VersionFiles, ListFromAFileThroughTheFileUtilities) {
    game.write("assets/list.xml", "<all><v platform=\"a\" url=\"x.zip\" tiny=\"9\"/></all>");
    useStartupSearchPaths();
    const std::vector<VersionInfo> list = CustomAssetsManager::ParseVersionXml(std::string("list.xml"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].tiny, 9);
    // A file that cannot be found gives the same empty list as an unusable document, so the result
    // alone does not tell them apart.
    EXPECT_TRUE(CustomAssetsManager::ParseVersionXml(std::string("missing.xml")).empty());
}

TEST_F(VersionFiles, ProtectedVersionFileOpensWithTheTableDigest) {
    useStartupSearchPaths();
    const std::string table = "id\tname\n1\tsword\n";
    game.write("assets/data/version_key.tsv", table);
    // The setting is a path relative to the search paths: the table is written under assets/ but
    // named without it.
    engine::Settings::instance().set("version_key_table", "data/version_key.tsv");
    const std::string digest = md5(table);
    EXPECT_EQ(CustomAssetsManager::getVersionKeyHash(), digest);

    // The version file's DES key is the second half of the digest.
    const std::string xml = versionXml(3, 1, 4, "vip");
    // Skipping 8 of the 16 digest bytes leaves bytes 8 to 15, exactly one DES key.
    game.write("assets/version", protect(xml, reinterpret_cast<const unsigned char*>(digest.data()) + 8));
    VersionConfig c = CustomAssetsManager::getVersionConfig();
    EXPECT_EQ(c.platform, "desktop");
    EXPECT_EQ(c.sub, "vip");
    EXPECT_EQ(versionCode(c.major, c.minor, c.tiny), 3001004u);

    // Under another key it reads as neither container nor XML.
    const unsigned char other[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    game.write("assets/version", protect(xml, other));
    // The file at this path is rewritten several times in the test, and getVersionConfig follows
    // each change, so it keeps no cache. Failure shows as an empty configuration, not as an error.
    c = CustomAssetsManager::getVersionConfig();
    EXPECT_TRUE(c.platform.empty());
    EXPECT_EQ(c.major, 0);

    // Plain XML is read as it is.
    shipVersion(2, 0, 0);
    EXPECT_EQ(CustomAssetsManager::getVersionConfig().major, 2);
    engine::FileUtils::removeFile(game.file("assets/version"));
    EXPECT_EQ(CustomAssetsManager::getVersionConfig().platform, "");
}

TEST_F(VersionFiles, WithoutTheTableTheKeyIsZeroAndTheDefaultKeyOpensTheFile) {
    useStartupSearchPaths();
    engine::Settings::instance().set("version_key_table", "data/absent.tsv");
    // Here the hash is the one-character text "0", not a 16-byte digest, so there is no second
    // half to take a key from.
    EXPECT_EQ(CustomAssetsManager::getVersionKeyHash(), "0");
    const std::vector<unsigned char> key = engine::Settings::instance().getBytes("key_afile");
    // The check is fatal because protect receives key.data() without a length and must not run
    // with a shorter key.
    ASSERT_EQ(key.size(), 8u);
    game.write("assets/version", protect(versionXml(1, 1, 1), key.data()));
    EXPECT_EQ(CustomAssetsManager::getVersionConfig().tiny, 1);
}

TEST_F(VersionFiles, CachedConfigurationAndTheSubChannelOverride) {
    useStartupSearchPaths();
    shipVersion(1, 0, 0, "base");
    // The first cached read fills the cache from the file, so the rewrite to 2.0.0 below stays
    // invisible to the next one.
    EXPECT_EQ(CustomAssetsManager::getDefaultVersionConfig(true).major, 1);
    shipVersion(2, 0, 0, "base");
    EXPECT_EQ(CustomAssetsManager::getDefaultVersionConfig(true).major, 1) << "kept while filled";

    CustomAssetsManager::setUserDefinedSubChannelId("vip");
    // The override is applied although the cache was filled before it was set, so no reload is
    // needed for it to take effect.
    EXPECT_EQ(CustomAssetsManager::getDefaultVersionConfig(true).sub, "vip");
    // Not cached: the file afresh, without the override; the cache empties.
    VersionConfig fresh = CustomAssetsManager::getDefaultVersionConfig(false);
    EXPECT_EQ(fresh.major, 2);
    EXPECT_EQ(fresh.sub, "base");
    // Major 2 shows that the uncached call dropped the old entry and this one refilled it from the
    // file. The override outlives that emptying: sub is "vip" while the file says "base".
    VersionConfig cached = CustomAssetsManager::getDefaultVersionConfig(true);
    EXPECT_EQ(cached.major, 2);
    EXPECT_EQ(cached.sub, "vip");
}

TEST_F(VersionFiles, StartUpReadsTheApplicationVersionThroughTheUpdateReader) {
    writeVersion(1, 2, 3);
    ASSERT_TRUE(world()->initLuaEngine());
    // The application version uses a different scale from versionCode: 1 * 10000 + 2 * 100 + 3 =
    // 10203, where versionCode would give 1002003. The two numbers must not be compared with each
    // other.
    EXPECT_EQ(world()->getAppVersion(), 10203);
    const varn::AppVersionConfig c = varn::hostServices().readVersionConfig();
    EXPECT_EQ(c.platform, "desktop");
    EXPECT_EQ(c.pub, "test");
}

}  // namespace
