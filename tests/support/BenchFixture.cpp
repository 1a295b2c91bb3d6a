/*
 * Sets up and tears down a virtual bench for each test. The constructor adds one kit and installs
 * the bench driver. The destructor removes the driver first and then, unless the test opted out,
 * checks every kit's wires for drive conflicts and for purges that cut a stream. The remaining
 * methods only forward to the bench and its fault injector.
 */
#include "tests/support/BenchFixture.h"

#include "kit/BenchDriver.h"

#include <algorithm>

BenchFixture::BenchFixture()
{
    bench.addKit();
    InstallBenchDriver(bench);
}

BenchFixture::~BenchFixture()
{
    RemoveBenchDriver();
    // A test that declared a bus mess, or that expects wiring faults, skips both per-kit checks,
    // but the driver is removed in every case.
    if (!busHygieneChecked() || wiringFaultsExpected)
        return;
    for (std::size_t index = 0; index < bench.kitCount(); ++index) {
        bench::Bridge &bridge = bench.kit(index);
        // Conflicts are collected up to whichever is later, the bench clock or the time the kit's
        // engine stays busy until, so commands still running after the tool's last call are
        // counted too.
        bridge.wires().checkConflictsUntil(std::max(bench.now(), bridge.engine().busyUntil()));
        EXPECT_EQ(bridge.wires().conflicts(), std::vector<bench::Nanos>{})
            << "kit " << index << ": data line driven high while an encoder pulled it low (times in ns)";
        EXPECT_EQ(bridge.purgesCuttingStreams(), std::vector<bench::Nanos>{})
            << "kit " << index << ": transmit purge while the kit still held commands (the chip drops them; times in ns)";
    }
}

bench::Bridge &BenchFixture::addKit(const std::string &description, const std::string &serial)
{
    return bench.addKit(description, serial);
}

void BenchFixture::removeAllKits()
{
    while (bench.kitCount() > 0)
        bench.removeKit(bench.kitCount() - 1);
}

void BenchFixture::failNext(bench::DriverOp op, FtStatus status, std::uint32_t count, std::uint32_t passFirst)
{
    bench.faults().failNext(op, status, count, passFirst);
}

void BenchFixture::shortenReads(std::uint32_t count, std::uint32_t maxBytes)
{
    bench.faults().shortenReads(count, maxBytes);
}
