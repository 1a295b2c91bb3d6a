// Choosing the real kit's back-end: libftdi first, the D2XX library where
// libftdi sees no kit or where it is asked for; a missing or incomplete
// library is told clearly and libftdi serves instead.
#include "kit/BenchDriver.h"
#include "kit/DriverChoice.h"
#include "kit/DriverLibftdi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <dlfcn.h>

using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// A path that cannot exist, for the library that fails to load.
constexpr const char *MissingLibrary = "/nonexistent/libftd2xx.so";

TEST(D2xxLibraryTest, AMissingLibraryIsToldAndRefusesListingAndOpening)
{
    D2xxDriver driver(MissingLibrary);

    EXPECT_FALSE(driver.loaded());
    EXPECT_THAT(driver.loadError(), HasSubstr("FTDI's D2XX library \"/nonexistent/libftd2xx.so\" could not be loaded: "));
    std::uint32_t count = 5;
    FtHandle handle = 0;
    EXPECT_EQ(driver.CreateDeviceInfoList(&count), ft::NotSupported);
    EXPECT_EQ(driver.OpenEx("BENCH0001B", ft::OpenBySerialNumber, &handle), ft::NotSupported);
    EXPECT_EQ(handle, 0u);
    // No handle number was ever given out, so number 1 is refused as invalid.
    EXPECT_EQ(driver.ResetDevice(1), ft::InvalidHandle);
}

TEST(D2xxLibraryTest, ALibraryWithoutAnEntryPointIsNotUsed)
{
    D2xxDriver driver(D2XX_STAND_IN_INCOMPLETE);

    EXPECT_FALSE(driver.loaded());
    EXPECT_EQ(driver.loadError(),
              std::string("FTDI's D2XX library \"") + D2XX_STAND_IN_INCOMPLETE + "\" lacks FT_SetBitMode");
}

TEST(D2xxLibraryTest, NamesTheLibraryAsInstalledByFtdi)
{
    EXPECT_STREQ(DefaultD2xxLibrary, "libftd2xx.so");
}

// One case: the requested choice, whether libftdi sees a kit, the D2XX library path, whether D2XX
// should serve, and the text expected in the note.
struct ChoiceCase {
    const char *name;
    DriverChoice choice;
    bool libftdiSeesAKit;
    const char *library;
    bool d2xxChosen;
    const char *note;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const ChoiceCase &c, std::ostream *out) { *out << c.name; }

class DriverChoiceTest : public testing::TestWithParam<ChoiceCase> {
protected:
    // Stands in for libftdi: a bench with a kit or with another FTDI device.
    bench::Bench libftdiBench;
    // A BenchDriver on its own bench plays libftdi, so the kit it sees is set per case.
    BenchDriver libftdi{libftdiBench};
};

TEST_P(DriverChoiceTest, ChoosesTheBackEnd)
{
    const ChoiceCase &c = GetParam();
    // The other name gives a bench with an FTDI device that is not a kit.
    libftdiBench.addKit(c.libftdiSeesAKit ? "KIT_RM/RN40 B" : "USB <-> Serial Converter");

    const DriverSelection selection = SelectKitDriver(c.choice, libftdi, c.library);

    if (c.d2xxChosen) {
        ASSERT_NE(selection.d2xx, nullptr);
        EXPECT_EQ(selection.driver, selection.d2xx.get());
        EXPECT_TRUE(selection.d2xx->loaded());
    } else {
        EXPECT_EQ(selection.driver, &libftdi);
        EXPECT_EQ(selection.d2xx, nullptr);
    }
    // An empty note in the table means no note is expected at all.
    if (*c.note == '\0')
        EXPECT_THAT(selection.note, IsEmpty());
    else
        EXPECT_THAT(selection.note, HasSubstr(c.note));
}

// Auto turns to D2XX only where libftdi sees no kit and the library loads; without the library,
// Auto falls back with no note, while an explicit D2XX request says why it fell back.
INSTANTIATE_TEST_SUITE_P(
    Choices, DriverChoiceTest,
    testing::Values(
        ChoiceCase{"LibftdiAskedFor", DriverChoice::Libftdi, false, D2XX_STAND_IN, false, ""},
        ChoiceCase{"D2xxAskedFor", DriverChoice::D2xx, true, D2XX_STAND_IN, true, ""},
        ChoiceCase{"D2xxAskedForButMissing", DriverChoice::D2xx, true, MissingLibrary, false,
                   "could not be loaded: "},
        ChoiceCase{"D2xxAskedForButIncomplete", DriverChoice::D2xx, true, D2XX_STAND_IN_INCOMPLETE, false,
                   "lacks FT_SetBitMode; using libftdi instead."},
        ChoiceCase{"AutoWhereLibftdiSeesTheKit", DriverChoice::Auto, true, D2XX_STAND_IN, false, ""},
        ChoiceCase{"AutoWhereLibftdiSeesNoKit", DriverChoice::Auto, false, D2XX_STAND_IN, true, ""},
        ChoiceCase{"AutoWithoutTheLibrary", DriverChoice::Auto, false, MissingLibrary, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DriverChoiceTextTest, OnlyTheThreeNamesAreChoices)
{
    EXPECT_EQ(ParseDriverChoice("libftdi"), DriverChoice::Libftdi);
    EXPECT_EQ(ParseDriverChoice("d2xx"), DriverChoice::D2xx);
    EXPECT_EQ(ParseDriverChoice("auto"), DriverChoice::Auto);
    // Matching is exact: different case, an empty string or another name gives no choice.
    EXPECT_EQ(ParseDriverChoice("D2XX"), std::nullopt);
    EXPECT_EQ(ParseDriverChoice(""), std::nullopt);
    EXPECT_EQ(ParseDriverChoice("ftd2xx"), std::nullopt);
}

TEST(InstalledDriverTest, D2xxAskedForWithoutTheLibraryLeavesLibftdiServing)
{
    // An installed library would be chosen, so the fallback cannot be shown on such a machine.
    if (void *installed = dlopen(DefaultD2xxLibrary, RTLD_LAZY)) {
        dlclose(installed);
        GTEST_SKIP() << "FTDI's library is installed on this machine";
    }

    const std::string note = InstallKitDriver(DriverChoice::D2xx);

    EXPECT_THAT(note, HasSubstr("FTDI's D2XX library \"libftd2xx.so\" could not be loaded: "));
    EXPECT_THAT(note, HasSubstr("; using libftdi instead."));
    // The tool's driver is now the libftdi back-end.
    EXPECT_NE(dynamic_cast<LibftdiDriver *>(&Driver()), nullptr);
}

} // namespace
