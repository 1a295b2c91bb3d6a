// The D2XX back-end against the stand-in library: the list records translated
// from the library's layout, pointer handles behind our numbers, statuses
// passed through unchanged.
#include "tests/d2xx/D2xxFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

using testing::ElementsAre;

namespace {

// Adds an open-by-serial helper to the fixture for the back-end tests.
class D2xxDriverTest : public D2xxFixture {
protected:
    FtHandle open(const char *serial)
    {
        // Starts at 0, so the result is 0 unless OpenEx writes a number.
        FtHandle handle = 0;
        EXPECT_EQ(d2xx->OpenEx(serial, ft::OpenBySerialNumber, &handle), ft::Ok);
        return handle;
    }
};

TEST_F(D2xxDriverTest, ListsTheKitsWithTheirRecords)
{
    // The fixture already holds one kit (serial BENCH0001B), so this makes two.
    addKit("USB <-> Serial Converter", "FT1X2Y3Z");
    std::uint32_t count = 0;
    ASSERT_EQ(d2xx->CreateDeviceInfoList(&count), ft::Ok);
    ASSERT_EQ(count, 2u);

    FtDeviceListInfoNode list[3];
    // Every byte is set to 0x55 so that a record the back-end never wrote reads back as
    // 0x55555555.
    std::memset(list, 0x55, sizeof list);
    // The room offered is more than the list holds; on return it is cut down to the two records
    // filled.
    std::uint32_t room = 3;
    ASSERT_EQ(d2xx->GetDeviceInfoList(list, &room), ft::Ok);
    EXPECT_EQ(room, 2u);
    EXPECT_STREQ(list[0].Description, "KIT_RM/RN40 B");
    EXPECT_STREQ(list[0].SerialNumber, "BENCH0001B");
    EXPECT_EQ(list[0].ID, kit(0).identity().id);
    EXPECT_EQ(list[0].Type, kit(0).identity().type);
    EXPECT_EQ(list[0].LocId, kit(0).identity().location);
    // The flags show bit 0 clear and no handle, because nothing has opened this kit yet.
    EXPECT_EQ(list[0].Flags, 2u) << "high-speed, not open";
    EXPECT_EQ(list[0].ftHandle, 0u);
    EXPECT_STREQ(list[1].Description, "USB <-> Serial Converter");
    EXPECT_STREQ(list[1].SerialNumber, "FT1X2Y3Z");
    EXPECT_EQ(list[1].LocId, kit(1).identity().location);
    EXPECT_EQ(list[2].LocId, 0x55555555u) << "no record beyond the list";
}

TEST_F(D2xxDriverTest, RoomSmallerThanTheListTakesOnlyThatMany)
{
    addKit("KIT_RM/RN40 B", "SECOND");
    addKit("KIT_RM/RN40 B", "THIRD");
    std::uint32_t count = 0;
    ASSERT_EQ(d2xx->CreateDeviceInfoList(&count), ft::Ok);
    ASSERT_EQ(count, 3u);

    // The library fills all three records; only one fits here.
    FtDeviceListInfoNode list[2];
    std::memset(list, 0x55, sizeof list);
    // Only one record of room is offered, so list[1] must keep its 0x55 pattern: the back-end
    // copies no more than the caller's room.
    std::uint32_t room = 1;
    ASSERT_EQ(d2xx->GetDeviceInfoList(list, &room), ft::Ok);
    EXPECT_EQ(room, 1u);
    EXPECT_STREQ(list[0].SerialNumber, "BENCH0001B");
    EXPECT_EQ(list[1].LocId, 0x55555555u);
}

TEST_F(D2xxDriverTest, AnOpenKitIsListedWithItsHandleNumber)
{
    addKit("KIT_RM/RN40 B", "SECOND");
    const FtHandle second = open("SECOND");
    std::uint32_t count = 0;
    ASSERT_EQ(d2xx->CreateDeviceInfoList(&count), ft::Ok);
    FtDeviceListInfoNode list[2];
    std::uint32_t room = 2;
    ASSERT_EQ(d2xx->GetDeviceInfoList(list, &room), ft::Ok);

    EXPECT_EQ(list[0].ftHandle, 0u);
    // The open kit is listed with the back-end's own handle number, not the library's pointer, and
    // flag bit 0 is set.
    EXPECT_EQ(list[1].ftHandle, second);
    EXPECT_EQ(list[1].Flags & 1u, 1u);
}

TEST_F(D2xxDriverTest, HandlesAreNumbersNeverReusedAndEachReachesItsOwnKit)
{
    addKit("KIT_RM/RN40 B", "SECOND");
    const FtHandle first = open("BENCH0001B");
    const FtHandle second = open("SECOND");
    // Handle numbers start at 1 and count up.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);

    ASSERT_EQ(d2xx->SetLatencyTimer(first, 7), ft::Ok);
    ASSERT_EQ(d2xx->SetLatencyTimer(second, 9), ft::Ok);
    // Each number reaches its own kit: latency 7 lands on kit 0 and latency 9 on kit 1.
    EXPECT_EQ(kit(0).latencyMs(), 7);
    EXPECT_EQ(kit(1).latencyMs(), 9);

    ASSERT_EQ(d2xx->Close(first), ft::Ok);
    EXPECT_FALSE(kit(0).opened());
    // After first (1) is closed, the next open gets 3, not 1, so a number is never handed out
    // twice.
    EXPECT_EQ(open("BENCH0001B"), 3u);
}

TEST_F(D2xxDriverTest, AClosedHandleIsRefusedWithoutReachingTheLibrary)
{
    const FtHandle handle = open("BENCH0001B");
    ASSERT_EQ(d2xx->Close(handle), ft::Ok);
    // The count is taken after the close, so an unchanged count at the end shows that none of the
    // refused calls, Close(0) included, reached the library.
    const std::uint32_t callsBefore = libraryCalls();

    std::uint32_t waiting = 0;
    std::uint8_t byte = 0xAA;
    // Starts at 7 so the next check shows that a refused Write sets the count it reports to zero.
    std::uint32_t done = 7;
    EXPECT_EQ(d2xx->ResetDevice(handle), ft::InvalidHandle);
    EXPECT_EQ(d2xx->GetQueueStatus(handle, &waiting), ft::InvalidHandle);
    EXPECT_EQ(d2xx->Write(handle, &byte, 1, &done), ft::InvalidHandle);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(d2xx->Read(handle, &byte, 1, &done), ft::InvalidHandle);
    EXPECT_EQ(d2xx->SetBitMode(handle, 0, ft::BitModeMpsse), ft::InvalidHandle);
    EXPECT_EQ(d2xx->Close(handle), ft::InvalidHandle);
    EXPECT_EQ(d2xx->Close(0), ft::InvalidHandle);
    EXPECT_EQ(libraryCalls(), callsBefore);
}

TEST_F(D2xxDriverTest, BytesGoBothWaysThroughTheLibrary)
{
    const FtHandle handle = open("BENCH0001B");
    ASSERT_EQ(d2xx->SetBitMode(handle, 0, ft::BitModeMpsse), ft::Ok);
    const std::uint8_t badCommands[] = {0xAA, 0xAB};
    std::uint32_t done = 0;
    ASSERT_EQ(d2xx->Write(handle, badCommands, 2, &done), ft::Ok);
    EXPECT_EQ(done, 2u);
    // The bench clock is moved on by a millisecond before the test asks how many answer bytes are
    // waiting.
    bench.clock().advanceBy(bench::kNanosPerMilli);
    std::uint32_t waiting = 0;
    ASSERT_EQ(d2xx->GetQueueStatus(handle, &waiting), ft::Ok);
    EXPECT_EQ(waiting, 4u);
    std::uint8_t answer[4] = {};
    ASSERT_EQ(d2xx->Read(handle, answer, 4, &done), ft::Ok);
    EXPECT_EQ(done, 4u);
    // Each rejected command answers two bytes, 0xFA followed by the command itself, so two
    // commands give four bytes.
    EXPECT_THAT(answer, ElementsAre(0xFA, 0xAA, 0xFA, 0xAB));
    EXPECT_THAT(writes(), ElementsAre(Bytes{0xAA, 0xAB}));
}

// One case: the name shown by ctest, the library entry point that fails, and the status it
// answers.
struct PassedStatus {
    const char *name;
    const char *entryPoint;
    std::uint32_t status;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const PassedStatus &c, std::ostream *out) { *out << c.name; }

// Combines the open helper with the parameter table.
class D2xxStatusTest : public D2xxDriverTest, public testing::WithParamInterface<PassedStatus> {};

TEST_P(D2xxStatusTest, TheLibrarysStatusComesBackUnchanged)
{
    // The kit is opened before the failure is set, so the open made here is not the one that
    // fails.
    const FtHandle handle = open("BENCH0001B");
    failNextInLibrary(GetParam().entryPoint, GetParam().status);
    const std::string entryPoint = GetParam().entryPoint;
    std::uint8_t byte = 0x87;
    std::uint32_t number = 0;
    FtHandle other = 0;
    FtStatus status = ft::Ok;
    // Each entry point is driven through its back-end method; a case with an unlisted entry point
    // would leave the status at Ok.
    if (entryPoint == "FT_CreateDeviceInfoList")
        status = d2xx->CreateDeviceInfoList(&number);
    else if (entryPoint == "FT_OpenEx")
        status = d2xx->OpenEx("BENCH0001B", ft::OpenBySerialNumber, &other);
    else if (entryPoint == "FT_Write")
        status = d2xx->Write(handle, &byte, 1, &number);
    else if (entryPoint == "FT_Read")
        status = d2xx->Read(handle, &byte, 1, &number);
    else if (entryPoint == "FT_Purge")
        status = d2xx->Purge(handle, ft::PurgeRx | ft::PurgeTx);
    else if (entryPoint == "FT_SetBitMode")
        status = d2xx->SetBitMode(handle, 0, ft::BitModeMpsse);
    EXPECT_EQ(status, GetParam().status);
    // `other` is written only by the FT_OpenEx case, and a failed open must leave it at 0.
    EXPECT_EQ(other, 0u) << "no number for a failed open";
}

// Besides the named statuses, one case uses a value outside them, which must also come back
// unchanged; each test is named after its case's `name`.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, D2xxStatusTest,
    testing::Values(PassedStatus{"List", "FT_CreateDeviceInfoList", ft::IoError},
                    PassedStatus{"Open", "FT_OpenEx", ft::DeviceNotOpened},
                    PassedStatus{"OpenBeyondTheKnownCodes", "FT_OpenEx", 19},
                    PassedStatus{"Write", "FT_Write", ft::FailedToWriteDevice},
                    PassedStatus{"Read", "FT_Read", ft::OtherError},
                    PassedStatus{"Purge", "FT_Purge", ft::NotSupported},
                    PassedStatus{"BitMode", "FT_SetBitMode", ft::InvalidParameter}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
