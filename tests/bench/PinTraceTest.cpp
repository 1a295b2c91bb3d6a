// The VCD pin trace: a file PulseView and sigrok-cli read, complete after each
// stream, with the device's own edges on the data line.
#include "BenchTestDevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace benchtest;
using bench::usb::Ok;

namespace {

// Parsed form of a trace file: the header lines verbatim, identifier-to-name pairs from its $var
// lines, and every value change after the header, stamped with the latest time line seen before
// it.
struct Vcd {
    std::vector<std::string> header;            // lines up to $enddefinitions
    std::map<char, std::string> names;          // identifier -> signal name
    // Times are already multiplied by the timescale, so they are in nanoseconds; the text is kept
    // as written, and Signal only reads the two-character form of value then identifier.
    std::vector<std::pair<Nanos, std::string>> changes; // "<time>", "<value><id>"
};

// Two phases: until $enddefinitions each line is kept as header and scanned for $var and
// $timescale; after it, a "#n" line sets the current time, blank lines are skipped and any other
// line is a change at that time. A file that cannot be opened gives an empty Vcd, since the first
// getline fails.
Vcd ParseVcd(const std::string &path)
{
    Vcd vcd;
    std::ifstream in(path);
    std::string line;
    bool inHeader = true;
    Nanos time = 0;
    Nanos unitNanos = 1;
    while (std::getline(in, line)) {
        if (inHeader) {
            vcd.header.push_back(line);
            std::istringstream words(line);
            std::string keyword, type, width, id, name;
            words >> keyword;
            // A $var counts only when all four words after the keyword are read; only the
            // identifier's first character is kept as the key, so names stay distinct only while
            // each identifier is one character.
            if (keyword == "$var" && words >> type >> width >> id >> name) {
                EXPECT_EQ(type, "wire");
                EXPECT_EQ(width, "1");
                vcd.names[id[0]] = name;
            }
            // With "$timescale 100 ns $end", amount reads 100, so a later "#12" becomes 1200 ns.
            if (keyword == "$timescale") {
                Nanos amount = 0;
                std::string unit;
                words >> amount >> unit;
                EXPECT_EQ(unit, "ns");
                unitNanos = amount;
            }
            // The $enddefinitions line itself was already pushed, which is why the header test
            // finds it as the last header line.
            if (keyword == "$enddefinitions")
                inHeader = false;
            continue;
        }
        if (line.empty())
            continue;
        if (line[0] == '#') {
            const Nanos next = std::stoull(line.substr(1)) * unitNanos;
            // The check starts only after the first change is stored, so the opening "#0" passes;
            // after that, two time lines with the same value fail the test.
            EXPECT_TRUE(vcd.changes.empty() || next > time) << "times must increase: " << line;
            time = next;
            continue;
        }
        vcd.changes.emplace_back(time, line);
    }
    return vcd;
}

// The levels one signal takes, with their times.
std::vector<std::pair<Nanos, char>> Signal(const Vcd &vcd, const std::string &name)
{
    char id = 0;
    // If no name matches, id stays 0 and no change text carries that character, so the result is
    // empty; if two identifiers share a name, the last in key order wins.
    for (auto [key, value] : vcd.names)
        if (value == name)
            id = key;
    std::vector<std::pair<Nanos, char>> out;
    // Only two-character changes are kept, one value character then the identifier; anything
    // longer is not picked up.
    for (auto &[t, change] : vcd.changes)
        if (change.size() == 2 && change[1] == id)
            out.emplace_back(t, change[0]);
    return out;
}

// Each test gets its own file in the temp directory, named from the run's random seed and the test
// name, and TearDown deletes it whether or not the test passed.
class PinTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = (std::filesystem::temp_directory_path() /
                ("bench-trace-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vcd"))
                   .string();
        bench.addKit();
        // The recorder is attached at time 0, before the open, so pulls set on it later are seen
        // from the start of the trace.
        bench.wires().attach(device, 0);
        handle = OpenInMpsseMode(bench);
    }
    void TearDown() override { std::filesystem::remove(path); }

    bench::Bench bench;
    WireRecorder device;
    std::uint32_t handle = 0;
    std::string path;
};

TEST_F(PinTraceTest, HeaderDeclaresFiveOneBitWiresInUnitsOfAPinCommandHalf)
{
    ASSERT_TRUE(bench.openTrace(path));
    bench.closeTrace();
    const Vcd vcd = ParseVcd(path);
    ASSERT_FALSE(vcd.header.empty());
    EXPECT_EQ(vcd.header.back(), "$enddefinitions $end");
    EXPECT_NE(std::find(vcd.header.begin(), vcd.header.end(), "$timescale 100 ns $end"), vcd.header.end());
    EXPECT_NE(std::find(vcd.header.begin(), vcd.header.end(), "$scope module kit $end"), vcd.header.end());
    EXPECT_NE(std::find(vcd.header.begin(), vcd.header.end(), "$upscope $end"), vcd.header.end());
    std::vector<std::string> names;
    // std::map iterates by identifier character, so this order holds only if the identifiers rise
    // from clock to control.
    for (auto [id, name] : vcd.names)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"clock", "data_out", "data_line", "gpio3", "control"}));
    // Initial values for every signal at the start time.
    ASSERT_EQ(vcd.changes.size(), 5u);
    for (auto &[t, change] : vcd.changes) {
        EXPECT_EQ(t, 0u);
        EXPECT_EQ(change[0], '1') << "idle: all released, pulled up";
    }
}

TEST_F(PinTraceTest, RecordsShiftEdgesPinsAndDevicePulls)
{
    ASSERT_TRUE(bench.openTrace(path));
    // The device pulls the line low from 500 ns to 900 ns (before the shift)
    // and from 200 us to 300 us.
    device.pulls = {{500, 900}, {200'000, 300'000}};
    // Divisor 0x012B = 299 gives 100 kHz. Three 200 ns commands end at 600 ns; at 1000 ns the next
    // pin command drives pin 3 low, and the shift of 0x40 starts 200 ns later.
    ASSERT_EQ(Write(bench, handle, {0x8A, 0x86, 0x2B, 0x01, 0x80, 0x0B, 0x0B}), Ok);
    bench.clock().advanceTo(1000);
    ASSERT_EQ(Write(bench, handle, {0x80, 0x03, 0x0B, 0x11, 0x00, 0x00, 0x40, 0x82, 0x00, 0xFF}), Ok);

    // Complete once flushed, before the trace is closed.
    ASSERT_TRUE(bench.kit(0).flushTrace());
    const Vcd vcd = ParseVcd(path);
    // Shift at 1200 ns, 100 kHz: falling edges every 10 us, rising 5 us later.
    const auto clock = Signal(vcd, "clock");
    ASSERT_EQ(clock.size(), 17u); // initial level and 16 edges
    EXPECT_EQ(clock[1], (std::pair<Nanos, char>{1200, '0'}));
    EXPECT_EQ(clock[2], (std::pair<Nanos, char>{6200, '1'}));
    // The last rising edge of the byte: 1200 + 7 × 10000 + 5000 = 76200 ns. The byte ends at 81200
    // ns, which is where the control command then takes effect.
    EXPECT_EQ(clock[16], (std::pair<Nanos, char>{76200, '1'}));
    // 0x40: data out low, high for bit 6 only.
    EXPECT_EQ(Signal(vcd, "data_out"), (std::vector<std::pair<Nanos, char>>{
                                           {0, '1'}, {1200, '0'}, {11200, '1'}, {21200, '0'}}));
    EXPECT_EQ(Signal(vcd, "gpio3"), (std::vector<std::pair<Nanos, char>>{{0, '1'}, {1000, '0'}}))
        << "pin 3 high in the set-up state, driven low by the next pin command";
    EXPECT_EQ(Signal(vcd, "control"), (std::vector<std::pair<Nanos, char>>{{0, '1'}, {81200, '0'}}));
    // The wire shows the data out and the device's first pull; the second
    // lies after the last stream, so it is recorded once time gets there.
    EXPECT_EQ(Signal(vcd, "data_line"), (std::vector<std::pair<Nanos, char>>{
                                            {0, '1'}, {500, '0'}, {900, '1'}, {1200, '0'}, {11200, '1'}, {21200, '0'}}));

    // Moving to 400 us and sending one more stream brings the record up to that time; data out has
    // stayed low since 21200 ns, so the device's pull from 200 us to 300 us never changes the
    // wire.
    bench.clock().advanceTo(400'000);
    ASSERT_EQ(Write(bench, handle, {0x80, 0x03, 0x0B}), Ok);
    bench.closeTrace();
    const auto line = Signal(ParseVcd(path), "data_line");
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), (std::pair<Nanos, char>{400'000, '1'}));
    const std::pair<Nanos, char> devicePull{200'000, '0'};
    EXPECT_EQ(std::count(line.begin(), line.end(), devicePull), 0)
        << "the data line was already low (driven) when the device pulled";
}

// Nothing is sent before 50 us; the one-byte stream at that time brings the record up to it, which
// captures the pull from 10 us to 20 us.
TEST_F(PinTraceTest, DevicePullsBetweenStreamsAreRecorded)
{
    ASSERT_TRUE(bench.openTrace(path));
    device.pulls = {{10'000, 20'000}};
    bench.clock().advanceTo(50'000);
    ASSERT_EQ(Write(bench, handle, {0x87}), Ok);
    ASSERT_TRUE(bench.kit(0).flushTrace());
    const auto line = Signal(ParseVcd(path), "data_line");
    EXPECT_EQ(line, (std::vector<std::pair<Nanos, char>>{{0, '1'}, {10'000, '0'}, {20'000, '1'}}));
}

// One short stream leaves the file at its header size; 4000 four-byte shift commands are enough to
// reach the flush threshold, though the test does not pin down its size.
TEST_F(PinTraceTest, StreamsStayBufferedUntilTheThreshold)
{
    // Writing after every stream made a long trace slow; the buffer goes out
    // in large pieces instead.
    ASSERT_TRUE(bench.openTrace(path));
    const auto header = std::filesystem::file_size(path);
    ASSERT_EQ(Write(bench, handle, {0x80, 0x03, 0x0B, 0x86, 0x2B, 0x01, 0x11, 0x00, 0x00, 0x55}), Ok);
    EXPECT_EQ(std::filesystem::file_size(path), header);
    std::vector<std::uint8_t> many;
    for (int i = 0; i < 4000; ++i)
        many.insert(many.end(), {0x11, 0x00, 0x00, 0x55});
    ASSERT_EQ(Write(bench, handle, many), Ok);
    EXPECT_GT(std::filesystem::file_size(path), header);
    ASSERT_TRUE(bench.closeTrace());
}

// After closeTrace the file size is taken as the baseline; a later pin command must neither grow
// the file nor turn tracing back on.
TEST_F(PinTraceTest, NothingIsWrittenWhenTheTraceIsClosed)
{
    ASSERT_TRUE(bench.openTrace(path));
    bench.closeTrace();
    const auto sizeBefore = std::filesystem::file_size(path);
    ASSERT_EQ(Write(bench, handle, {0x80, 0x00, 0x0B}), Ok);
    EXPECT_EQ(std::filesystem::file_size(path), sizeBefore);
    EXPECT_FALSE(bench.kit(0).tracing());
}

// The open fails, tracing stays off, and writes to the kit still return Ok.
TEST_F(PinTraceTest, UnwritablePathIsRefused)
{
    EXPECT_FALSE(bench.openTrace("/nonexistent-dir/trace.vcd"));
    EXPECT_FALSE(bench.kit(0).tracing());
    ASSERT_EQ(Write(bench, handle, {0x80, 0x00, 0x0B}), Ok);
}

} // namespace
