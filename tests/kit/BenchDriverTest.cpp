// The tool's driver on the bench: the adapter passes calls and statuses
// through, fills the driver's list records, refuses null pointers, and turns
// the tool's waits into virtual time while it is installed.
#include "kit/BenchDriver.h"
#include "kit/Sleep.h"
#include "tests/support/BenchFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test gets a fresh BenchFixture, whose bench already holds a kit with serial BENCH0001B,
// plus its helpers for the clock, failures and the write log.
class BenchDriverTest : public BenchFixture {};

TEST_F(BenchDriverTest, FillsListRecordsCutToTheirFields)
{
    // The 70-character description and 21-character serial show the list fields being cut to 63
    // and 15 characters.
    addKit(std::string(70, 'D'), "SERIAL-LONGER-THAN-15");
    std::uint32_t count = 0;
    ASSERT_EQ(Driver().CreateDeviceInfoList(&count), ft::Ok);
    ASSERT_EQ(count, 2u);
    FtDeviceListInfoNode list[3];
    // Filling the array with 0x55 first lets the test see that the third record is never touched.
    std::memset(list, 0x55, sizeof list);
    // room goes in as the capacity and comes back as the number of records written.
    std::uint32_t room = 3;
    ASSERT_EQ(Driver().GetDeviceInfoList(list, &room), ft::Ok);
    EXPECT_EQ(room, 2u);
    EXPECT_STREQ(list[0].Description, "KIT_RM/RN40 B");
    EXPECT_STREQ(list[0].SerialNumber, "BENCH0001B");
    EXPECT_EQ(list[0].ID, 0x04036010u);
    EXPECT_EQ(list[0].Flags & 1, 0u);
    EXPECT_EQ(std::string(list[1].Description), std::string(63, 'D'));
    EXPECT_EQ(std::string(list[1].SerialNumber), "SERIAL-LONGER-T");
    EXPECT_EQ(list[2].LocId, 0x55555555u) << "no record beyond the count";

    // A capacity of one while two kits are present still returns Ok and fills just one record.
    room = 1;
    ASSERT_EQ(Driver().GetDeviceInfoList(list, &room), ft::Ok);
    EXPECT_EQ(room, 1u);
}

TEST_F(BenchDriverTest, HandlesAndStatusesPassThrough)
{
    FtHandle handle = 0;
    EXPECT_EQ(Driver().OpenEx("NO-SUCH-KIT", ft::OpenBySerialNumber, &handle), ft::DeviceNotFound);
    ASSERT_EQ(Driver().OpenEx("BENCH0001B", ft::OpenBySerialNumber, &handle), ft::Ok);
    ASSERT_EQ(Driver().SetBitMode(handle, 0, ft::BitModeMpsse), ft::Ok);
    // A lone unknown opcode draws the engine's bad-command reply, 0xFA followed by the opcode.
    const std::uint8_t badCommand = 0xAB;
    std::uint32_t done = 0;
    ASSERT_EQ(Driver().Write(handle, &badCommand, 1, &done), ft::Ok);
    EXPECT_EQ(done, 1u);
    std::uint8_t answer[2] = {};
    ASSERT_EQ(Driver().Read(handle, answer, 2, &done), ft::Ok);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(answer[0], 0xFA);
    EXPECT_EQ(answer[1], 0xAB);

    // Only the next Purge fails; the one after it succeeds.
    failNext(bench::DriverOp::Purge, ft::IoError);
    EXPECT_EQ(Driver().Purge(handle, ft::PurgeRx | ft::PurgeTx), ft::IoError);
    EXPECT_EQ(Driver().Purge(handle, ft::PurgeRx | ft::PurgeTx), ft::Ok);

    // Once the kit is unplugged, a reset fails, yet the first Close still succeeds and a second
    // Close finds the handle gone.
    bench.unplug(0);
    EXPECT_EQ(Driver().ResetDevice(handle), ft::IoError);
    EXPECT_EQ(Driver().Close(handle), ft::Ok);
    EXPECT_EQ(Driver().Close(handle), ft::InvalidHandle);
    EXPECT_EQ(driverCalls().back(), "Close() -> 1");
    // Only data writes are kept here, so this one command is all that reached the kit.
    EXPECT_EQ(writes(), std::vector<Bytes>{{0xAB}});
}

// Each null output or input pointer gets InvalidParameter back rather than being dereferenced.
TEST_F(BenchDriverTest, NullPointersAreRefusedNotFollowed)
{
    FtHandle handle = 0;
    ASSERT_EQ(Driver().OpenEx("BENCH0001B", ft::OpenBySerialNumber, &handle), ft::Ok);
    std::uint32_t count = 0;
    EXPECT_EQ(Driver().GetDeviceInfoList(nullptr, &count), ft::InvalidParameter);
    EXPECT_EQ(Driver().OpenEx(nullptr, ft::OpenBySerialNumber, &handle), ft::InvalidParameter);
    EXPECT_EQ(Driver().GetQueueStatus(handle, nullptr), ft::InvalidParameter);
    EXPECT_EQ(Driver().Read(handle, nullptr, 4, &count), ft::InvalidParameter);
    EXPECT_EQ(Driver().Write(handle, nullptr, 4, &count), ft::InvalidParameter);
}

TEST_F(BenchDriverTest, WaitsAdvanceTheBenchClock)
{
    const bench::Nanos before = now();
    // A wait moves the bench clock by exactly its length rather than taking real time.
    SleepMilliseconds(300);
    EXPECT_EQ(now() - before, 300 * bench::kNanosPerMilli);
}

// This test builds its own bench without the fixture, so it can check that removing the bench
// driver restores whichever driver Driver() returned before.
TEST(BenchDriverInstall, RemovingPutsBackTheDriverThatServedBefore)
{
    UsbBridgeDriver *before = &Driver();
    {
        bench::Bench bench;
        InstallBenchDriver(bench);
        EXPECT_NE(&Driver(), before);
        SleepMilliseconds(20);
        EXPECT_EQ(bench.now(), 20 * bench::kNanosPerMilli);
        RemoveBenchDriver();
    }
    EXPECT_EQ(&Driver(), before);
}

} // namespace
