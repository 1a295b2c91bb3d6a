#pragma once
// Test base for the tool's tests on the virtual bench.
//
// Each test gets a fresh bench::Bench with one kit ("KIT_RM/RN40 B", serial
// "BENCH0001B") and no encoder attached. The bench's driver is the tool's
// driver and the tool's fixed waits advance the bench clock, for the length of
// the test; both are put back afterwards.
//
//     class ConnectTest : public BenchFixture {};
//     TEST_F(ConnectTest, SetsUpTheKit) {
//         failNext(bench::DriverOp::SetBitMode, ft::IoError);   // inject a fault
//         ... run a handler ...
//         EXPECT_EQ(driverCalls()[0], "CreateDeviceInfoList()");
//         EXPECT_EQ(writes().back(), (Bytes{0x85}));
//     }
//
// Encoders are attached to wires() (they must outlive the test or be handed
// over with attach(std::unique_ptr)); other helpers may add theirs beside this
// header.
#include "bench/Bench.h"
#include "kit/Driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class BenchFixture : public ::testing::Test {
protected:
    using Bytes = std::vector<std::uint8_t>;

    BenchFixture();
    ~BenchFixture() override;

    // The kits on the bench, in device-list order.
    bench::Bridge &kit(std::size_t index = 0) { return bench.kit(index); }
    bench::Bridge &addKit(const std::string &description = bench::kDefaultKitDescription,
                          const std::string &serial = {});
    void removeAllKits();
    bench::Wires &wires(std::size_t index = 0) { return bench.wires(index); }

    // The next `count` calls of `op` (after `passFirst` untouched ones) fail with `status`.
    void failNext(bench::DriverOp op, FtStatus status, std::uint32_t count = 1, std::uint32_t passFirst = 0);
    void shortenReads(std::uint32_t count, std::uint32_t maxBytes);

    // What the tool asked of the driver: call texts such as "SetBitMode(0, 2)",
    // and the bytes of each successful write.
    std::vector<std::string> driverCalls() { return bench.callLog().texts(); }
    std::vector<Bytes> writes() { return bench.callLog().writes(); }
    void clearDriverCalls() { bench.callLog().clear(); }

    // Virtual time in nanoseconds and milliseconds.
    bench::Nanos now() const { return bench.now(); }
    double nowMs() const { return static_cast<double>(bench.now()) / bench::kNanosPerMilli; }

    bench::Bench bench;
    // The fixture fails a test whose run left a kit's data line driven both
    // ways (a pin driving high against an encoder pulling low) or purged the
    // transmit side while the kit still held commands (the chip drops them),
    // unless the test set this (it provokes it on purpose).
    bool wiringFaultsExpected = false;
    // A test whose injected driver fault leaves the bus in a mess says so
    // here with the reason: a transaction cut short (timing violations, a
    // data pin left driving against the encoder) or the transmit purge that
    // follows a failed write cutting the next stream. Its run is then not
    // held to the checks above; every other run of the tool must be clean.
    void allowBusMessFromInjectedFault(const char *reason) { busMessReason_ = reason; }
    bool busHygieneChecked() const { return busMessReason_ == nullptr; }

private:
    const char *busMessReason_ = nullptr;
};
