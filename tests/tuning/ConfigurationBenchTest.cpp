// The register configuration on the bench: what the encoder receives, the
// page's log lines, the prompt and the progress bar.
#include "tests/tuning/TuningFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The expected decoded lines of the write pass: one write for each of the 36 addresses 0x8044 to
// 0x8067, each carrying its byte from ConfiguredBytes.
std::vector<std::string> WritePass()
{
    std::vector<std::string> lines;
    for (unsigned i = 0; i < 36; ++i)
        lines.push_back(Hex("W 0x%04X=", 0x8044 + i) + Hex("0x%02X", ConfiguredBytes[i]));
    return lines;
}

// The expected reads of the same 36 registers, in address order. The register at differentAddress
// reads differentValue instead. The default of 0 lies outside the range, so by default every
// register reads back its configured byte.
std::vector<std::string> VerificationReads(std::uint16_t differentAddress = 0, std::uint8_t differentValue = 0)
{
    std::vector<std::string> lines;
    for (unsigned i = 0; i < 36; ++i) {
        const unsigned address = 0x8044 + i;
        const unsigned value = address == differentAddress ? differentValue : ConfiguredBytes[i];
        lines.push_back(Hex("R 0x%04X -> ", address) + Hex("0x%02X", value));
    }
    return lines;
}

// The decoded traffic of one commit. The command byte at 0x80B0 is read as 0x00 before each
// command is written, 0x02 first and then 0x04, and the write of 0x04 appears twice.
const std::vector<std::string> Commit = {
    "R 0x80B0 -> 0x00", "W 0x80B0=0x02", "R 0x80B0 -> 0x00", "W 0x80B0=0x04", "W 0x80B0=0x04",
};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Runs start with Button12 and are driven by calling Timer3Timer by hand. ConfigStep 4 is the
// state that shows Panel4, the prompt to power-cycle the encoder, and Button16 answers it.
class ConfigurationRun : public TuningFixture {
protected:
    // Ticks on to the prompt, lets it show, then the power cycle and "FATTO".
    void powerCycleAtThePrompt()
    {
        // Reaching state 4 does not show the prompt yet; only the next Timer3 tick does.
        tickConfigurationUntil(4);
        Form1->Timer3Timer(Form1->Timer3);
        ASSERT_TRUE(IsShown(Form1->Panel4));
        bench.powerCycleEncoders();
        Form1->Button16Click(Form1->Button16);
    }
};

// The last memo line of every failed run below.
const std::string FailureVerdict = "Configurazione errata, ripetere l'operazione ";
// Logged with the prompt when the first pass had to rewrite a register.
const std::string AskAgain = "Registri riscritti: spegnere e accendere di nuovo l'encoder ";

TEST_F(ConfigurationRun, CleanRunWritesTheSetCommitsTwiceVerifiesOnceAndStartsTheCalibration)
{
    TForm1 &form = startWithEncoder();
    form.Button12Click(form.Button12);
    tickConfigurationUntil(4);
    // Before the prompt the run has written all 36 registers and committed twice, logging one ok
    // line for each commit.
    EXPECT_EQ(decoded(), Joined({WritePass(), Commit, Commit}));
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok "));

    // The prompt waits for the user: no traffic, no progress through the states.
    clearDecoded();
    EXPECT_FALSE(IsShown(form.Panel4));
    // Ticks while the prompt is up keep the state at 4 and send nothing to the encoder.
    for (int tick = 0; tick < 5; ++tick)
        form.Timer3Timer(form.Timer3);
    EXPECT_TRUE(IsShown(form.Panel4));
    EXPECT_EQ(ConfigStep, 4);
    EXPECT_TRUE(decoded().empty());

    bench.powerCycleEncoders();
    // Button16 hides the prompt, and the run goes on to the verification passes.
    form.Button16Click(form.Button16);
    EXPECT_FALSE(IsShown(form.Panel4));
    tickConfigurationToEnd();

    // The first pass finds everything right, so the second reads nothing.
    EXPECT_EQ(decoded(), VerificationReads());
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                          "Verifica in corso ", "Seconda verifica in corso ", "Taratura attivata"));
    // At the end Timer3 stops at state 10, Timer2 runs the calibration, Button13 offers to stop
    // it, and the control line is left low.
    EXPECT_FALSE(form.Timer3->Enabled());
    EXPECT_EQ(ConfigStep, 10);
    EXPECT_TRUE(form.Timer2->Enabled());
    EXPECT_EQ(form.Button13->text(), "Stop taratura");
    EXPECT_FALSE(controlLineHigh());
}

TEST_F(ConfigurationRun, WithoutTheCalibrationBoxTheRunEndsByClearingTheErrorWords)
{
    TForm1 &form = startWithEncoder();
    // With CheckBox1 cleared, no calibration starts. After the passes the run reads the two error
    // words at 0x809A and 0x809C, which the bench decodes as 16-bit reads, and leaves the control
    // line high.
    form.CheckBox1->setChecked(false);
    configureAndPowerCycle();
    clearDecoded();
    tickConfigurationToEnd();

    const std::vector<std::string> expected =
        Joined({VerificationReads(), {"R 0x809A -> 0x0000", "R 0x809C -> 0x0000"}});
    EXPECT_EQ(decoded(), expected);
    EXPECT_EQ(memo3Text().back(), "Seconda verifica in corso ");
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_FALSE(form.Timer3->Enabled());
    EXPECT_TRUE(controlLineHigh());
}

TEST_F(ConfigurationRun, ErrorWordsThatWillNotClearAreSaidAtTheEnd)
{
    TForm1 &form = startWithEncoder();
    form.CheckBox1->setChecked(false);
    // The error bit is set and made sticky, so the clearing at the end cannot remove it and the
    // last line reports the failure.
    lineEncoder->setErrorWords(0x0001, 0);
    lineEncoder->setStickyErrors(0x0001, 0);
    configureAndPowerCycle();
    tickConfigurationToEnd();
    EXPECT_EQ(memo3Text().back(), "Cancellazione errori non riuscita");
    EXPECT_EQ(lineEncoder->peekWord(0x809A), 0x0001);
}

// The rewrite and its commit, then the prompt for one more power cycle: read
// at once, the second pass would see only the working copy just written.
std::vector<std::string> FirstPassWithRewriteOf0x804A()
{
    const std::vector<std::string> firstPass = VerificationReads(0x804A, 0x6D);
    // The reads go in address order, so 0x804A's read is the seventh line (0x804A - 0x8044 = 6),
    // and rewriteAt points just after it.
    const auto rewriteAt = firstPass.begin() + (0x804A - 0x8044) + 1;
    std::vector<std::string> expected(firstPass.begin(), rewriteAt);
    // The rewrite puts back 0x6C, the byte the run configures at 0x804A, straight after the wrong
    // read and before the following registers are read.
    expected.push_back("W 0x804A=0x6C");
    expected.insert(expected.end(), Commit.begin(), Commit.end());
    expected.insert(expected.end(), rewriteAt, firstPass.end());
    return expected;
}

TEST_F(ConfigurationRun, ARegisterLostInThePowerCycleIsRewrittenCommittedAndCheckedAfterAnotherOne)
{
    TForm1 &form = startWithEncoder();
    // The encoder will show 0x6D at 0x804A after the next power cycle.
    lineEncoder->setRevertOnPowerCycle(0x804A, 0x6D);
    configureAndPowerCycle();
    // Lost once: from now on the encoder keeps what it stores.
    lineEncoder->setRevertOnPowerCycle(0x804A, 0x6C);
    clearDecoded();
    // The first pass rewrites and commits 0x804A, and the run comes back to state 4; the extra
    // tick shows the prompt again.
    tickConfigurationUntil(4);
    form.Timer3Timer(form.Timer3);

    // The prompt again, and nothing read after the rewrite until it is answered.
    EXPECT_TRUE(IsShown(form.Panel4));
    EXPECT_EQ(decoded(), FirstPassWithRewriteOf0x804A());
    EXPECT_EQ(memo3Text().back(), AskAgain);
    bench.powerCycleEncoders();
    form.Button16Click(form.Button16);
    clearDecoded();
    tickConfigurationToEnd();

    // After the second power cycle, the second pass reads all 36 registers right and rewrites
    // nothing.
    EXPECT_EQ(decoded(), VerificationReads());
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                          "Verifica in corso ", "reg.0x804A -> 6D", AskAgain,
                                          "Seconda verifica in corso ", "Configurazione verificata... ok ",
                                          "Taratura attivata"));
    EXPECT_TRUE(form.Timer2->Enabled());
}

TEST_F(ConfigurationRun, ARegisterForgottenAtEveryPowerCycleFailsTheSecondPass)
{
    TForm1 &form = startWithEncoder();
    lineEncoder->setRevertOnPowerCycle(0x804A, 0x6D);
    configureAndPowerCycle();
    clearDecoded();
    // The revert stays at 0x6D, so the second power cycle loses the rewrite again. The second pass
    // then reads 0x6D once more and, without writing anything, ends with the verdict.
    powerCycleAtThePrompt();
    tickConfigurationToEnd();

    EXPECT_EQ(decoded(), Joined({FirstPassWithRewriteOf0x804A(), VerificationReads(0x804A, 0x6D)}));
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                          "Verifica in corso ", "reg.0x804A -> 6D", AskAgain,
                                          "Seconda verifica in corso ", "reg.0x804A -> 6D", FailureVerdict));
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_FALSE(form.Timer3->Enabled());
}

TEST_F(ConfigurationRun, ARegisterThatCannotBeCorrectedEndsTheRunWithNothingElse)
{
    TForm1 &form = startWithEncoder();
    // The delivered encoder holds another value here, and it will not take ours.
    const std::uint8_t stuck = lineEncoder->peek(0x805B);
    ASSERT_NE(stuck, 0x24);
    // Writes to 0x805B do not take, so both passes keep reading the delivered value.
    lineEncoder->setWriteProtected(0x805B, true);
    configureAndPowerCycle();
    clearDecoded();
    // Cleared so that any control-line change from the prompt onward would show.
    probe.changes.clear();
    powerCycleAtThePrompt();
    tickConfigurationToEnd();

    const std::string line = Hex("reg.0x805B -> %02X", stuck);
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                          "Verifica in corso ", line, AskAgain, "Seconda verifica in corso ", line,
                                          "Configurazione errata, ripetere l'operazione "));
    // The second pass is the last traffic: no calibration, no error clearing.
    EXPECT_EQ(decoded().back(), Hex("R 0x8067 -> 0x%02X", 0));
    // 36 first-pass reads, the one rewrite of 0x805B, one commit of 5 lines and 36 second-pass
    // reads: 78 lines.
    EXPECT_EQ(decoded().size(), 36u + 1u + Commit.size() + 36u);
    EXPECT_TRUE(probe.changes.empty());
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_FALSE(form.Timer3->Enabled());
}

// The stored set as delivered, to show that a failed run stored nothing of its own.
std::vector<std::uint8_t> StoredSet(const bench::LineEncoder &encoder)
{
    // Reads the stored copy, which a power cycle brings back, and not the working copy that peek
    // reads.
    std::vector<std::uint8_t> bytes;
    for (unsigned i = 0; i < 36; ++i)
        bytes.push_back(encoder.memory().storedByte(static_cast<std::uint16_t>(0x8044 + i)));
    return bytes;
}

std::vector<std::string> UnreadLines()
{
    // The memo lines a pass logs when none of the 36 registers answers.
    std::vector<std::string> lines;
    for (unsigned i = 0; i < 36; ++i)
        lines.push_back(Hex("reg.0x%04X -> non letto", 0x8044 + i));
    return lines;
}


TEST_F(ConfigurationRun, AFailedWriteEndsTheRunWithoutCommittingThePartialSet)
{
    allowBusMessFromInjectedFault("the transmit purge after the failed write cuts the stream written after it");
    TForm1 &form = startWithEncoder();
    const std::vector<std::uint8_t> delivered = StoredSet(*lineEncoder);
    // Two high-byte writes of the control-line pulse, then one write per register: the 7th is 0x804A.
    failNext(bench::DriverOp::Write, ft::IoError, 1, 2 + 6);
    form.Button12Click(form.Button12);
    tickConfigurationToEnd();

    std::vector<std::string> writePass = WritePass();
    // Only the six registers 0x8044 to 0x8049 were written before the failure.
    writePass.resize(0x804A - 0x8044);
    EXPECT_EQ(decoded(), writePass);
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Error: I/O error using SPI_WriteBytes", FailureVerdict));
    // No commit ran, so the stored set is still the delivered one.
    EXPECT_EQ(StoredSet(*lineEncoder), delivered);
    EXPECT_FALSE(IsShown(form.Panel4));
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_FALSE(form.Timer3->Enabled());

    // Nothing of the failed run lingers: the next one goes through.
    clearDecoded();
    // With no fault pending, a new run writes, commits and verifies, and stores the configured
    // set.
    configureAndPowerCycle();
    tickConfigurationToEnd();
    EXPECT_EQ(memo3Text().back(), "Taratura attivata");
    EXPECT_THAT(StoredSet(*lineEncoder), ElementsAreArray(ConfiguredBytes));
}

TEST_F(ConfigurationRun, AFailedCommitEndsTheRunEvenIfALaterOneWouldGoThrough)
{
    TForm1 &form = startWithEncoder();
    const std::vector<std::uint8_t> delivered = StoredSet(*lineEncoder);
    lineEncoder->setBusyForPolls(11);  // the first commit never sees the command byte idle
    form.Button12Click(form.Button12);
    tickConfigurationToEnd();

    std::vector<std::string> expected = WritePass();
    // Busy for 11 polls, the commit reads 0x01 each time and gives up. Nothing is written to
    // 0x80B0, and no second commit or pass follows.
    expected.insert(expected.end(), 11, "R 0x80B0 -> 0x01");
    EXPECT_EQ(decoded(), expected);
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... non riuscito ", FailureVerdict));
    EXPECT_EQ(StoredSet(*lineEncoder), delivered);
    EXPECT_FALSE(IsShown(form.Panel4));
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_FALSE(form.Timer3->Enabled());
}

TEST_F(ConfigurationRun, AnEncoderThatDoesNotAnswerEndsTheRunWithTheFailureText)
{
    TForm1 &form = startWithEncoder();
    // With no replies, the first commit never sees the command byte idle, so the run ends there
    // and leaves the control line high.
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    form.Button12Click(form.Button12);
    tickConfigurationToEnd();

    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... non riuscito ", FailureVerdict));
    EXPECT_FALSE(IsShown(form.Panel4));
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_TRUE(controlLineHigh());
}

TEST_F(ConfigurationRun, AnEncoderSilentAfterThePowerCycleFailsBothVerificationPasses)
{
    TForm1 &form = startWithEncoder();
    configureAndPowerCycle();
    // The encoder goes silent after the power cycle, so every read of both passes fails.
    lineEncoder->setReplyFault(bench::ReplyFault::Missing);
    clearDecoded();
    tickConfigurationToEnd();

    std::vector<std::string> expected = {"Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                         "Verifica in corso "};
    const std::vector<std::string> unread = UnreadLines();
    expected.insert(expected.end(), unread.begin(), unread.end());
    expected.push_back("Seconda verifica in corso ");
    expected.insert(expected.end(), unread.begin(), unread.end());
    expected.push_back(FailureVerdict);
    EXPECT_EQ(memo3Text(), expected);
    // Two passes of reads and nothing else: no calibration, no error clearing.
    EXPECT_EQ(decoded().size(), 72u);
    EXPECT_TRUE(decodedWrites().empty());
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_FALSE(form.Timer3->Enabled());
}

TEST_F(ConfigurationRun, ARewriteWhoseCommitFailsEndsWithTheFailureTextThoughItReadsBackRight)
{
    TForm1 &form = startWithEncoder();
    configureAndPowerCycle();
    // The encoder came back with another value in both copies of one register.
    lineEncoder->poke(0x804A, 0x6D);
    lineEncoder->memory().setStoredByte(0x804A, 0x6D);
    lineEncoder->setBusyForPolls(11);  // the rewrite's commit
    tickConfigurationToEnd();

    // A failed rewrite commit brings no prompt. The second pass follows at once, reads the working
    // copy right, and the run still ends with the verdict.
    EXPECT_THAT(memo3Text(),
                ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                            "Verifica in corso ", "reg.0x804A -> 6D", "Attiva e salva... non riuscito ",
                            "Seconda verifica in corso ", FailureVerdict));
    // The working copy holds it, the stored one does not: a power cycle would lose it.
    EXPECT_EQ(lineEncoder->peek(0x804A), 0x6C);
    EXPECT_EQ(lineEncoder->memory().storedByte(0x804A), 0x6D);
    EXPECT_FALSE(form.Timer2->Enabled());
}

TEST_F(ConfigurationRun, AControlLineStepThatFailsEndsTheRunBeforeAnyRegisterIsWritten)
{
    TForm1 &form = startWithEncoder();
    // The run's first driver write is the drop of the control line. Failing it logs the driver
    // error before the start line and ends the run with no register traffic.
    failNext(bench::DriverOp::Write, ft::IoError);  // the drop of the control line
    form.Button12Click(form.Button12);
    tickConfigurationToEnd();

    EXPECT_TRUE(decoded().empty());
    EXPECT_THAT(memo3Text(), ElementsAre("Error: I/O error using FT_WriteGPIO", "Configurazione in corso ", FailureVerdict));
    EXPECT_FALSE(form.Timer2->Enabled());
    EXPECT_TRUE(controlLineHigh());
}

TEST_F(ConfigurationRun, ARegisterWhoseReadFailsIsReadAgainByTheSecondPass)
{
    TForm1 &form = startWithEncoder();
    configureAndPowerCycle();
    clearDecoded();
    // Two writes per read (frame, clock-in): the fifth is 0x8046's frame.
    failNext(bench::DriverOp::Write, ft::IoError, 1, 4);
    tickConfigurationToEnd();

    std::vector<std::string> reads = VerificationReads();
    // 0x8046's read never reaches the encoder, so its line is missing from the first pass. The
    // unread register makes the second pass read all 36 again, with no rewrite and no prompt.
    reads.erase(reads.begin() + (0x8046 - 0x8044));
    EXPECT_EQ(decoded(), Joined({reads, VerificationReads()}));
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                          "Verifica in corso ", "Error: I/O error using SPI_WriteBytes",
                                          "reg.0x8046 -> non letto", "Seconda verifica in corso ",
                                          "Configurazione verificata... ok ", "Taratura attivata"));
    EXPECT_TRUE(form.Timer2->Enabled());
}

TEST_F(ConfigurationRun, TheControlLineDropsForOneSecondBeforeTheFirstRegisterIsWritten)
{
    TForm1 &form = startWithEncoder();
    probe.changes.clear();
    clearDriverCalls();
    form.Button12Click(form.Button12);
    // Starting the run and two ticks give exactly two control-line changes and one register write.
    form.Timer3Timer(form.Timer3);
    form.Timer3Timer(form.Timer3);

    ASSERT_EQ(probe.changes.size(), 2u);
    EXPECT_FALSE(probe.changes[0].second);
    EXPECT_TRUE(probe.changes[1].second);
    // At least 1000 ms of bench time pass between the drop and the rise, and the register write
    // comes only after the rise.
    EXPECT_GE(probe.changes[1].first - probe.changes[0].first, 1000 * bench::kNanosPerMilli);
    ASSERT_EQ(decodedLog.events().size(), 1u);
    EXPECT_LT(probe.changes[1].first, decodedLog.events()[0].time);
    const std::vector<Bytes> sent = writes();
    ASSERT_GE(sent.size(), 2u);
    // The two driver writes differ only in their middle byte: 0x00 for the drop and 0x04 for the
    // rise.
    EXPECT_EQ(sent[0], (Bytes{0x82, 0x00, 0xFF}));
    EXPECT_EQ(sent[1], (Bytes{0x82, 0x04, 0xFF}));
}

// The bar after every tick of a whole run: state 0; the write pass; pause,
// second commit, prompt; prepare; first pass; after a rewrite the prompt for
// one more power cycle; prepare; second pass; verdict; end.
std::vector<int> ExpectedProgress(bool rewritten)
{
    // Bar values over one pass of 36 registers: 1 to 35, then 35 again for the 36th, since the bar
    // stops at 35.
    std::vector<int> pass;
    for (int i = 1; i <= 36; ++i)
        pass.push_back(std::min(i, 35));
    std::vector<int> expected = {0};
    expected.insert(expected.end(), pass.begin(), pass.end());
    expected.insert(expected.end(), {35, 35, 35, 0});
    expected.insert(expected.end(), pass.begin(), pass.end());
    if (rewritten)
        expected.insert(expected.end(), {35, 35});
    expected.push_back(0);
    if (rewritten)
        expected.insert(expected.end(), pass.begin(), pass.end());
    else
        expected.insert(expected.end(), 36, 0);
    // The verdict and end ticks repeat what the second pass left: 35 after a counted pass, 0
    // otherwise. A clean run thus gives 1 + 36 + 4 + 36 + 1 + 36 + 2 = 116 values, and a rewritten
    // one 118.
    const int last = expected.back();
    expected.insert(expected.end(), {last, last});
    return expected;
}

class ConfigurationProgress : public ConfigurationRun {
protected:
    // Records the bar after every tick until Timer3 stops. Each prompt is answered with a power
    // cycle and Button16, so both prompts of a rewritten run are passed.
    std::vector<int> progressThroughTheRun()
    {
        TForm1 &form = *Form1;
        std::vector<int> values;
        form.Button12Click(form.Button12);
        while (form.Timer3->Enabled()) {
            form.Timer3Timer(form.Timer3);
            values.push_back(form.ProgressBar1->value());
            if (ConfigStep == 4 && IsShown(form.Panel4)) {
                bench.powerCycleEncoders();
                form.Button16Click(form.Button16);
            }
        }
        return values;
    }
};

TEST_F(ConfigurationProgress, CleanRunCountsTwoPassesAndLeavesTheBarEmptyInTheSecond)
{
    startWithEncoder();
    EXPECT_EQ(progressThroughTheRun(), ExpectedProgress(false));
}

TEST_F(ConfigurationProgress, AfterARewriteTheSecondPassCountsToo)
{
    startWithEncoder();
    // 0x8050 comes back as 0x21 after each power cycle, which makes the first pass rewrite it and
    // count the second pass on the bar.
    lineEncoder->setRevertOnPowerCycle(0x8050, 0x21);
    EXPECT_EQ(progressThroughTheRun(), ExpectedProgress(true));
}

TEST_F(ConfigurationRun, StartingWhileThePositionDisplayRunsStopsItFirst)
{
    TForm1 &form = startWithEncoder();
    // Image9 starts the position display on Timer1.
    form.Image9Click(form.Image9);
    ASSERT_TRUE(form.Timer1->Enabled());
    form.Memo3->Append("earlier line");
    form.Image26->setVisible(true);
    form.Image16->setVisible(true);

    form.Button12Click(form.Button12);
    // Starting the configuration stops Timer1, re-enables Image9, disables Image28, clears the
    // memo and hides Image26 and Image16 before Timer3 starts at state 0.
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_TRUE(form.Image9->isEnabled());
    EXPECT_FALSE(form.Image28->isEnabled());
    EXPECT_TRUE(memo3Text().empty());
    EXPECT_FALSE(IsShown(form.Image26));
    EXPECT_FALSE(IsShown(form.Image16));
    EXPECT_TRUE(form.Timer3->Enabled());
    EXPECT_EQ(ConfigStep, 0);
}

TEST_F(ConfigurationRun, RestartDuringThePromptHidesItAndALatePressChangesNothing)
{
    TForm1 &form = startWithEncoder();
    form.Button12Click(form.Button12);
    tickConfigurationUntil(4);
    form.Timer3Timer(form.Timer3);
    ASSERT_TRUE(IsShown(form.Panel4));

    // Button12 during the prompt restarts the run at state 0 and hides the prompt. Button16 then
    // changes nothing, either at state 0 or two ticks later at state 1.
    form.Button12Click(form.Button12);
    EXPECT_FALSE(IsShown(form.Panel4));
    form.Button16Click(form.Button16);
    EXPECT_EQ(ConfigStep, 0);
    form.Timer3Timer(form.Timer3);
    form.Timer3Timer(form.Timer3);
    form.Button16Click(form.Button16);  // in the write pass
    EXPECT_EQ(ConfigStep, 1);

    // The restarted run goes through as usual.
    clearDecoded();
    tickConfigurationUntil(4);
    bench.powerCycleEncoders();
    form.Timer3Timer(form.Timer3);
    form.Button16Click(form.Button16);
    tickConfigurationToEnd();
    EXPECT_THAT(memo3Text(), ElementsAre("Configurazione in corso ", "Attiva e salva... ok ", "Attiva e salva... ok ",
                                          "Verifica in corso ", "Seconda verifica in corso ", "Taratura attivata"));
    EXPECT_EQ(decoded().size(), 35u + 2 * Commit.size() + 36u);
}

} // namespace
