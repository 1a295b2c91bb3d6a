// The line family's read-back on the bench: what the encoder holds shows on
// the main page, a failed read leaves its control alone, nothing is written.
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalBlocker>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr std::uint16_t Resolution = 0x8046;
constexpr std::uint16_t Direction = 0x8052;
constexpr std::uint16_t IndexLength = 0x8054;
constexpr std::uint16_t Divider = 0x8055;

class ReadBackLineTest : public ToolFixture {
protected:
    TForm1 &connectTo(std::uint16_t resolutionWord, std::uint8_t divider)
    {
        attachLineEncoder();
        lineEncoder->pokeWord(Resolution, resolutionWord);
        lineEncoder->poke(Divider, divider);
        startTool();
        clearDecoded();
        form().Button2Click(form().Button2);
        return form();
    }
};

struct ResolutionReadBackCase {
    std::uint16_t word;
    std::uint8_t divider;
    const char *pulses;
    std::uint32_t lineResolution;
    QStringList speeds;
    int speedEntry;
    std::int32_t limit;
};

void PrintTo(const ResolutionReadBackCase &c, std::ostream *out)
{
    *out << "word " << c.word << " divider " << int(c.divider);
}

class ReadBackLineResolutionTest : public ReadBackLineTest, public ::testing::WithParamInterface<ResolutionReadBackCase> {};

TEST_P(ReadBackLineResolutionTest, ShowsPulsesAndTheSpeedEntryOfTheDivider)
{
    const ResolutionReadBackCase &c = GetParam();
    TForm1 &form = connectTo(c.word, c.divider);

    EXPECT_EQ(form.Edit2->text(), c.pulses);
    EXPECT_EQ(LineResolution, c.lineResolution);
    EXPECT_EQ(form.ComboBox6->Items(), c.speeds);
    EXPECT_EQ(form.ComboBox6->ItemIndex(), c.speedEntry);
    EXPECT_EQ(MaxFrequencyLimit, c.limit);
    EXPECT_THAT(decodedWrites(), IsEmpty());
}

const QStringList Speeds1024{"5859rpm (100KHz)", "12000rpm (204KHz)"};
const QStringList Speeds4096{"1464rpm (100KHz)", "4394rpm (300KHz)", "7324rpm (500KHz)"};
const QStringList Speeds16384{"366rpm (100KHz)", "1098rpm (300KHz)", "1831rpm (500KHz)"};

INSTANTIATE_TEST_SUITE_P(
    Words, ReadBackLineResolutionTest,
    ::testing::Values(
        // A word of 0 stands for 65536 counts.
        ResolutionReadBackCase{0x0000, 10, "16384", 65536, Speeds16384, 2, 550000},
        ResolutionReadBackCase{0x1000, 55, "1024", 4096, Speeds1024, 0, 225280},   // 111607 Hz
        ResolutionReadBackCase{0x1000, 26, "1024", 4096, Speeds1024, 1, 225280},   // 231481 Hz
        ResolutionReadBackCase{0x4000, 18, "4096", 16384, Speeds4096, 1, 550000},  // 328947 Hz
        ResolutionReadBackCase{0x4000, 10, "4096", 16384, Speeds4096, 2, 550000},  // 568181 Hz
        // Only the low seven bits of the divider byte count.
        ResolutionReadBackCase{0x4000, 0x80 | 10, "4096", 16384, Speeds4096, 2, 550000},
        ResolutionReadBackCase{0x0640, 0, "400", 1600, {"12000rpm (80KHz)"}, 0, 88000}));

struct DirectionReadBackCase {
    std::uint8_t indexLength;
    std::uint8_t direction;
    int directionIndex;
    bool standard;
    int indexLengthIndex;
};

void PrintTo(const DirectionReadBackCase &c, std::ostream *out)
{
    *out << "index length " << int(c.indexLength) << " direction " << int(c.direction);
}

class ReadBackLineDirectionTest : public ReadBackLineTest, public ::testing::WithParamInterface<DirectionReadBackCase> {};

TEST_P(ReadBackLineDirectionTest, DecodesTheDirectionUnderTheIndexLength)
{
    const DirectionReadBackCase &c = GetParam();
    attachLineEncoder();
    startTool();
    // Set the page the other way first, so an unchanged control shows.
    {
        const QSignalBlocker quiet(form().ComboBox3);
        form().ComboBox3->SetItemIndex(1);
    }
    lineEncoder->poke(IndexLength, c.indexLength);
    lineEncoder->poke(Direction, c.direction);
    form().Button2Click(form().Button2);

    EXPECT_EQ(form().ComboBox3->ItemIndex(), c.directionIndex);
    EXPECT_EQ(DirectionStandard, c.standard);
    EXPECT_EQ(form().ComboBox4->ItemIndex(), c.indexLengthIndex);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadBackLineDirectionTest,
    ::testing::Values(DirectionReadBackCase{0, 0x26, 0, true, 0}, DirectionReadBackCase{0, 0x27, 1, false, 0},
                      DirectionReadBackCase{1, 0x23, 0, true, 1}, DirectionReadBackCase{1, 0x27, 1, false, 1},
                      // Parity-like top bits are masked off.
                      DirectionReadBackCase{0x81, 0xA3, 0, true, 1},
                      // A pair outside the table changes neither the list nor the flag's reset.
                      DirectionReadBackCase{0, 0x23, 1, true, 0},
                      // An index length beyond the list leaves its selection.
                      DirectionReadBackCase{5, 0x26, 1, true, 0}));

TEST_F(ReadBackLineTest, AFailedReadLeavesItsControlAndTheNextReadIsStillMade)
{
    TForm1 &form = connectTo(0x1000, 26);
    lineEncoder->pokeWord(Resolution, 0x2000);
    lineEncoder->poke(IndexLength, 1);
    lineEncoder->poke(Direction, 0x27);
    clearDecoded();
    // The frame of the first read (the resolution word) does not go out.
    failNext(bench::DriverOp::Write, ft::IoError);
    ReadLineConfiguration(form.Button2);

    EXPECT_EQ(form.Edit2->text(), "1024");
    EXPECT_EQ(LineResolution, 4096u);
    EXPECT_EQ(form.ComboBox4->ItemIndex(), 1);
    EXPECT_EQ(form.ComboBox3->ItemIndex(), 1);
    EXPECT_THAT(decoded(), ElementsAre("R 0x8054 -> 0x01", "R 0x8052 -> 0x27",
                                       "R 0x8055 -> 0x1A", "R 0x809A -> 0x0000", "R 0x809C -> 0x0000"));
    EXPECT_EQ(memo3Lines().back(), "Error: I/O error using SPI_WriteBytes");
    EXPECT_FALSE(ReadBackActive);
}

TEST_F(ReadBackLineTest, AFailedDividerReadChoosesFromThePreviousDivider)
{
    TForm1 &form = connectTo(0x1000, 55);
    ASSERT_EQ(form.ComboBox6->ItemIndex(), 0);
    lineEncoder->poke(Divider, 26);
    // Each read sends its frame, then the stream that samples the reply.
    failNext(bench::DriverOp::Write, ft::IoError, 1, 3 * 2);
    ReadLineConfiguration(form.Button2);

    EXPECT_EQ(form.ComboBox6->ItemIndex(), 0);
    // An entry the encoder may no longer hold is not shown as read.
    EXPECT_TRUE(IsShown(form.Image18));
    EXPECT_EQ(form.Image18->BitmapSource(), form.Image3);
    EXPECT_EQ(form.Image18->toolTip(), QStringLiteral("Max speed not read back: the encoder may hold another."));
}

TEST_F(ReadBackLineTest, ChoicesMadeByTheReadBackWriteNothing)
{
    TForm1 &form = connectTo(0x1000, 26);
    // Every control the read-back sets differs from what the page shows
    // (changed quietly: a user's change would write to the encoder).
    for (auto [combo, index] : {std::pair{form.ComboBox3, 1}, std::pair{form.ComboBox4, 1}, std::pair{form.ComboBox6, 0}}) {
        const QSignalBlocker quiet(combo);
        combo->SetItemIndex(index);
    }
    clearDecoded();
    ReadLineConfiguration(form.Button2);

    EXPECT_EQ(form.ComboBox3->ItemIndex(), 0);
    EXPECT_EQ(form.ComboBox4->ItemIndex(), 0);
    EXPECT_EQ(form.ComboBox6->ItemIndex(), 1);
    EXPECT_THAT(decodedWrites(), IsEmpty());
    EXPECT_EQ(decoded().size(), 6u);
    for (TImage *mark : {form.Image10, form.Image11, form.Image12, form.Image13, form.Image17, form.Image18})
        EXPECT_FALSE(IsShown(mark)) << mark->objectName().toStdString();
}

TEST_F(ReadBackLineTest, TheReadBackWaitsHalfASecondBeforeChoosingTheSpeed)
{
    TForm1 &form = connectTo(0x1000, 26);
    const double before = nowMs();
    ReadLineConfiguration(form.Button2);
    // 500 ms here and the status read's 300 ms, plus six reads of bus time.
    EXPECT_GE(nowMs() - before, 800.0);
    EXPECT_LT(nowMs() - before, 1100.0);
}

} // namespace
