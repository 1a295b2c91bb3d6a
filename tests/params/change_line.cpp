// Parameter changes of the line family on the virtual bench: what the encoder
// decoded, what it keeps, and the marks beside the rows.
#include "window/Form1.h"
#include "params/Params.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace addr = bench::line_address;
using Lines = std::vector<std::string>;

// One commit as decoded: a poll of 0x80B0 reading 0x00, the code 0x02, a second poll, then 0x04
// written twice; later tests take those two last writes as the sign that a commit went through.
const Lines CommitHandshake = {"R 0x80B0 -> 0x00", "W 0x80B0=0x02", "R 0x80B0 -> 0x00", "W 0x80B0=0x04",
                               "W 0x80B0=0x04"};
// The two status words read at the end of every handled change, failed ones included.
const Lines StatusRead = {"R 0x809A -> 0x0000", "R 0x809C -> 0x0000"};

// Concatenates the parts in order, so an expected trace can be built from the shared pieces above.
Lines Join(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Fixture for the line family: one line encoder on the bench, the window started in each test, and
// helpers that drive Edit2 with real Qt events.
class LineChangeTest : public ToolFixture {
protected:
    // Starts the window as the entry does; the encoder answers with its
    // memory as the test left it.
    void connect()
    {
        startTool();
        // Every test here needs the line family detected; the test stops at this point otherwise.
        ASSERT_TRUE(FamilyLineRotary);
        // Drops the start-up traffic, so decoded() holds only what the change under test caused.
        clearDecoded();
    }

    void pressKey(Qt::Key key, const QString &text = {})
    {
        // sendEvent delivers synchronously, so the handler has run by the time pressKey returns;
        // text carries the character for printable keys such as the period.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(Form1->Edit2, &event);
    }
    void leaveResolutionField(Qt::FocusReason reason = Qt::TabFocusReason)
    {
        // The reason decides: Tab and mouse focus changes apply the field, while another window or
        // a popup taking the focus does not.
        QFocusEvent event(QEvent::FocusOut, reason);
        QApplication::sendEvent(Form1->Edit2, &event);
    }
    void enterResolution(const QString &text)
    {
        // setText alone writes nothing; the Return press is what applies the text.
        Form1->Edit2->setText(text);
        pressKey(Qt::Key_Return);
    }

    // An ok mark must be visible and show Image2's bitmap.
    static bool showsOk(const TImage *mark) { return IsShown(mark) && mark->BitmapSource() == Form1->Image2; }
    // Checks the bitmap only, so a hidden cross still counts; tests that need it seen pair this
    // with IsShown.
    static bool showsCross(const TImage *mark) { return mark->BitmapSource() == Form1->Image3; }

    // Attached while the fixture is built, before any test body, so tests can poke its memory
    // before connect().
    bench::LineEncoder &encoder = attachLineEncoder();
};

// --- resolution -------------------------------------------------------------

struct ResolutionChangeCase {
    // Text typed into Edit2.
    const char *typed;
    // Text Edit2 shows afterwards, with the count limited.
    const char *shown;
    // First write decoded, the resolution word.
    const char *wordWritten;
    // Expected LineResolution: four times the pulses, 65536 where the word is 0.
    std::uint32_t lineResolution;
};

void PrintTo(const ResolutionChangeCase &c, std::ostream *out) { *out << "typed " << c.typed; }

class LineResolutionChange : public LineChangeTest, public ::testing::WithParamInterface<ResolutionChangeCase> {};

TEST_P(LineResolutionChange, WritesFourTimesThePulsesWithinOneWord)
{
    const ResolutionChangeCase &c = GetParam();
    connect();
    enterResolution(QString::fromLatin1(c.typed));

    EXPECT_EQ(Form1->Edit2->text(), QString::fromLatin1(c.shown));
    ASSERT_FALSE(decodedWrites().empty());
    EXPECT_EQ(decodedWrites().front(), c.wordWritten);
    EXPECT_EQ(LineResolution, c.lineResolution);
    // Image10 is the resolution row's mark.
    EXPECT_TRUE(showsOk(Form1->Image10));
    // Committed: the encoder keeps it.
    EXPECT_EQ(encoder.memory().storedWord(addr::kResolution), c.lineResolution & 0xFFFF);
}

// 1024 pulses give 4096, 0x1000; 16384 and more give 65536, written as 0x0000 and compared as
// 65536 & 0xFFFF = 0.
INSTANTIATE_TEST_SUITE_P(Typed, LineResolutionChange,
                         ::testing::Values(ResolutionChangeCase{"0", "1", "W 0x8046=0x0004", 4},
                                           ResolutionChangeCase{"-5", "1", "W 0x8046=0x0004", 4},
                                           ResolutionChangeCase{"1024", "1024", "W 0x8046=0x1000", 4096},
                                           ResolutionChangeCase{"16384", "16384", "W 0x8046=0x0000", 65536},
                                           ResolutionChangeCase{"20000", "16384", "W 0x8046=0x0000", 65536}));

TEST_F(LineChangeTest, ResolutionChangeWritesTheFastestDividerThenCommitsAndReadsBack)
{
    connect();
    // 4096 pulses make 16384 counts, the word 0x4000.
    enterResolution("4096");

    // Emptying the speed list re-writes the divider in force (code 26 of the
    // 1024-pulse list) before the fastest entry of the new list writes its own.
    const Lines expected = Join({{"W 0x8046=0x4000", "W 0x8055=0x1A"},
                                 CommitHandshake,
                                 {"R 0x8055 -> 0x1A"},
                                 StatusRead,
                                 {"W 0x8055=0x0A"},
                                 CommitHandshake,
                                 {"R 0x8055 -> 0x0A"},
                                 StatusRead,
                                 CommitHandshake,
                                 {"R 0x8046 -> 0x4000"},
                                 StatusRead});
    // The resolution's own commit comes last, after both divider commits, and its read of 0x8046
    // confirms 0x4000.
    EXPECT_EQ(decoded(), expected);
    EXPECT_EQ(Form1->ComboBox6->Items().join(" | ").toStdString(),
              "1464rpm (100KHz) | 4394rpm (300KHz) | 7324rpm (500KHz)");
    // At 16384 counts all three entries are offered and the fastest is chosen; its limit 550000
    // gives divider 10, the 0x0A written above.
    EXPECT_EQ(Form1->ComboBox6->ItemIndex(), 2);
    EXPECT_EQ(MaxFrequencyLimit, 550000);
    EXPECT_EQ(MaxSpeedCode, 10);
}

TEST_F(LineChangeTest, FailedWordWriteLeavesTheCrossAndReadsTheStatus)
{
    connect();
    // Only the first driver write fails, the resolution word, so nothing follows but the status
    // read.
    failNext(bench::DriverOp::Write, ft::IoError);
    enterResolution("2048");

    EXPECT_EQ(decoded(), StatusRead);
    EXPECT_TRUE(IsShown(Form1->Image10));
    EXPECT_TRUE(showsCross(Form1->Image10));
    // 0x1000 is the 1024-pulse word the encoder started with.
    EXPECT_EQ(encoder.memory().storedWord(addr::kResolution), 0x1000);
}

// Three ways the word is not taken: the driver write fails, the encoder stays busy so the commit
// does not go through, or both bytes of the word ignore writes.
enum class ResolutionFault { WordWriteFails, NeverIdle, WordIgnored };

class LineResolutionNotTaken : public LineChangeTest, public ::testing::WithParamInterface<ResolutionFault> {};

// The resolution in force (by which the position display reduces the count)
// is the one the encoder holds: it changes only with the encoder.
TEST_P(LineResolutionNotTaken, KeepsTheResolutionInForceAndTheCross)
{
    connect();
    // Every case relies on the 1024-pulse start, so the value can be seen not to move.
    ASSERT_EQ(LineResolution, 4096u);
    switch (GetParam()) {
    case ResolutionFault::WordWriteFails:
        failNext(bench::DriverOp::Write, ft::IoError);
        break;
    case ResolutionFault::NeverIdle:
        encoder.setStaysBusy(true);
        break;
    case ResolutionFault::WordIgnored:
        // The word spans two byte addresses, so both are protected.
        encoder.setWriteProtected(addr::kResolution, true);
        encoder.setWriteProtected(addr::kResolution + 1, true);
        break;
    }
    enterResolution("2048");

    EXPECT_EQ(LineResolution, 4096u);
    EXPECT_EQ(encoder.memory().storedWord(addr::kResolution), 0x1000);
    EXPECT_TRUE(showsCross(Form1->Image10));
}

// Gives each instance a readable name; the final return covers a value outside the three
// enumerators so every path returns.
std::string ResolutionFaultName(const ::testing::TestParamInfo<ResolutionFault> &info)
{
    switch (info.param) {
    case ResolutionFault::WordWriteFails: return "WordWriteFails";
    case ResolutionFault::NeverIdle: return "NeverIdle";
    case ResolutionFault::WordIgnored: return "WordIgnored";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Faults, LineResolutionNotTaken,
                         ::testing::Values(ResolutionFault::WordWriteFails, ResolutionFault::NeverIdle,
                                           ResolutionFault::WordIgnored),
                         ResolutionFaultName);

// The period is replaced by a comma in the text, and nothing goes to the encoder.
TEST_F(LineChangeTest, TypedPointBecomesComma)
{
    connect();
    Form1->Edit2->setText("12");
    pressKey(Qt::Key_Period, ".");
    EXPECT_EQ(Form1->Edit2->text(), "12,");
    EXPECT_TRUE(decoded().empty());
}

TEST_F(LineChangeTest, KeyDuringReadBackOnlyReplacesTheCharacter)
{
    connect();
    // Image14 is shown beforehand, to check that read-back mode leaves it alone.
    Form1->Image14->setVisible(true);
    // Set by hand around the events to stand for a read-back in progress, and cleared before the
    // checks.
    ReadBackActive = true;
    Form1->Edit2->setText("12");
    pressKey(Qt::Key_Period, ".");
    pressKey(Qt::Key_Return);
    leaveResolutionField();
    ReadBackActive = false;

    // The character is still replaced, but neither Return nor leaving the field writes anything.
    EXPECT_EQ(Form1->Edit2->text(), "12,");
    EXPECT_TRUE(IsShown(Form1->Image14));
    EXPECT_TRUE(decoded().empty());
}

TEST_F(LineChangeTest, EnterThenLeavingTheFieldAppliesTwice)
{
    connect();
    Form1->Edit2->setText("2048");
    pressKey(Qt::Key_Return);
    leaveResolutionField();

    const Lines writes = decodedWrites();
    // Return applies once and the Tab focus-out applies again with the same text, so the word is
    // written twice.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "W 0x8046=0x2000"), 2);
}

TEST_F(LineChangeTest, AnotherWindowTakingTheFocusDoesNotApply)
{
    connect();
    Form1->Edit2->setText("2048");
    // Neither another window becoming active nor a popup applies the field.
    leaveResolutionField(Qt::ActiveWindowFocusReason);
    leaveResolutionField(Qt::PopupFocusReason);
    EXPECT_TRUE(decoded().empty());

    // A mouse focus change does.
    leaveResolutionField(Qt::MouseFocusReason);
    EXPECT_EQ(decodedWrites().front(), "W 0x8046=0x2000");
}

TEST_F(LineChangeTest, TextThatIsNoNumberShowsTheErrorAndWritesNothing)
{
    connect();
    // Image9Click starts Timer1, which the error must stop.
    Form1->Image9Click(Form1->Image9);
    ASSERT_TRUE(Form1->Timer1->Enabled());

    enterResolution("abc");

    EXPECT_EQ(LastShownErrorMessage(), "'abc' is not a valid integer value");
    EXPECT_TRUE(decoded().empty());
    // The mark is hidden but left on the cross bitmap.
    EXPECT_FALSE(IsShown(Form1->Image10));
    EXPECT_TRUE(showsCross(Form1->Image10));
    // The timer is stopped even though nothing was written.
    EXPECT_FALSE(Form1->Timer1->Enabled());

    // The dialog comes once the handler has returned.
    QCoreApplication::processEvents();
    bool dialogShown = false;
    // Searches every top-level widget for a visible message box with the same text.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box != nullptr && box->isVisible() && box->text() == "'abc' is not a valid integer value")
            dialogShown = true;
    }
    EXPECT_TRUE(dialogShown);
}

TEST_F(LineChangeTest, ResolutionChangeRestartsTheDisplayItStopped)
{
    connect();
    Form1->Image9Click(Form1->Image9);
    enterResolution("512");
    // Timer1, started by the click, runs again once the change is done.
    EXPECT_TRUE(Form1->Timer1->Enabled());
    // 512 pulses give 2048 counts, 0x0800.
    EXPECT_EQ(decodedWrites().front(), "W 0x8046=0x0800");
}

// --- count direction and index length ---------------------------------------

struct DirectionChangeCase {
    // Poked at 0x8054 before the window starts.
    std::uint8_t indexLength;
    // Poked at 0x8052 before the window starts.
    std::uint8_t directionBefore;
    // ComboBox3 index: 0 Standard, 1 Inverted.
    int chosen;
    const char *written;
    const char *readBack;  // the byte read after the commit
};

void PrintTo(const DirectionChangeCase &c, std::ostream *out)
{
    *out << "index length " << int(c.indexLength) << ", " << (c.chosen == 0 ? "Standard" : "Inverted") << " chosen";
}

class LineDirectionChange : public LineChangeTest, public ::testing::WithParamInterface<DirectionChangeCase> {};

TEST_P(LineDirectionChange, WritesTheCodeForTheIndexLength)
{
    const DirectionChangeCase &c = GetParam();
    encoder.poke(addr::kIndexLength, c.indexLength);
    encoder.poke(addr::kDirection, c.directionBefore);
    // Stored before connect(), so the window starts from these bytes.
    encoder.memory().store();
    connect();
    // The choice must differ from the one shown, or selecting it would be no change.
    ASSERT_NE(Form1->ComboBox3->ItemIndex(), c.chosen);

    Form1->ComboBox3->SetItemIndex(c.chosen);

    char indexLengthRead[32];
    // The direction handler first reads the index length, to pick the code for it.
    std::snprintf(indexLengthRead, sizeof indexLengthRead, "R 0x8054 -> 0x%02X", c.indexLength);
    EXPECT_EQ(decoded(), Join({{indexLengthRead, c.written}, CommitHandshake, {c.readBack}, StatusRead}));
    EXPECT_EQ(DirectionStandard, c.chosen == 0);
    EXPECT_TRUE(showsOk(Form1->Image11));
}

// Codes as in LineDirectionCode: 0x26 or 0x23 for Standard depending on the index length, 0x27 for
// Inverted.
INSTANTIATE_TEST_SUITE_P(Pairs, LineDirectionChange,
                         ::testing::Values(DirectionChangeCase{0, 0x27, 0, "W 0x8052=0x26", "R 0x8052 -> 0x26"},
                                           DirectionChangeCase{1, 0x27, 0, "W 0x8052=0x23", "R 0x8052 -> 0x23"},
                                           DirectionChangeCase{0, 0x26, 1, "W 0x8052=0x27", "R 0x8052 -> 0x27"},
                                           DirectionChangeCase{1, 0x23, 1, "W 0x8052=0x27", "R 0x8052 -> 0x27"}));

TEST_F(LineChangeTest, IndexLengthWritesTheDirectionAgainAndShowsOnlyItsOwnMark)
{
    connect();
    Form1->ComboBox4->SetItemIndex(1);

    // After its own commit the index length is read by the direction step, which writes 0x23 for
    // Standard at the new length and commits; each change then reads the status, so that read
    // appears twice.
    const Lines expected = Join({{"W 0x8054=0x01"},
                                 CommitHandshake,
                                 {"R 0x8054 -> 0x01", "W 0x8052=0x23"},
                                 CommitHandshake,
                                 {"R 0x8052 -> 0x23"},
                                 StatusRead,
                                 StatusRead});
    EXPECT_EQ(decoded(), expected);
    EXPECT_EQ(IndexLengthByte, 1);
    EXPECT_TRUE(showsOk(Form1->Image12));
    // The direction row's mark stays hidden although its byte was written.
    EXPECT_FALSE(IsShown(Form1->Image11));
    EXPECT_TRUE(showsOk(Form1->Image14));
}

TEST_F(LineChangeTest, IndexLengthWhoseDirectionWasNotWrittenAgainKeepsTheCross)
{
    connect();
    // The two idle polls of the commit come first, then the direction's read of the index length.
    failNext(bench::DriverOp::Read, ft::IoError, 1, 2);
    Form1->ComboBox4->SetItemIndex(1);

    // The index length itself went in.
    EXPECT_EQ(encoder.memory().storedByte(addr::kIndexLength), 0x01);
    EXPECT_EQ(encoder.memory().storedByte(addr::kDirection), 0x26);  // not yet the code for index length 1
    EXPECT_TRUE(IsShown(Form1->Image12));
    EXPECT_TRUE(showsCross(Form1->Image12));
}

TEST_F(LineChangeTest, FailedCommitLeavesTheCrossAndStillReadsTheStatus)
{
    connect();
    // The encoder stays busy, so the commit does not go through.
    encoder.setStaysBusy(true);
    Form1->ComboBox3->SetItemIndex(1);

    EXPECT_TRUE(IsShown(Form1->Image11));
    EXPECT_TRUE(showsCross(Form1->Image11));
    // The choice of Inverted does not reach DirectionStandard.
    EXPECT_TRUE(DirectionStandard);
    const Lines lines = decoded();
    // The status read still ends the traffic.
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), StatusRead);
}

TEST_F(LineChangeTest, NothingIsWrittenWhileAReadBackFillsTheControls)
{
    connect();
    ReadBackActive = true;
    Form1->ComboBox3->SetItemIndex(1);
    Form1->ComboBox4->SetItemIndex(1);
    Form1->ComboBox6->SetItemIndex(0);
    // Button3 is the index-position button, inert as well while ReadBackActive is set.
    Form1->Button3->click();
    ReadBackActive = false;

    EXPECT_TRUE(decoded().empty());
    // Image10, 11, 12, 13 and 18 are the marks of resolution, direction, index length, index
    // position and maximum speed; none may appear.
    for (const TImage *mark : {Form1->Image10, Form1->Image11, Form1->Image12, Form1->Image13, Form1->Image18})
        EXPECT_FALSE(IsShown(mark)) << mark->objectName().toStdString();
}

// --- index position -----------------------------------------------------------

struct IndexChangeCase {
    // Poked at 0x8046; 0 stands for 65536.
    std::uint16_t resolutionWord;
    // Shaft position in turns; a negative value turns back past 0.
    double revolutions;
    const char *offsetWritten;
};

void PrintTo(const IndexChangeCase &c, std::ostream *out)
{
    // Turns as counts: a word of 0 stands for 65536.
    const double counts = c.revolutions * (c.resolutionWord == 0 ? 65536.0 : c.resolutionWord);
    *out << "resolution word " << c.resolutionWord << ", shaft at count " << std::lround(counts);
}

class LineIndexPosition : public LineChangeTest, public ::testing::WithParamInterface<IndexChangeCase> {};

TEST_P(LineIndexPosition, MakesTheCurrentPositionTheIndex)
{
    const IndexChangeCase &c = GetParam();
    encoder.pokeWord(addr::kResolution, c.resolutionWord);
    encoder.memory().store();
    // Stored and applied, so this resolution is in force when the position is read.
    encoder.memory().apply();
    encoder.shaft().setPosition(now(), c.revolutions);
    connect();

    // Button3 makes the shaft's current position the index.
    Form1->Button3->click();

    const Lines writes = decodedWrites();
    ASSERT_GE(writes.size(), 3u);
    // The offset is cleared first, so the position read does not carry the old one.
    EXPECT_EQ(writes.front(), "W 0x804E=0x0000");
    // 1.5 turns at 65536 counts leave 32768 within the turn, which scales to 8192, 0x2000.
    EXPECT_TRUE(std::find(writes.begin(), writes.end(), c.offsetWritten) != writes.end());
    // IndexOffset keeps what was written.
    EXPECT_EQ(encoder.memory().storedWord(addr::kIndexPosition), IndexOffset);
    EXPECT_TRUE(showsOk(Form1->Image13));
    // Image14 follows the status read that ends the change.
    EXPECT_TRUE(showsOk(Form1->Image14));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, LineIndexPosition,
    ::testing::Values(IndexChangeCase{4096, 74565.0 / 4096, "W 0x804E=0x0D14"},  // 837 of 4096: 3348
                      IndexChangeCase{4096, -1.0 / 4096, "W 0x804E=0x3FFC"},     // all 32 bits set: 16380
                      // A resolution word of 0 stands for 65536 counts.
                      IndexChangeCase{0, 1.5, "W 0x804E=0x2000"}));

TEST_F(LineChangeTest, IndexPositionReadsTheFourthPositionAfterClearingTheOffset)
{
    // 2.25 turns at 4096 counts are 9216, leaving 1024 within the turn; 1024 x 4 = 4096 gives the
    // 0x1000 below.
    encoder.shaft().setPosition(now(), 2.25);
    connect();
    Form1->Button3->click();

    const Lines lines = decoded();
    // After the clear, one poll and the code 0x02 come before the position reads.
    const Lines expectedStart = Join({{"W 0x804E=0x0000", "R 0x80B0 -> 0x00", "W 0x80B0=0x02"}});
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 3), expectedStart);
    // Four pairs of reads follow, each 0xA18E then 0xA190; only the address is compared, as the
    // values depend on the shaft.
    Lines positionReads(lines.begin() + 3, lines.begin() + 11);
    for (std::size_t i = 0; i < positionReads.size(); ++i)
        EXPECT_EQ(positionReads[i].substr(0, 8), i % 2 == 0 ? "R 0xA18E" : "R 0xA190");
    // The resolution is read fresh after the positions and before the offset is written.
    EXPECT_EQ(lines[11], "R 0x8046 -> 0x1000");
    EXPECT_EQ(lines[12], "W 0x804E=0x1000");  // a quarter turn
}

TEST_F(LineChangeTest, IndexPositionWithNoResolutionYetReadsItFirst)
{
    encoder.shaft().setPosition(now(), 0.5);
    connect();
    // With no resolution in force, the handler reads 0x8046 before it even clears the offset.
    LineResolution = 0;
    Form1->Button3->click();

    const Lines lines = decoded();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "R 0x8046 -> 0x1000");
    EXPECT_EQ(lines[1], "W 0x804E=0x0000");
    const Lines writes = decodedWrites();
    // Half a turn at 4096 counts is 2048, scaled by four to 0x2000.
    EXPECT_TRUE(std::find(writes.begin(), writes.end(), "W 0x804E=0x2000") != writes.end());
}

TEST_F(LineChangeTest, IndexPositionLeavesTheIndexAloneWhenNoResolutionCanBeRead)
{
    connect();
    LineResolution = 0;
    // No reply arrives, so the resolution cannot be read and nothing is written, not even the
    // clear.
    encoder.setReplyFault(bench::ReplyFault::Missing);
    Form1->Button3->click();

    EXPECT_TRUE(decodedWrites().empty());
    EXPECT_TRUE(showsCross(Form1->Image13));
    EXPECT_TRUE(IsShown(Form1->Image13));
}

// A failed step of the index position ends with the status read: the index
// the encoder holds stays as it was. Driver reads of the handler, in order: the
// idle poll of the offset's commit, then the position pairs.
struct IndexFailureCase {
    // Instance name, also printed as the parameter.
    const char *name;
    // Kind of driver operation that fails.
    bench::DriverOp op;
    // Operations of that kind that pass before the failure.
    std::uint32_t passFirst;
    // Traffic decoded before the final status read.
    Lines decodedBeforeStatusRead;
};

// ctest lists the printed parameter beside the case name.
void PrintTo(const IndexFailureCase &c, std::ostream *out) { *out << c.name; }

class LineIndexPositionFailure : public LineChangeTest, public ::testing::WithParamInterface<IndexFailureCase> {};

TEST_P(LineIndexPositionFailure, EndsWithTheStatusReadAndKeepsTheIndex)
{
    const IndexFailureCase &c = GetParam();
    // A known index 0x1234 is put in force first, so the test can see it kept.
    encoder.pokeWord(addr::kIndexPosition, 0x1234);
    encoder.memory().store();
    encoder.memory().apply();
    encoder.shaft().setPosition(now(), 0.25);
    connect();
    // One failure of the chosen kind after passFirst passing ones.
    failNext(c.op, ft::IoError, 1, c.passFirst);

    Form1->Button3->click();

    EXPECT_EQ(decoded(), Join({c.decodedBeforeStatusRead, StatusRead}));
    EXPECT_EQ(encoder.memory().storedWord(addr::kIndexPosition), 0x1234);
    EXPECT_TRUE(IsShown(Form1->Image13));
    EXPECT_TRUE(showsCross(Form1->Image13));
}

// With the write failing at once only the status read is left; the read cases stop inside the
// position pairs, where 0x0400 is the quarter turn at 4096 counts.
INSTANTIATE_TEST_SUITE_P(
    FailedSteps, LineIndexPositionFailure,
    ::testing::Values(
        // Without the offset cleared, the position read would still carry it.
        IndexFailureCase{"OffsetNotCleared", bench::DriverOp::Write, 0, {}},
        IndexFailureCase{"FirstPositionRead",
                         bench::DriverOp::Read,
                         1,
                         {"W 0x804E=0x0000", "R 0x80B0 -> 0x00", "W 0x80B0=0x02", "R 0xA18E -> 0x0400"}},
        IndexFailureCase{"SecondPairsHighWord",
                         bench::DriverOp::Read,
                         4,
                         {"W 0x804E=0x0000", "R 0x80B0 -> 0x00", "W 0x80B0=0x02", "R 0xA18E -> 0x0400",
                          "R 0xA190 -> 0x0000", "R 0xA18E -> 0x0400", "R 0xA190 -> 0x0000"}}),
    [](const ::testing::TestParamInfo<IndexFailureCase> &info) { return std::string(info.param.name); });

// --- maximum speed ------------------------------------------------------------

TEST_F(LineChangeTest, SpeedEntriesWriteTheirDividers)
{
    connect();  // 1024 pulses: two entries
    ASSERT_EQ(Form1->ComboBox6->count(), 2);
    // Entry 0 writes 0x37, 55 for 110000, and entry 1 writes 0x1A, 26 for 225280, each with its
    // own commit.
    Form1->ComboBox6->SetItemIndex(0);
    Form1->ComboBox6->SetItemIndex(1);

    // decodedWrites leaves out the reads, so each commit shows only its three writes.
    EXPECT_EQ(decodedWrites(), Join({{"W 0x8055=0x37"}, {"W 0x80B0=0x02", "W 0x80B0=0x04", "W 0x80B0=0x04"},
                                     {"W 0x8055=0x1A"}, {"W 0x80B0=0x02", "W 0x80B0=0x04", "W 0x80B0=0x04"}}));
    EXPECT_EQ(encoder.memory().storedByte(addr::kDivider), 0x1A);
    // Image18 is the speed row's mark.
    EXPECT_TRUE(showsOk(Form1->Image18));
}

// A byte the microcontroller does not take still commits: the row keeps the
// cross because the byte read after the commit is the old one, and the log
// says what the encoder holds.
struct IgnoredWriteCase {
    const char *name;
    // Byte address made to ignore writes.
    std::uint16_t ignoredAddress;
    // The change that writes to it.
    std::function<void()> change;
    // Pointer to the row's mark member, resolved against Form1 only inside the test.
    TImage *TForm1::*mark;
    // The read after the commit, still showing the old byte.
    const char *readAfterCommit;
    // Line expected in Memo3.
    const char *logLine;
};

class LineChangeNotTaken : public LineChangeTest, public ::testing::WithParamInterface<IgnoredWriteCase> {};

TEST_P(LineChangeNotTaken, KeepsTheCrossAndLogsWhatTheEncoderHolds)
{
    const IgnoredWriteCase &c = GetParam();
    connect();  // 1024 pulses, "Standard", 90°el, the faster speed entry
    // From here on, writes to that address leave the byte as it was.
    encoder.setWriteProtected(c.ignoredAddress, true);
    c.change();

    const Lines traffic = decoded();
    EXPECT_NE(std::find(traffic.begin(), traffic.end(), c.readAfterCommit), traffic.end());
    EXPECT_TRUE(IsShown(Form1->*c.mark));
    EXPECT_TRUE(showsCross(Form1->*c.mark));
    // On failure the whole log is printed, to show what was logged instead.
    EXPECT_TRUE(memo3Lines().contains(QString::fromLatin1(c.logLine))) << memo3Lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LineChangeNotTaken,
    ::testing::Values(
        IgnoredWriteCase{"Direction", addr::kDirection, [] { Form1->ComboBox3->SetItemIndex(1); }, &TForm1::Image11,
                         "R 0x8052 -> 0x26", "Not kept: 0x8052 reads 0x26 after writing 0x27"},
        // The index length is taken, the direction written again for it is not.
        IgnoredWriteCase{"IndexLengthsDirection", addr::kDirection, [] { Form1->ComboBox4->SetItemIndex(1); },
                         &TForm1::Image12, "R 0x8052 -> 0x26", "Not kept: 0x8052 reads 0x26 after writing 0x23"},
        // The index length is not taken: the direction's read of it tells.
        IgnoredWriteCase{"IndexLength", addr::kIndexLength, [] { Form1->ComboBox4->SetItemIndex(1); },
                         &TForm1::Image12, "R 0x8054 -> 0x00", "Not kept: 0x8054 reads 0x00 after writing 0x01"},
        IgnoredWriteCase{"MaxSpeed", addr::kDivider, [] { Form1->ComboBox6->SetItemIndex(0); }, &TForm1::Image18,
                         "R 0x8055 -> 0x1A", "Not kept: 0x8055 reads 0x1A after writing 0x37"},
        // The word's high byte is the one that changes.
        IgnoredWriteCase{"Resolution", addr::kResolution + 1, [] {
                             Form1->Edit2->setText("2048");
                             // ApplyResolution is called directly with Edit2, without a key event.
                             ApplyResolution(Form1->Edit2);
                         },
                         &TForm1::Image10, "R 0x8046 -> 0x1000", "Not kept: 0x8046 reads 0x1000 after writing 0x2000"}),
    [](const ::testing::TestParamInfo<IgnoredWriteCase> &info) { return std::string(info.param.name); });

TEST_F(LineChangeTest, SlowLimitIsHeldAtTheDividersLargestValue)
{
    connect();
    enterResolution("100");  // limit 22000 would need 283
    const Lines writes = decodedWrites();
    // The divider byte takes 0xFF.
    EXPECT_TRUE(std::find(writes.begin(), writes.end(), "W 0x8055=0xFF") != writes.end());
    EXPECT_EQ(MaxSpeedCode, 255);
    EXPECT_EQ(encoder.memory().storedByte(addr::kDivider), 0xFF);
}

TEST_F(LineChangeTest, ChoiceOutsideTheListWithNoLimitYetWritesNothing)
{
    connect();
    // With the previous limit 0 and no entry left after Clear(), no divider is written; only the
    // status read follows.
    MaxFrequencyLimit = 0;
    Form1->ComboBox6->Clear();
    EXPECT_TRUE(decodedWrites().empty());
    EXPECT_EQ(decoded(), StatusRead);
}

// --- an encoder that cannot be read after the commit ------------------------

// After a commit's code 4 the tool reads the changed byte back (direction,
// speed) and then the status words: when either read gets no answer, the
// encoder may not have been there for the code, and the row keeps the cross.
struct UnansweredAfterCommitCase {
    const char *name;
    // The change that ends in a commit.
    std::function<void()> change;
    // The row's mark.
    TImage *TForm1::*mark;
    std::uint32_t readsBefore;   // driver reads before the one that fails
    bool statusReadFails;        // the status words' read, not the byte's
};

class LineUnansweredAfterCommit : public LineChangeTest,
                                  public ::testing::WithParamInterface<UnansweredAfterCommitCase> {};

TEST_P(LineUnansweredAfterCommit, KeepsTheCross)
{
    const UnansweredAfterCommitCase &c = GetParam();
    connect();
    // Lets readsBefore driver reads pass, then fails one.
    failNext(bench::DriverOp::Read, ft::IoError, 1, c.readsBefore);
    c.change();

    EXPECT_TRUE(IsShown(Form1->*c.mark));
    EXPECT_TRUE(showsCross(Form1->*c.mark));
    // Image14 shows the cross only when the status read is the one that fails.
    EXPECT_EQ(showsCross(Form1->Image14), c.statusReadFails);
    EXPECT_TRUE(memo3Lines().contains(QStringLiteral("Error: I/O error using SPI_ReadBytes")))
        << memo3Lines().join('\n').toStdString();
    // The commit itself went through: only its confirmation is missing.
    const Lines writes = decodedWrites();
    EXPECT_EQ(Lines(writes.end() - 2, writes.end()), (Lines{"W 0x80B0=0x04", "W 0x80B0=0x04"}));
}

// For the direction, 3 passing reads reach the byte and 4 the first status word; for the speed, 2
// and 3 do the same after the two polls; the speed choice toggles between the two entries, so it
// is always a change.
INSTANTIATE_TEST_SUITE_P(
    Changes, LineUnansweredAfterCommit,
    ::testing::Values(
        // The index length's read, the commit's two idle polls, then the byte.
        UnansweredAfterCommitCase{"direction_read_back", [] { Form1->ComboBox3->SetItemIndex(1); },
                                  &TForm1::Image11, 3, false},
        UnansweredAfterCommitCase{"direction", [] { Form1->ComboBox3->SetItemIndex(1); }, &TForm1::Image11, 4, true},
        // Its commit, then the direction's read, commit, byte and status read.
        UnansweredAfterCommitCase{"index_length_direction_read_back", [] { Form1->ComboBox4->SetItemIndex(1); },
                                  &TForm1::Image12, 5, false},
        UnansweredAfterCommitCase{"index_length", [] { Form1->ComboBox4->SetItemIndex(1); }, &TForm1::Image12, 8,
                                  true},
        // One poll, four position pairs, the resolution, the commit's two polls.
        UnansweredAfterCommitCase{"index_position", [] { Form1->Button3->click(); }, &TForm1::Image13, 12, true},
        UnansweredAfterCommitCase{"max_speed_read_back",
                                  [] { Form1->ComboBox6->SetItemIndex(Form1->ComboBox6->ItemIndex() == 0 ? 1 : 0); },
                                  &TForm1::Image18, 2, false},
        UnansweredAfterCommitCase{"max_speed",
                                  [] { Form1->ComboBox6->SetItemIndex(Form1->ComboBox6->ItemIndex() == 0 ? 1 : 0); },
                                  &TForm1::Image18, 3, true}),
    [](const ::testing::TestParamInfo<UnansweredAfterCommitCase> &info) { return std::string(info.param.name); });

// A read-back the encoder does not answer at all (no driver error) leaves a
// line of its own: nothing else would tell why the row has the cross.
TEST_F(LineChangeTest, AnUnansweredReadBackSaysSoInTheLog)
{
    connect();
    // Cleared so the log can be compared as a whole.
    Form1->Memo3->Clear();
    // The divider's frame, then the commit's read (frame and sampling), 2,
    // read, 4 and 4: the ninth write is the read-back's frame.
    bench.faults().actAtCall(bench::DriverOp::Write, 8, [this] { encoder.setReplyFault(bench::ReplyFault::Missing); });
    Form1->ComboBox6->SetItemIndex(0);

    EXPECT_TRUE(showsCross(Form1->Image18));
    // The single log line names the address and the byte written.
    EXPECT_EQ(memo3Lines(), QStringList{QStringLiteral("Not confirmed: no answer reading 0x8055 after writing 0x37")});
    const Lines writes = decodedWrites();
    // The commit itself finished; only the read-back went unanswered.
    EXPECT_EQ(Lines(writes.end() - 2, writes.end()), (Lines{"W 0x80B0=0x04", "W 0x80B0=0x04"}));
}

// --- all together -------------------------------------------------------------

TEST_F(LineChangeTest, EveryChangeSurvivesAPowerCycle)
{
    // A shaft at three quarters of a turn gives the index a position to take.
    encoder.shaft().setPosition(now(), 0.75);
    connect();
    enterResolution("2048");
    Form1->ComboBox4->SetItemIndex(1);
    Form1->ComboBox3->SetItemIndex(1);
    Form1->ComboBox6->SetItemIndex(1);
    Form1->Button3->click();
    // The index written, kept to compare after the power cycle.
    const std::uint16_t index = IndexOffset;

    // The encoders restart, so only what each commit kept can come back.
    bench.powerCycleEncoders();
    // Edit2 is set to a value none of the changes left, so the read must bring 2048 back into it.
    Form1->Edit2->setText("1");
    // Button2 fills the controls from the encoder.
    Form1->Button2->click();

    EXPECT_EQ(Form1->Edit2->text(), "2048");
    EXPECT_EQ(Form1->ComboBox4->ItemIndex(), 1);
    EXPECT_EQ(Form1->ComboBox3->ItemIndex(), 1);
    // At 2048 pulses the list offers three entries, the second chosen.
    EXPECT_EQ(Form1->ComboBox6->Items().size(), 3);
    EXPECT_EQ(Form1->ComboBox6->ItemIndex(), 1);
    EXPECT_EQ(encoder.memory().storedWord(addr::kIndexPosition), index);
    // 0x27 is the Inverted code, kept through the restart.
    EXPECT_EQ(encoder.peek(addr::kDirection), 0x27);
    EXPECT_TRUE(showsOk(Form1->Image8));
}

} // namespace
