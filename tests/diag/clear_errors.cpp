// "Clear error" on the line family, on the virtual bench.
#include "window/Form1.h"
#include "params/Params.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each test gets a line encoder on the bench; Button5 runs the clearing, and decoded() returns the
// line transactions the encoder saw, written as text.
class LineClearErrorsTest : public ToolFixture {
protected:
    // Clearing the decoded log after connecting means each test sees only its own action's
    // transactions. The ASSERT_TRUE leaves only this helper, not the calling test.
    void connect()
    {
        startTool();
        ASSERT_TRUE(FamilyLineRotary);
        clearDecoded();
    }

    // Counts exact matches wherever they occur, so a test can count writes without fixing their
    // place in the sequence.
    long countDecoded(const std::string &line)
    {
        const Lines lines = decoded();
        return std::count(lines.begin(), lines.end(), line);
    }

    static QStringList memoLines() { return QStringList(Form1->Memo1->Lines()); }

    // The member initializer runs before the test body. The encoder is therefore attached before
    // connect(), and a test can set its words or faults first.
    bench::LineEncoder &encoder = attachLineEncoder();
};

TEST_F(LineClearErrorsTest, WordsAlreadyZeroTakeOnePassAndWriteNothing)
{
    connect();
    Form1->Button5->click();

    // Both words are read twice and no W line appears: a word that already reads zero is never
    // written.
    EXPECT_EQ(decoded(),
              Lines({"R 0x809A -> 0x0000", "R 0x809C -> 0x0000", "R 0x809A -> 0x0000", "R 0x809C -> 0x0000"}));
    EXPECT_EQ(Form1->Image14->BitmapSource(), Form1->Image2);
    EXPECT_EQ(memoLines(), QStringList({"No error"}));
}

TEST_F(LineClearErrorsTest, SetWordsAreWrittenZeroAndCommittedThenTheStatusIsClean)
{
    encoder.setErrorWords(0x0001, 0x0100);
    connect();
    // Image4 is the warning picture, set by the status read at connection; Image2 is the no-error
    // picture.
    ASSERT_EQ(Form1->Image14->BitmapSource(), Form1->Image4);

    Form1->Button5->click();

    const Lines lines = decoded();
    const Lines firstPass = {"R 0x809A -> 0x0001", "R 0x809C -> 0x0100", "W 0x809A=0x0000"};
    // Checked first so that taking the three-line prefix cannot run past the end of the log.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), firstPass);
    EXPECT_EQ(countDecoded("W 0x809A=0x0000"), 1);
    EXPECT_EQ(countDecoded("W 0x809C=0x0000"), 1);
    // The commit write is counted rather than placed, because its position among the second pass's
    // reads is not fixed.
    EXPECT_EQ(countDecoded("W 0x80B0=0x04"), 4);  // both words committed
    EXPECT_EQ(Form1->Image14->BitmapSource(), Form1->Image2);
    EXPECT_TRUE(IsShown(Form1->Image14));
    EXPECT_EQ(memoLines(), QStringList({"No error"}));
}

TEST_F(LineClearErrorsTest, ErrorThatComesBackIsTriedSixTimesAndStillShown)
{
    // Bit 11 of the SP word is listed as "SP_11 - xtal". The sticky setting brings the bit back
    // after each zero is written.
    encoder.setErrorWords(0x0800, 0);
    encoder.setStickyErrors(0x0800, 0);
    connect();

    Form1->Button5->click();

    EXPECT_EQ(countDecoded("W 0x809A=0x0000"), 6);
    EXPECT_EQ(Form1->Image14->BitmapSource(), Form1->Image4);
    EXPECT_TRUE(memoLines().contains("SP_11 - xtal"));
}

TEST_F(LineClearErrorsTest, AdvancedPageButtonRefreshesTheList)
{
    // 0x0020 is bit 5, listed as "SP_5 - fatal".
    encoder.setErrorWords(0x0020, 0);
    connect();
    ASSERT_TRUE(memoLines().contains("SP_5 - fatal"));

    Form1->Button14->click();

    EXPECT_EQ(memoLines(), QStringList({"No error"}));
}

TEST_F(LineClearErrorsTest, PositionDisplayIsStoppedMeanwhileAndRunsAgainAfter)
{
    connect();
    // Starts the position display, which turns Timer1 on and disables Image9, so the check
    // afterwards shows the running state was restored.
    Form1->Image9Click(Form1->Image9);
    Form1->Button5->click();
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_FALSE(Form1->Image9->isEnabled());
}

TEST_F(LineClearErrorsTest, ClearThatWasNeverCommittedShowsNoTick)
{
    encoder.setErrorWords(0x0001, 0x0000);
    connect();
    // The zero reaches the working memory, but the microcontroller never takes the commit.
    encoder.setStaysBusy(true);
    // Busy is set only after connect(), so the connection's own status read still works.
    Form1->Button5->click();

    EXPECT_EQ(countDecoded("W 0x809A=0x0000"), 1);
    EXPECT_EQ(countDecoded("W 0x80B0=0x04"), 0);
    EXPECT_EQ(encoder.memory().storedWord(0x809A), 0x0001);
    // Image3 is the picture shown when the status is unreadable, not the warning picture.
    EXPECT_EQ(Form1->Image14->BitmapSource(), Form1->Image3);
    EXPECT_FALSE(IsShown(Form1->Label9));
    EXPECT_FALSE(memoLines().contains("No error"));

    // Once the microcontroller answers again, the next clearing commits the
    // zero the words already read, and only then shows the tick.
    encoder.setStaysBusy(false);
    // The decoded log is not cleared between the two clicks, so this part checks the stored word
    // directly.
    Form1->Button5->click();
    EXPECT_EQ(encoder.memory().storedWord(0x809A), 0x0000);
    EXPECT_EQ(Form1->Image14->BitmapSource(), Form1->Image2);
}

} // namespace
