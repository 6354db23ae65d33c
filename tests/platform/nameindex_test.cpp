#include "platform/nameindex.h"

#include <gtest/gtest.h>

namespace tarvolin {
namespace {

TEST(NameIndex, TellsExactNamesAndOtherSpellings)
{
    NameIndex index;
    index.insert("Bild.JPG");
    index.insert("bild.jpg");
    index.insert("Ärger.txt");

    EXPECT_TRUE(index.contains("Bild.JPG"));
    EXPECT_FALSE(index.contains("BILD.JPG"));
    EXPECT_EQ(index.otherSpelling("BILD.JPG", "Bild.JPG"), QByteArray("bild.jpg"));
    EXPECT_EQ(index.otherSpelling("ärger.TXT", "Ärger.txt"), std::nullopt);
    EXPECT_EQ(index.otherSpelling("ärger.TXT", "x"), QByteArray("Ärger.txt"));
    EXPECT_EQ(index.size(), 3);
}

TEST(NameIndex, FollowsRenames)
{
    NameIndex index;
    index.insert("A.txt");
    index.insert("A.txt");
    index.rename("A.txt", "a.txt");

    EXPECT_FALSE(index.contains("A.txt"));
    EXPECT_TRUE(index.contains("a.txt"));
    EXPECT_EQ(index.otherSpelling("A.TXT", "a.txt"), std::nullopt);
    EXPECT_EQ(index.size(), 1);

    index.erase("a.txt");
    EXPECT_EQ(index.otherSpelling("A.TXT", "x"), std::nullopt);
    EXPECT_EQ(index.size(), 0);
}

} // namespace
} // namespace tarvolin
