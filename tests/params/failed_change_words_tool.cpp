// A parameter change that did not happen says so in words: a log line with
// the reason, the status line, the cross with the same words; and a change
// stopped half-way leaves the encoder's working registers as they were.
#include "window/Form1.h"
#include "params/Params.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>

namespace {

struct FailedChangeCase {
    const char *what;
    bool lineFamily;
    std::function<void(bench::LineEncoder *, bench::RegisterEncoder *)> fault;
    std::function<void()> change;
    TImage *TForm1::*mark;
    const char *logLine;     // a line the log must end up holding
    const char *statusLine;  // what the status line must contain
};

void PrintTo(const FailedChangeCase &c, std::ostream *out) { *out << c.what; }

void ChooseOtherEntry(TComboBox *list) { list->SetItemIndex(list->ItemIndex() == 0 ? 1 : 0); }

class FailedChange : public ToolFixture, public ::testing::WithParamInterface<FailedChangeCase> {};

TEST_P(FailedChange, LeavesALogLineTheStatusLineAndTheCrossWithWords)
{
    const FailedChangeCase &c = GetParam();
    bench::LineEncoder *line = c.lineFamily ? &attachLineEncoder() : nullptr;
    bench::RegisterEncoder *reg = c.lineFamily ? nullptr : &attachRegisterEncoder();
    startTool();
    if (c.lineFamily)
        Form1->ComboBox1->SetItemIndex(0);
    Form1->Button2Click(Form1->Button2);
    ASSERT_TRUE(c.lineFamily ? FamilyLineRotary : FamilyRegister);
    ASSERT_TRUE(Form1->StatusLine->text().endsWith(QStringLiteral("Encoder connected.")))
        << Form1->StatusLine->text().toStdString();
    c.fault(line, reg);

    c.change();

    const TImage *mark = Form1->*c.mark;
    EXPECT_EQ(mark->BitmapSource(), Form1->Image3);
    EXPECT_TRUE(Form1->Memo3->Lines().contains(QString::fromUtf8(c.logLine)))
        << Form1->Memo3->Lines().join('\n').toStdString();
    EXPECT_TRUE(Form1->StatusLine->text().contains(QString::fromUtf8(c.statusLine)))
        << Form1->StatusLine->text().toStdString();
    EXPECT_EQ(mark->toolTip(), QString::fromUtf8(c.statusLine) + QStringLiteral(" see the message log (Ctrl+L)."));
    if (reg != nullptr) {
        for (std::uint8_t r = 0; r <= 17; ++r)
            EXPECT_EQ(reg->peek(r), reg->storedRegister(r)) << "working register " << int(r);
    }

    // The next connection starts with no words about an earlier change.
    Form1->Button2Click(Form1->Button2);
    EXPECT_FALSE(Form1->StatusLine->text().contains(QStringLiteral("not changed")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedChange,
    ::testing::Values(
        FailedChangeCase{"line, busy microcontroller, direction", true,
                         [](bench::LineEncoder *line, bench::RegisterEncoder *) { line->setStaysBusy(true); },
                         [] { ChooseOtherEntry(Form1->ComboBox3); }, &TForm1::Image11,
                         "Count direction not changed: the encoder's microcontroller stayed busy, nothing was "
                         "committed",
                         "Count direction not changed:"},
        FailedChangeCase{"line, busy microcontroller, max speed", true,
                         [](bench::LineEncoder *line, bench::RegisterEncoder *) { line->setStaysBusy(true); },
                         [] { ChooseOtherEntry(Form1->ComboBox6); }, &TForm1::Image18,
                         "Max speed not changed: the encoder's microcontroller stayed busy, nothing was committed",
                         "Max speed not changed:"},
        FailedChangeCase{"register 17 ignores writes, direction", false,
                         [](bench::LineEncoder *, bench::RegisterEncoder *reg) { reg->setWriteIgnored(17, true); },
                         [] { ChooseOtherEntry(Form1->ComboBox3); }, &TForm1::Image11,
                         "Not kept: register 17 reads 0x00 after writing 0xA0: the change stops here",
                         "Count direction not changed:"},
        FailedChangeCase{"register 14 ignores writes, max speed", false,
                         [](bench::LineEncoder *, bench::RegisterEncoder *reg) { reg->setWriteIgnored(14, true); },
                         [] { ChooseOtherEntry(Form1->ComboBox6); }, &TForm1::Image18,
                         "Not kept: register 14 reads 0x90 after writing 0x30", "Max speed not changed:"}),
    [](const ::testing::TestParamInfo<FailedChangeCase> &info) {
        std::string name = info.param.what;
        std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });

// The cross's words follow the language chosen after the change failed.
class FailedChangeWords : public ToolFixture {};

TEST_F(FailedChangeWords, FollowAChangeOfLanguage)
{
    bench::LineEncoder &encoder = attachLineEncoder();
    startTool();
    Form1->ComboBox1->SetItemIndex(0);
    Form1->Button2Click(Form1->Button2);
    encoder.setStaysBusy(true);
    ChooseOtherEntry(Form1->ComboBox3);
    ASSERT_EQ(Form1->Image11->BitmapSource(), Form1->Image3);

    Form1->Image15Click(Form1->Image15);
    EXPECT_EQ(Form1->Image11->toolTip(),
              QStringLiteral("Direzione di conteggio non modificata: vedere il registro messaggi (Ctrl+L)."));
    Form1->Image1Click(Form1->Image1);
    EXPECT_EQ(Form1->Image11->toolTip(), QStringLiteral("Count direction not changed: see the message log (Ctrl+L)."));

    // Taken back by a change that succeeds: no words come back with the language.
    encoder.setStaysBusy(false);
    ChooseOtherEntry(Form1->ComboBox3);
    ASSERT_EQ(Form1->Image11->BitmapSource(), Form1->Image2);
    Form1->Image15Click(Form1->Image15);
    EXPECT_EQ(Form1->Image11->toolTip(), QString());
}

// A driver failure at each write of a resolution change in turn: whatever
// the row shows, register 17's hold bits in working memory end as stored or
// as a whole change leaves them (the speed step after the resolution clears
// bit 4 for a while, the resolution's own steps set bit 5).
class ResolutionStoppedHalfWay : public ToolFixture {};

TEST_F(ResolutionStoppedHalfWay, LeavesNoHoldBitOfRegister17ChangedInWorkingMemory)
{
    allowBusMessFromInjectedFault("a failed driver write cuts its two-wire transaction short");
    bench::RegisterEncoder &encoder = attachRegisterEncoder();
    startTool();
    ASSERT_TRUE(FamilyRegister);
    auto enter = [] {
        Form1->Edit2->setText(QStringLiteral("1000"));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Form1->Edit2, &key);
    };
    const std::size_t callsBefore = bench.callLog().calls().size();
    enter();
    std::uint32_t writes = 0;
    for (std::size_t i = callsBefore; i < bench.callLog().calls().size(); ++i)
        writes += bench.callLog().calls()[i].op == bench::DriverOp::Write ? 1 : 0;
    ASSERT_GT(writes, 20u);

    for (std::uint32_t strike = 0; strike < writes; ++strike) {
        SCOPED_TRACE("write " + std::to_string(strike) + " fails");
        encoder.restoreFactory();
        failNext(bench::DriverOp::Write, ft::IoError, 1, strike);
        enter();
        // As stored, or as a whole change leaves them: bit 5 clear, bit 4 set.
        const int held = encoder.peek(17) & 0x30;
        EXPECT_TRUE(held == (encoder.storedRegister(17) & 0x30) || held == 0x10)
            << "working 0x" << std::hex << int(encoder.peek(17)) << ", stored 0x" << int(encoder.storedRegister(17));
    }
}

} // namespace
