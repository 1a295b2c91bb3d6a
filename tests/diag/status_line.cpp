// The status read of the line family on the bench: the verdict on the main
// page, the decoded list on the diagnostics page, and the position display
// stopped around it.
#include "diag/Diag.h"
#include "link/Handshake.h"
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The support text the memo shows after the listed bits, between two lines of three spaces.
const QString Hint =
    "If you are unable to restore normal operation, use these codes requesting technical support.";

class StatusLineTest : public ToolFixture {
protected:
    TForm1 &connected()
    {
        attachLineEncoder();
        TForm1 &form = startAndConnect();
        clearDecoded();
        return form;
    }
    // Calls the handler directly rather than clicking, so the read runs even where a button is
    // disabled.
    void read() { form().Button4Click(form().Button4); }
};

struct VerdictCase {
    std::uint16_t sp;
    std::uint16_t ee;
    bool warning;
    QStringList memo;

    // Prints the words in hex so a failing case reads like the decoded lines.
    friend void PrintTo(const VerdictCase &c, std::ostream *out)
    {
        *out << std::hex << "SP 0x" << c.sp << " EE 0x" << c.ee;
    }
};

class StatusLineVerdictTest : public StatusLineTest, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(StatusLineVerdictTest, ShowsTheVerdictAndListsTheCountedBits)
{
    const VerdictCase &c = GetParam();
    TForm1 &form = connected();
    // The words are set after connecting, so only this read sees them.
    lineEncoder->setErrorWords(c.sp, c.ee);
    read();

    // The expected line is built by formatting, then the case is fixed up. For 0x0721, arg gives
    // "0721", and toUpper turns the whole line into "R 0X809A -> 0X0721". The replace restores
    // "0x", giving "R 0x809A -> 0x0721".
    EXPECT_THAT(decoded(), ElementsAre(QStringLiteral("R 0x809A -> 0x%1").arg(c.sp, 4, 16, QChar('0')).toUpper()
                                           .replace("0X", "0x").toStdString(),
                                       QStringLiteral("R 0x809C -> 0x%1").arg(c.ee, 4, 16, QChar('0')).toUpper()
                                           .replace("0X", "0x").toStdString()));
    // The read leaves both words in these globals for other code to use.
    EXPECT_EQ(SpStatusWord, c.sp);
    EXPECT_EQ(EeStatusWord, c.ee);
    EXPECT_EQ(form.Image14->BitmapSource(), c.warning ? form.Image4 : form.Image2);
    EXPECT_TRUE(IsShown(form.Image14));
    EXPECT_TRUE(IsShown(form.Label9));
    EXPECT_EQ(form.Label9->text(), c.warning ? "Warning" : "No error");
    EXPECT_EQ(memo1Lines(), c.memo);
}

// 0x0721 sets SP bits 0, 5 and 8–10, and only 0 and 5 are listed. 0xFE18 sets EE bits 3, 4 and
// 9–15, and only cfg and par0 are listed.
INSTANTIATE_TEST_SUITE_P(
    Words, StatusLineVerdictTest,
    ::testing::Values(VerdictCase{0x0000, 0x0000, false, {"No error"}},
                      // Only bits that are not counted.
                      VerdictCase{0x0700, 0xFE00, false, {"No error"}},
                      VerdictCase{0x0800, 0x0000, true, {"Warning", "SP_11 - xtal", "   ", Hint, "   "}},
                      VerdictCase{0x0000, 0x0100, true, {"Warning", "EE_8 - mode", "   ", Hint, "   "}},
                      VerdictCase{0x0721, 0xFE18, true,
                                  {"Warning", "SP_0 - adcof", "SP_5 - fatal", "EE_3 - cfg", "EE_4 - par0", "   ",
                                   Hint, "   "}}));

TEST_F(StatusLineTest, TheTextsFollowTheStoreAtTheMomentOfUse)
{
    TForm1 &form = connected();
    // Label14 supplies the warning word, Label13 the hint and Label12 the no-error text. Each read
    // copies them afresh, so changing a label changes the next verdict.
    form.Label14->setText("Attenzione");
    form.Label13->setText("Chiedere assistenza.");
    lineEncoder->setErrorWords(0x0004, 0);
    read();

    EXPECT_EQ(form.Label9->text(), "Attenzione");
    EXPECT_EQ(memo1Lines(), (QStringList{"Attenzione", "SP_2 - adapt", "   ", "Chiedere assistenza.", "   "}));

    form.Label12->setText("No errori");
    lineEncoder->setErrorWords(0, 0);
    read();
    EXPECT_EQ(form.Label9->text(), "No errori");
    EXPECT_EQ(memo1Lines(), QStringList{"No errori"});
}

struct FailedReadCase {
    // How many driver writes succeed before the injected failure.
    std::uint32_t passWrites;  // each read sends its frame, then the sampling stream
    std::uint16_t spAfter;
    std::vector<std::string> decoded;

    friend void PrintTo(const FailedReadCase &c, std::ostream *out) { *out << "after " << c.passWrites << " writes"; }
};

class StatusLineFailureTest : public StatusLineTest, public ::testing::WithParamInterface<FailedReadCase> {};

TEST_P(StatusLineFailureTest, AFailedReadEndsTheReadUnreadable)
{
    const FailedReadCase &c = GetParam();
    TForm1 &form = connected();
    lineEncoder->setErrorWords(0x0800, 0x0001);
    // With 0, the SP frame itself fails and nothing is decoded. With 2, the SP read completes, so
    // SpStatusWord already holds 0x0800 while EeStatusWord stays 0.
    failNext(bench::DriverOp::Write, ft::IoError, 1, c.passWrites);
    read();

    EXPECT_EQ(decoded(), c.decoded);
    EXPECT_EQ(SpStatusWord, c.spAfter);
    EXPECT_EQ(EeStatusWord, 0);
    EXPECT_EQ(form.Image14->BitmapSource(), form.Image3);
    EXPECT_TRUE(IsShown(form.Image14));
    // A failed read hides the verdict text and empties the list; the error is logged to Memo3
    // instead.
    EXPECT_FALSE(IsShown(form.Label9));
    EXPECT_THAT(memo1Lines(), IsEmpty());
    EXPECT_EQ(memo3Lines().back(), "Error: I/O error using SPI_WriteBytes");
}

INSTANTIATE_TEST_SUITE_P(
    Reads, StatusLineFailureTest,
    ::testing::Values(FailedReadCase{0, 0x0000, {}},
                      // The SP word already holds the new value.
                      FailedReadCase{2, 0x0800, {"R 0x809A -> 0x0800"}}));

TEST_F(StatusLineTest, WithoutAFamilyOnlyTheListIsEmptied)
{
    // A missing reply leaves no family recognized, so the read sends nothing: it shows Image3 and
    // empties the list, but leaves Label9 as it was.
    attachLineEncoder().setReplyFault(bench::ReplyFault::Missing);
    TForm1 &form = startAndConnect();
    form.Memo1->Append("old");
    form.Label9->setVisible(true);
    form.Label9->setText("kept");
    clearDecoded();
    read();

    EXPECT_THAT(decoded(), IsEmpty());
    EXPECT_THAT(memo1Lines(), IsEmpty());
    EXPECT_EQ(form.Image14->BitmapSource(), form.Image3);
    EXPECT_TRUE(IsShown(form.Image14));
    EXPECT_TRUE(IsShown(form.Label9));
    EXPECT_EQ(form.Label9->text(), "kept");
}

TEST_F(StatusLineTest, TheReadWaitsBeforeAskingAndHidesTheMarks)
{
    TForm1 &form = connected();
    form.Image10->setVisible(true);
    form.Image18->setVisible(true);
    const double before = nowMs();
    read();

    // nowMs is bench time, so the wait of at least 300 ms before asking is checked without real
    // sleeping.
    EXPECT_GE(nowMs() - before, 300.0);
    EXPECT_FALSE(IsShown(form.Image10));
    EXPECT_FALSE(IsShown(form.Image18));
}

TEST_F(StatusLineTest, ARunningDisplayRunsAgainAfterTheRead)
{
    TForm1 &form = connected();
    form.Image9Click(form.Image9);
    read();

    // The same button states as while the display runs: Image9 disabled and Image28 enabled.
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_FALSE(form.Image9->isEnabled());
    EXPECT_TRUE(form.Image28->isEnabled());
}

TEST_F(StatusLineTest, ADisplayStoppedByTheCallerIsLeftToIt)
{
    TForm1 &form = connected();
    form.Image9Click(form.Image9);
    // An outer handler stops the display and calls the status read.
    form.Image28Click(form.Image28);
    read();

    // Because the display was already stopped when the read began, the read does not start it
    // again.
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_FALSE(form.Image28->isEnabled());
}

TEST_F(StatusLineTest, BothReadButtonsRunTheStatusRead)
{
    TForm1 &form = connected();
    lineEncoder->setErrorWords(0x0800, 0);
    form.Button8->click();
    EXPECT_EQ(form.Image14->BitmapSource(), form.Image4);
    lineEncoder->setErrorWords(0, 0);
    form.Button4->click();
    EXPECT_EQ(form.Image14->BitmapSource(), form.Image2);
    // Two reads of two words each make four decoded lines.
    EXPECT_EQ(decoded().size(), 4u);
}

} // namespace
