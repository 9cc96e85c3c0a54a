// LowerExtension and HasExtension: the extension belongs to the file name, whatever the folders
// and the letter case.
#include "io/FileName.h"

#include <gtest/gtest.h>

namespace {

TEST(FileName, TheExtensionIsTheFileNamesFromItsLastDot) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"shots/A.PNG", ".png"},
        {"scene.tar.MES", ".mes"},
        {".png", ".png"},
        {"README", ""},
        {"shots.d/A", ""},
        {"shots.d\\A", ""},
        {"C:\\m.d\\box.Obj", ".obj"},
        {"dot.", "."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LowerExtension(c.path), c.extension) << c.path;
}

TEST(FileName, HasExtensionIgnoresLetterCaseOnBothSides) {
    EXPECT_TRUE(HasExtension("2.MES", ".mes"));
    EXPECT_TRUE(HasExtension("2.mes", ".MES"));
    EXPECT_TRUE(HasExtension("a/b.Knx", ".knx"));
    EXPECT_FALSE(HasExtension("2.MESH", ".mes"));
    EXPECT_FALSE(HasExtension("mes", ".mes"));
    EXPECT_FALSE(HasExtension("dir.mes/2", ".mes"));
}

} // namespace
