// The position display of the line family on the bench: the words the
// encoder sends, the service labels and the pulses shown in Edit1.
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr std::uint16_t ResolutionAddress = 0x8046;
constexpr std::uint16_t DirectionAddress = 0x8052;
// The encoder counts with its delivered settings (4096 counts per revolution,
// standard direction) whatever the tool reads back from its memory.
constexpr double EncoderCounts = 4096.0;

class PositionLineTest : public ToolFixture {
protected:
    TForm1 &connectWith(std::uint16_t resolutionWord, std::uint8_t direction)
    {
        attachLineEncoder();
        lineEncoder->pokeWord(ResolutionAddress, resolutionWord);
        lineEncoder->poke(DirectionAddress, direction);
        return startAndConnect();
    }
    // Turns the shaft so that the encoder's 32-bit count is `count`.
    void setCount(std::int64_t count)
    {
        lineEncoder->shaft().setPosition(now(), (static_cast<double>(count) + 0.5) / EncoderCounts);
    }
    void tick() { form().Timer1Timer(form().Timer1); }
};

struct DisplayCase {
    std::uint16_t resolutionWord;
    std::uint8_t direction;
    std::int64_t count;
    const char *raw;
    const char *corrected;
    const char *shown;
    std::uint32_t residue;  // PositionRaw after the tick: the count within one revolution
};

void PrintTo(const DisplayCase &c, std::ostream *out)
{
    *out << "word " << c.resolutionWord << " direction " << int(c.direction) << " count " << c.count;
}

class PositionLineDisplayTest : public PositionLineTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(PositionLineDisplayTest, ShowsTheWordsAndThePulses)
{
    const DisplayCase &c = GetParam();
    TForm1 &form = connectWith(c.resolutionWord, c.direction);
    setCount(c.count);
    clearDecoded();
    tick();

    EXPECT_THAT(decoded(), ElementsAre(::testing::StartsWith("R 0xA18E -> "), ::testing::StartsWith("R 0xA190 -> ")));
    EXPECT_EQ(form.Label29->text(), c.raw);
    EXPECT_EQ(form.Label28->text(), c.corrected);
    EXPECT_EQ(form.Edit1->text(), c.shown);
    EXPECT_EQ(PositionRaw, c.residue);
}

INSTANTIATE_TEST_SUITE_P(
    Words, PositionLineDisplayTest,
    ::testing::Values(
        // 2^32 is a multiple of 4096 counts: no correction.
        DisplayCase{4096, 0x26, -1, "0xFFFF   FFFF", "0xFFFF   FFFF", "1023", 4095},
        DisplayCase{4096, 0x27, -1, "0xFFFF   FFFF", "0xFFFF   FFFF", "0", 4095},
        // 2^32 mod 1000 = 296 taken off.
        DisplayCase{1000, 0x26, -1, "0xFFFF   FFFF", "0xFFFF   FED7", "249", 999},
        DisplayCase{1000, 0x27, -1, "0xFFFF   FFFF", "0xFFFF   FED7", "0", 999},
        // A word of 0 stands for 65536 counts.
        DisplayCase{0, 0x26, 0x12345, "0x0001   2345", "0x0001   2345", "2257", 0x2345},
        DisplayCase{4096, 0x26, 4096 * 3 + 2049, "0x0000   3801", "0x0000   3801", "512", 2049},
        DisplayCase{4096, 0x27, 4096 * 3 + 2049, "0x0000   3801", "0x0000   3801", "511", 2049}));

TEST_F(PositionLineTest, WithoutAResolutionTheWordIsShownUnreduced)
{
    attachLineEncoder();
    startTool();
    // No resolution in force, as at start: a connection whose resolution
    // read fails is no connection, so only this state reaches the display.
    LineResolution = 0;
    form().Image9Click(form().Image9);
    setCount(0x12345);
    tick();

    EXPECT_EQ(form().Label28->text(), "0x0001   2345");
    EXPECT_EQ(form().Edit1->text(), "18641");  // a quarter of 0x12345, no reduction
}

struct FailedReadCase {
    std::uint32_t passWrites;  // writes that go through before the failing one
    const char *raw;          // Label29 afterwards
};

void PrintTo(const FailedReadCase &c, std::ostream *out) { *out << "after " << c.passWrites << " writes"; }

class PositionLineFailureTest : public PositionLineTest, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(PositionLineFailureTest, AFailedReadShowsQuestionMarksAndKeepsTheLabels)
{
    TForm1 &form = connectWith(4096, 0x26);
    setCount(5);
    tick();
    ASSERT_EQ(form.Edit1->text(), "1");
    setCount(0x10008);
    failNext(bench::DriverOp::Write, ft::IoError, 1, GetParam().passWrites);
    tick();

    EXPECT_EQ(form.Edit1->text(), "? ? ?");
    EXPECT_EQ(form.Label29->text(), GetParam().raw);
    EXPECT_EQ(form.Label28->text(), GetParam().raw);
    // The next tick tries again.
    tick();
    EXPECT_EQ(form.Edit1->text(), "2");
}

// Each read sends its frame, then the stream that samples the reply.
INSTANTIATE_TEST_SUITE_P(Reads, PositionLineFailureTest,
                         ::testing::Values(FailedReadCase{0, "0x0000   0005"}, FailedReadCase{2, "0x0000   0005"}));

TEST_F(PositionLineTest, StartingAndStoppingSendsNothing)
{
    TForm1 &form = connectWith(4096, 0x26);
    clearDecoded();
    clearDriverCalls();

    form.Image9Click(form.Image9);
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_FALSE(form.Image9->isEnabled());
    EXPECT_TRUE(form.Image28->isEnabled());

    form.Image28Click(form.Image28);
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_FALSE(form.Image28->isEnabled());

    // Stopping again only swaps the images.
    form.Image28Click(form.Image28);
    EXPECT_FALSE(form.Image28->isEnabled());
    EXPECT_THAT(decoded(), IsEmpty());
    EXPECT_THAT(driverCalls(), IsEmpty());
}

TEST_F(PositionLineTest, AnEncoderThatDidNotAnswerIsNotPolled)
{
    attachLineEncoder().setReplyFault(bench::ReplyFault::Missing);
    TForm1 &form = startTool();
    form.Image9Click(form.Image9);
    EXPECT_FALSE(form.Timer1->Enabled());
    clearDecoded();
    tick();
    EXPECT_THAT(decoded(), IsEmpty());
    EXPECT_EQ(form.Edit1->text(), "0");
}

TEST_F(PositionLineTest, AFailedReconnectStopsTheDisplay)
{
    TForm1 &form = connectWith(4096, 0x26);
    form.Image9Click(form.Image9);
    ASSERT_TRUE(form.Timer1->Enabled());
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);

    form.Button2Click(form.Button2);

    EXPECT_EQ(form.Image8->BitmapSource(), form.Image3);
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_FALSE(form.Image9->isEnabled());
    EXPECT_FALSE(form.Image28->isEnabled());
}

TEST_F(PositionLineTest, HideParameterMarksHidesEveryResultMark)
{
    TForm1 &form = connectWith(4096, 0x26);
    const std::vector<TImage *> marks{form.Image10, form.Image11, form.Image12, form.Image13,
                                      form.Image14, form.Image17, form.Image18};
    for (TImage *mark : marks)
        mark->setVisible(true);
    HideParameterMarks();
    for (TImage *mark : marks)
        EXPECT_FALSE(IsShown(mark)) << mark->objectName().toStdString();
    EXPECT_TRUE(IsShown(form.Image8));
}

} // namespace
