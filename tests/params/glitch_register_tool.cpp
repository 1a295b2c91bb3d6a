// A register read cut short by an encoder reset, struck at every read a
// parameter change of the register family makes: no byte written is built
// from the released line's 0xFF, the encoder keeps only what it held or what
// the change meant, a tick stands only for a change the encoder keeps, and a
// cross comes with a log line that says why.
#include "window/Form1.h"
#include "params/Params.h"
#include "tests/support/ToolFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Register number -> the stored byte (0 to 17 and 22, what a change may alter).
using StoredRegisters = std::map<int, int>;

struct GlitchedChangeCase {
    const char *row;
    std::function<void()> change;
    TImage *TForm1::*mark;
    std::vector<int> own;  // the registers its tick stands for
};

void PrintTo(const GlitchedChangeCase &c, std::ostream *out) { *out << c.row; }

// The user choosing an entry other than the shown one.
void ChooseOther(TComboBox *list, int index)
{
    ASSERT_NE(list->ItemIndex(), index);
    list->SetItemIndex(index);
}

void EnterResolution(const QString &text)
{
    Form1->Edit2->setText(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Form1->Edit2, &enter);
}

class GlitchedRegisterRead : public ToolFixture, public ::testing::WithParamInterface<GlitchedChangeCase> {
protected:
    StoredRegisters stored() const
    {
        StoredRegisters held;
        for (int reg = 0; reg <= 22; ++reg)
            if (reg <= 17 || reg == 22)
                held[reg] = encoder.storedRegister(static_cast<std::uint8_t>(reg));
        return held;
    }

    // "RR=VV" -> register -> values written.
    static std::map<std::string, std::set<std::string>> ByRegister(const std::vector<std::string> &writes)
    {
        std::map<std::string, std::set<std::string>> out;
        for (const std::string &w : writes)
            out[w.substr(0, 2)].insert(w.substr(3, 2));
        return out;
    }

    std::size_t readsDecoded() const
    {
        const std::vector<std::string> lines = decoded();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("Sr A1+", 0) == 0; }));
    }

    // The factory encoder, and the page showing it.
    void backToFactory()
    {
        encoder.resetDuringRead(std::nullopt);
        encoder.restoreFactory();
        ReadRegisterConfiguration(Form1->Button6);
        clearDecoded();
    }

    bench::RegisterEncoder &encoder = attachRegisterEncoder();
};

TEST_P(GlitchedRegisterRead, NothingIsBuiltFromTheReleasedLineAndACrossSaysWhy)
{
    const GlitchedChangeCase &c = GetParam();
    startTool();
    ASSERT_TRUE(FamilyRegister);
    backToFactory();
    const StoredRegisters before = stored();
    c.change();
    ASSERT_EQ((Form1->*c.mark)->BitmapSource(), Form1->Image2) << "no tick unfaulted";
    const StoredRegisters meant = stored();
    const auto writtenUnfaulted = ByRegister(decodedRegisterWrites());
    const std::size_t reads = readsDecoded();
    ASSERT_GT(reads, 0u);

    for (std::uint32_t strike = 0; strike < reads; ++strike) {
        SCOPED_TRACE("read " + std::to_string(strike) + " cut short");
        backToFactory();
        const qsizetype logBefore = Form1->Memo3->Lines().size();
        encoder.resetDuringRead(strike);
        c.change();
        const StoredRegisters after = stored();

        // A change stopped half-way may write back what a register held.
        for (const auto &[reg, values] : ByRegister(decodedRegisterWrites())) {
            for (const std::string &value : values) {
                const int number = std::stoi(reg, nullptr, 16);
                const bool heldBefore = before.count(number) && before.at(number) == std::stoi(value, nullptr, 16);
                EXPECT_TRUE(heldBefore || (writtenUnfaulted.count(reg) && writtenUnfaulted.at(reg).count(value)))
                    << "register 0x" << reg << " written 0x" << value << ", a byte no unfaulted change writes";
            }
        }
        for (const auto &[reg, value] : after)
            EXPECT_TRUE(value == before.at(reg) || value == meant.at(reg))
                << "register " << reg << " keeps " << value << " (before " << before.at(reg) << ", meant "
                << meant.at(reg) << ")";
        const TImage *mark = Form1->*c.mark;
        if (mark->BitmapSource() == Form1->Image2) {
            for (int reg : c.own)
                EXPECT_EQ(after.at(reg), meant.at(reg)) << "a tick while register " << reg << " is not as meant";
        }
        else
            EXPECT_GT(Form1->Memo3->Lines().size(), logBefore) << "a cross with no words";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GlitchedRegisterRead,
    ::testing::Values(
        GlitchedChangeCase{"direction", [] { ChooseOther(Form1->ComboBox3, 1); }, &TForm1::Image11, {7, 17}},
        GlitchedChangeCase{"index length", [] { ChooseOther(Form1->ComboBox4, 1); }, &TForm1::Image12, {14}},
        GlitchedChangeCase{"max speed", [] { ChooseOther(Form1->ComboBox6, 1); }, &TForm1::Image18, {14, 17}},
        GlitchedChangeCase{"output circuit", [] { ChooseOther(Form1->ComboBox5, 1); }, &TForm1::Image17, {22}},
        GlitchedChangeCase{"resolution", [] { EnterResolution(QStringLiteral("1000")); }, &TForm1::Image10, {15, 16, 17}}),
    [](const ::testing::TestParamInfo<GlitchedChangeCase> &info) {
        std::string name = info.param.row;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A byte a cut-short read could also give is read twice (and 0xFF, what an
// absent encoder gives too, with the identification); a byte the encoder
// really holds is then written from as always.
struct HeldByteCase {
    std::uint8_t held;                // register 14 as the encoder holds it
    std::vector<std::string> reads;   // the chain's reads before its write
    const char *written;              // register 14 for the 180 degree index
};

void PrintTo(const HeldByteCase &c, std::ostream *out) { *out << "register 14 holds " << int(c.held); }

class RegisterHeldByte : public ToolFixture, public ::testing::WithParamInterface<HeldByteCase> {
protected:
    bench::RegisterEncoder &encoder = attachRegisterEncoder();
};

TEST_P(RegisterHeldByte, IsReadAgainOnlyWhenACutShortReadCouldHaveGivenIt)
{
    const HeldByteCase &c = GetParam();
    encoder.poke(14, c.held);
    startTool();
    ASSERT_TRUE(FamilyRegister);
    clearDecoded();
    ChooseOther(Form1->ComboBox4, Form1->ComboBox4->ItemIndex() == 0 ? 1 : 0);

    std::vector<std::string> lines = decoded();
    const auto write = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string &l) { return l.rfind("Sr A0+ 0E+ ", 0) == 0; });
    ASSERT_NE(write, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), write), c.reads);
    EXPECT_EQ(*write, std::string("Sr A0+ 0E+ ") + c.written);
    EXPECT_EQ(Form1->Image12->BitmapSource(), Form1->Image2);
}

INSTANTIATE_TEST_SUITE_P(
    Held, RegisterHeldByte,
    ::testing::Values(
        HeldByteCase{0x90, {"Sr A0+ 0E+", "Sr A1+ r90-"}, "00+"},
        HeldByteCase{0xFF,
                     {"Sr A0+ 0E+", "Sr A1+ rFF-", "Sr A0+ 0E+", "Sr A1+ rFF-", "Sr A0+ 19+", "Sr A1+ r30-"},
                     "6F+"},
        // Parity broken: what a read cut after some bits may give.
        HeldByteCase{0x10, {"Sr A0+ 0E+", "Sr A1+ r10-", "Sr A0+ 0E+", "Sr A1+ r10-"}, "00+"}));

} // namespace
