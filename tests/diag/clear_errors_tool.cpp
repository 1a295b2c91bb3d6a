// "Clear error" on the register family, on the virtual bench.
#include "window/Form1.h"
#include "params/Params.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class RegisterClearErrorsTest : public ToolFixture {
protected:
    // The status registers hold these values for the status read of the connection.
    void connectWithStatus(std::uint8_t reg18, std::uint8_t reg23, std::uint8_t reg24)
    {
        encoder.poke(18, reg18);
        encoder.poke(23, reg23);
        encoder.poke(24, reg24);
        startTool();
        ASSERT_TRUE(FamilyRegister);
        clearDecoded();
    }

    Lines registerWrites() const { return decodedRegisterWrites(true); }

    // Virtual time from the first written byte `from` to the next written byte `to`.
    std::optional<bench::Nanos> gapBetweenBytes(std::uint8_t from, std::uint8_t to)
    {
        std::optional<bench::Nanos> fromTime;
        for (const bench::DecodedEvent &event : decodedLog.events()) {
            if (event.kind != bench::DecodedKind::BusByte || event.sentByTarget)
                continue;
            if (!fromTime && event.byte == from)
                fromTime = event.time;
            else if (fromTime && event.byte == to)
                return event.time - *fromTime;
        }
        return std::nullopt;
    }

    static QStringList memoLines() { return QStringList(Form1->Memo1->Lines()); }

    bench::RegisterEncoder &encoder = attachRegisterEncoder();
};

TEST_F(RegisterClearErrorsTest, ControllerBytesAreWrittenBackThenCodeOneFollows)
{
    connectWithStatus(0x00, 0x05, 0x0B);
    Form1->Button5->click();

    EXPECT_EQ(registerWrites(), Lines({"17=05 P", "18=03", "20=01 P", "20=00 P"}));
    const std::optional<bench::Nanos> gap = gapBetweenBytes(0x03, 0x20);
    ASSERT_TRUE(gap.has_value());
    EXPECT_GE(*gap, 300 * bench::kNanosPerMilli);
    EXPECT_EQ(encoder.peek(23), 0x00);
    EXPECT_EQ(encoder.peek(24), 0x08);
    // Register 18 still says the position is not valid.
    EXPECT_EQ(memoLines().value(1), "ic_st_0 - posok");
    EXPECT_FALSE(memoLines().contains(QString::fromUtf8("µC_err_0 - SPI")));
}

TEST_F(RegisterClearErrorsTest, AllClearSendsOnlyCodeOne)
{
    connectWithStatus(0x00, 0x00, 0x00);
    Form1->Button5->click();

    EXPECT_EQ(registerWrites(), Lines({"20=01 P", "20=00 P"}));
    EXPECT_TRUE(IsShown(Form1->Image14));
}

TEST_F(RegisterClearErrorsTest, HealthyInterpolatorStillGetsTheControllerErrorsCleared)
{
    connectWithStatus(0x01, 0x04, 0x00);
    ASSERT_EQ(Form1->Image14->BitmapSource(), Form1->Image4);

    Form1->Button5->click();

    const Lines writes = registerWrites();
    // The configuration block first, then register 23, then code 1.
    ASSERT_EQ(writes.size(), 18u + 3u);
    EXPECT_EQ(writes[0], "00=03");
    EXPECT_EQ(writes[17], "11=00");
    EXPECT_EQ(Lines(writes.begin() + 18, writes.end()), Lines({"17=04 P", "20=01 P", "20=00 P"}));
    EXPECT_EQ(encoder.peek(23), 0x00);
    EXPECT_EQ(Form1->Image14->BitmapSource(), Form1->Image2);
    EXPECT_EQ(memoLines(), QStringList({"No error"}));
}

TEST_F(RegisterClearErrorsTest, RewriteMendsTheParityOfTheConfigurationBlock)
{
    encoder.poke(3, 0x01);  // parity bit missing
    encoder.poke(10, 0x8C); // parity bit where none belongs
    connectWithStatus(0x07, 0x00, 0x00);

    Form1->Button5->click();

    const Lines writes = registerWrites();
    ASSERT_EQ(writes.size(), 18u + 2u);
    EXPECT_EQ(writes[3], "03=81");
    EXPECT_EQ(writes[10], "0A=0C");
    EXPECT_EQ(encoder.storedRegister(3), 0x81);
    EXPECT_EQ(encoder.storedRegister(10), 0x0C);
}

// Where in the block's reads the fault strikes: the first, a middle and the
// last register of the configuration block.
class RegisterClearWithFailedBlockRead : public RegisterClearErrorsTest,
                                         public testing::WithParamInterface<std::uint32_t> {};

TEST_P(RegisterClearWithFailedBlockRead, WritesAndStoresNothingAndShowsNoTick)
{
    connectWithStatus(0x01, 0x04, 0x00);
    const std::vector<std::uint8_t> storedBefore = [&] {
        std::vector<std::uint8_t> bytes;
        for (std::uint8_t reg = 0; reg < 25; ++reg)
            bytes.push_back(encoder.storedRegister(reg));
        return bytes;
    }();

    // The block's reads come first, one driver read per register.
    failNext(bench::DriverOp::Read, ft::IoError, 1, GetParam());
    Form1->Button5->click();

    EXPECT_EQ(registerWrites(), Lines{});
    EXPECT_EQ(encoder.peek(23), 0x04);
    for (std::uint8_t reg = 0; reg < 25; ++reg)
        EXPECT_EQ(encoder.storedRegister(reg), storedBefore[reg]) << "register " << int(reg);
    EXPECT_EQ(encoder.peek(15), storedBefore[15]);
    EXPECT_NE(Form1->Image14->BitmapSource(), Form1->Image2);
    EXPECT_FALSE(memoLines().contains("No error"));
}

INSTANTIATE_TEST_SUITE_P(FirstMiddleLast, RegisterClearWithFailedBlockRead, testing::Values(0u, 9u, 17u));

} // namespace
