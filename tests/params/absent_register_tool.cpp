// A register-family encoder that stops answering makes no bus step fail: every
// byte read from it is the released data line, 0xFF. The page must say it is
// gone instead of showing those bytes, and an encoder that really holds 0xFF
// somewhere is asked for its identification and then taken at its word.
#include "params/Params.h"
#include "tests/support/QStringPrinting.h"
#include "tests/support/ToolFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using ::testing::HasSubstr;

namespace {

class AbsentRegisterEncoderTest : public ToolFixture {
protected:
    TForm1 &connected()
    {
        if (registerEncoder == nullptr)
            attachRegisterEncoder();
        TForm1 &form = startAndConnect();
        clearDecoded();
        return form;
    }
    bool shows(const TImage *mark, const TImage *icon) const { return IsShown(mark) && mark->BitmapSource() == icon; }
    // Selects of the identification register the encoder decoded.
    long identificationReads() const
    {
        const std::vector<std::string> lines = decoded();
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string &line) { return line.find("A0+ 19+") != std::string::npos ||
                                                                   line.find("A0- 19-") != std::string::npos; });
    }
};

// What the page showed before the encoder went away, and must still show.
struct PageValues {
    QString resolution;
    int direction, indexLength, outputCircuit;
    bool operator==(const PageValues &) const = default;
};

PageValues Page()
{
    return {Form1->Edit2->text(), Form1->ComboBox3->ItemIndex(), Form1->ComboBox4->ItemIndex(),
            Form1->ComboBox5->ItemIndex()};
}

struct GoneCase {
    const char *name;
    bool unplugged;  // unplugged (absent) rather than silent on the bus
    // A read-back's status read finds nothing to read; a failed connection
    // greys the page out and leaves the status mark alone.
    bool statusUnreadable;
    std::function<void(TForm1 &)> act;
};

class AbsentRegisterReadBackTest : public AbsentRegisterEncoderTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(AbsentRegisterReadBackTest, TheCrossAndThePageAsItWas)
{
    const GoneCase &c = GetParam();
    // Inverted, 180 degrees: every row differs from what 0xFF bytes decode to.
    attachRegisterEncoder();
    registerEncoder->poke(7, 0x00);
    registerEncoder->poke(14, 0x00);
    TForm1 &form = connected();
    const PageValues before = Page();
    ASSERT_EQ(before, (PageValues{"1024", 1, 1, 0}));
    if (c.unplugged)
        registerEncoder->setAbsent(true);
    else
        registerEncoder->setSilent(true);
    c.act(form);

    EXPECT_TRUE(shows(form.Image8, form.Image3));
    EXPECT_EQ(Page(), before);
    EXPECT_THAT(form.StatusLine->text().toStdString(), HasSubstr("The encoder does not answer"));
    if (c.statusUnreadable)
        EXPECT_TRUE(shows(form.Image14, form.Image3));
    else
        EXPECT_FALSE(form.Panel1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, AbsentRegisterReadBackTest,
    ::testing::Values(GoneCase{"read_back_silent", false, true, [](TForm1 &form) { ReadRegisterConfiguration(form.Button6); }},
                      GoneCase{"read_back_unplugged", true, true,
                               [](TForm1 &form) { ReadRegisterConfiguration(form.Button6); }},
                      GoneCase{"connect_silent", false, false, [](TForm1 &form) { form.Button2Click(form.Button2); }},
                      GoneCase{"connect_unplugged", true, false, [](TForm1 &form) { form.Button2Click(form.Button2); }}),
    [](const ::testing::TestParamInfo<GoneCase> &info) { return std::string(info.param.name); });

TEST_F(AbsentRegisterEncoderTest, GoneInTheMiddleOfTheConnectionLeavesNoFamilyAndNoTick)
{
    TForm1 &form = connected();
    ASSERT_TRUE(shows(form.Image8, form.Image2));
    // Unplugged when the read-back reaches register 9: the rest of the block
    // (resolution, status) would read 0xFF.
    // A select takes two driver writes, a read three: register 25's check,
    // the select of 0, then five for each register of the block.
    constexpr std::uint32_t WritesBeforeSelectOfRegister9 = 2 + 3 + 2 + 9 * 5;
    bench.faults().actAtCall(bench::DriverOp::Write, WritesBeforeSelectOfRegister9,
                             [this] { registerEncoder->setAbsent(true); });
    form.Edit2->setText(QStringLiteral("before"));
    form.Button2Click(form.Button2);

    EXPECT_TRUE(shows(form.Image8, form.Image3));
    EXPECT_EQ(form.Edit2->text(), "before");
    EXPECT_FALSE(FamilyRegister);
    EXPECT_FALSE(form.Panel1->isEnabled());
}

TEST_F(AbsentRegisterEncoderTest, PositionOfAGoneEncoderIsQuestionMarks)
{
    TForm1 &form = connected();
    form.Image9Click(form.Image9);
    form.Timer1Timer(form.Timer1);
    const QString shown = form.Edit1->text();
    ASSERT_NE(shown, "? ? ?");
    EXPECT_EQ(identificationReads(), 0) << "a present encoder's position costs no extra read";

    for (bool unplugged : {false, true}) {
        registerEncoder->setSilent(!unplugged);
        registerEncoder->setAbsent(unplugged);
        form.Timer1Timer(form.Timer1);
        EXPECT_EQ(form.Edit1->text(), "? ? ?") << (unplugged ? "unplugged" : "silent");
    }
    registerEncoder->setAbsent(false);
    form.Timer1Timer(form.Timer1);
    EXPECT_EQ(form.Edit1->text(), shown);
}

TEST_F(AbsentRegisterEncoderTest, StatusOfASilentEncoderIsUnreadable)
{
    TForm1 &form = connected();
    registerEncoder->setSilent(true);
    form.Button4Click(form.Button4);

    EXPECT_TRUE(shows(form.Image14, form.Image3));
    EXPECT_TRUE(memo1Lines().isEmpty() || memo1Lines() == QStringList{QString()});
}

// Register 18 and register 24 holding 0xFF in earnest: the encoder is asked
// for its identification once per run of reads that ends on 0xFF, and then its
// bytes count.
TEST_F(AbsentRegisterEncoderTest, AnEncoderThatHolds0xFFIsAskedOnceAndBelieved)
{
    TForm1 &form = connected();
    registerEncoder->poke(18, 0xFF);
    registerEncoder->poke(24, 0xFF);
    registerEncoder->poke(15, 0x9F);  // 1000 pulses
    registerEncoder->poke(16, 0x1F);
    registerEncoder->poke(17, 0x80);
    ReadRegisterConfiguration(form.Button6);

    EXPECT_TRUE(shows(form.Image8, form.Image2));
    EXPECT_EQ(form.Edit2->text(), "1000");
    EXPECT_TRUE(shows(form.Image14, form.Image4));
    EXPECT_THAT(memo1Lines().join('\n').toStdString(), HasSubstr("ic_st_1"));
    // After the block (ending on register 18) and after the status read
    // (ending on register 24).
    EXPECT_EQ(identificationReads(), 2);
}

} // namespace
