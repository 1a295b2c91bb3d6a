// Every user action of the main page under every fault the bench can inject,
// striking at the first, a middle or the last transaction of the action. Each
// case checks what the user is shown against what the encoder really holds:
//   - a tick (or "No error") only when the encoder holds what the action meant;
//   - no byte the encoder keeps is other than before or than the action meant
//     (so nothing made of a failed read was written or stored), and a control
//     filled by a read-back shows the old or the encoder's value, nothing else;
//   - a failed driver step leaves a line in the message log;
//   - once the fault is cleared, the same action succeeds (no stale state).
// All cases run in this one process; program-wide state is reset between them.
#include "tests/faults/FaultSweepBench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace faultsweep;

// A control filled by a read-back: its text or index.
struct ShownValues {
    QString resolution;
    int direction = -1;
    int indexLength = -1;
    int outputCircuit = -1;
};

ShownValues Shown()
{
    return {Form1->Edit2->text(), Form1->ComboBox3->ItemIndex(), Form1->ComboBox4->ItemIndex(),
            Form1->ComboBox5->ItemIndex()};
}

// Programmatic selection raises the change event only for a new index: the
// user choosing an entry is a change to it from another one.
void Choose(TComboBox *combo, int index)
{
    ReadBackActive = true;
    combo->SetItemIndex(index == 0 ? 1 : 0);
    ReadBackActive = false;
    combo->SetItemIndex(index);
}

std::string Describe(const ShownValues &v)
{
    return v.resolution.toStdString() + " pulses, direction " + std::to_string(v.direction) + ", index length " +
           std::to_string(v.indexLength) + ", output circuit " + std::to_string(v.outputCircuit);
}

bool Shows(const TImage *mark, const TImage *icon) { return IsShown(mark) && mark->BitmapSource() == icon; }

struct Action {
    std::string name;
    bool writes = false;        // changes the encoder's configuration or error state
    bool readBack = false;      // fills the page from the encoder
    bool position = false;      // the position display
    TImage *TForm1::*mark = nullptr;  // its own success mark, if any
    std::function<void()> run;
    // What its tick stands for: line addresses or registers it is meant to
    // change (other bytes it changes on the way have marks of their own).
    std::vector<int> own;
};

class FaultSweep : public FaultSweepBench {
protected:
    ~FaultSweep() override { endCase(); }

    // --- one case ---------------------------------------------------------

    void startCase(const Action &action)
    {
        ResetProgramState();
        bench.faults().clear();
        attachEncoder();
        // An error the status reads find from the start.
        if (family == Family::Line)
            line->setErrorWords(0x0001, 0x0000);
        else
            reg->poke(23, 0x04);
        CreateForm1();
        if (ToolVariant && family == Family::Line)
            Form1->ComboBox1->SetItemIndex(0);
        ASSERT_TRUE(family == Family::Line ? FamilyLineRotary : FamilyRegister);
        if (family == Family::Line && action.readBack) {
            line->memory().setWord(addr::kResolution, 8000);  // 2000 pulses, not yet read
            line->memory().setByte(addr::kDirection, 0x27);
            line->memory().setByte(addr::kIndexLength, 0x01);
            line->memory().store();
        }
        Form1->Memo3->Clear();
        Form1->Edit1->setText(QStringLiteral("before"));
        bench.callLog().clear();
        decoded.clear();
    }

    void endCase()
    {
        if (Form1 != nullptr)
            DestroyForm1();
        bench.faults().clear();
        detachEncoder();
        line.reset();
        reg.reset();
    }


    // What a fault-free run of the action does.
    struct DryRun : Positions {
        Written written;
        Truth before, after;
        QString position;
        ShownValues shown;
    };

    DryRun dryRun(const Action &action)
    {
        DryRun dry;
        startCase(action);
        dry.before = truth();
        action.run();
        dry.after = truth();
        static_cast<Positions &>(dry) = positionsSoFar();
        dry.position = Form1->Edit1->text();
        dry.shown = Shown();
        dry.written = writtenValues();
        const bool ok = action.mark == nullptr || Shows(Form1->*action.mark, Form1->Image2);
        const std::vector<std::string> quiet = decoded.quietViolations();
        const std::vector<std::string> timing = decoded.violations();
        endCase();
        EXPECT_TRUE(ok) << action.name << PaceName(pace) << ": no tick without a fault";
        EXPECT_EQ(quiet, std::vector<std::string>{}) << action.name << PaceName(pace) << ": inside a quiet window";
        EXPECT_EQ(timing, std::vector<std::string>{}) << action.name << PaceName(pace) << ": two-wire timing";
        return dry;
    }

    static Truth Own(const Action &action, const Truth &intended)
    {
        Truth own;
        for (const auto &[key, value] : intended) {
            const int number = std::stoi(key.substr(key.rfind(' ') + 1));
            if (std::find(action.own.begin(), action.own.end(), number) != action.own.end())
                own[key] = value;
        }
        return own;
    }

    static bool OneOf(const ShownValues &now, const ShownValues &before, const ShownValues &encoder)
    {
        return (now.resolution == before.resolution || now.resolution == encoder.resolution) &&
               (now.direction == before.direction || now.direction == encoder.direction) &&
               (now.indexLength == before.indexLength || now.indexLength == encoder.indexLength) &&
               (now.outputCircuit == before.outputCircuit || now.outputCircuit == encoder.outputCircuit);
    }

    // Runs one case; returns what did not hold (empty when everything held).
    std::string runCase(const Action &action, const DryRun &dry, Fault fault, Strike strike)
    {
        Truth intended;
        for (const auto &[key, value] : dry.after)
            if (value != dry.before.at(key))
                intended[key] = value;
        const std::vector<int> targetList = targets(intended);

        startCase(action);
        encoderFaultStruck = false;
        readsBeforeEncoderFault = 0;
        eventsBeforeEncoderFault = 0;
        const Truth before = truth();
        const ShownValues shownBefore = Shown();
        inject(fault, strike, dry, targetList, action.name == "error clearing");
        action.run();
        const bool stepFailed = driverStepFailed();
        const Truth after = truth();
        std::string broken;

        // Nothing the encoder keeps comes from a failed read.
        if (const std::string foreign = Foreign(before, after, intended, dry.written); !foreign.empty())
            broken += " encoder holds " + foreign + ";";
        // A tick only for what the encoder holds.
        if (action.mark != nullptr && Shows(Form1->*action.mark, Form1->Image2)) {
            if (action.name == "connect") {
                if (encoderFaultStruck && readsBeforeEncoderFault == 0 &&
                    (fault == Fault::NoEncoder || fault == Fault::Silent || fault == Fault::Distorted ||
                     fault == Fault::Late))
                    broken += " connected although the encoder never answered;";
                // Unplugged during the register read-back: the reads after
                // that gave the released line, which the tool must tell.
                else if (family == Family::Register && encoderFaultStruck && fault == Fault::NoEncoder)
                    broken += " connected although the encoder went away during the read-back;";
                // On the line every read of the connection has its own
                // answer: one that failed or never came is no connection.
                else if (family == Family::Line &&
                         (stepFailed ||
                          (encoderFaultStruck && fault == Fault::NoEncoder &&
                           callsOf(bench::DriverOp::Read) > readsBeforeEncoderFault) ||
                          ((fault == Fault::Distorted || fault == Fault::Late) && lineReadsDecodedAfterFault() > 0)))
                    broken += " connected although a read of the connection went unanswered;";
            } else if (const std::string missing = Missing(after, Own(action, intended)); !missing.empty()) {
                broken += " tick while " + missing + ";";
            }
        }
        if (Shows(Form1->Image14, Form1->Image2) &&
            (encoderReportsTrouble() || (action.name == "error clearing" && !Missing(after, Own(action, intended)).empty())))
            broken += " \"No error\" while the encoder reports an error or did not keep the clearing;";
        if (action.readBack && !OneOf(Shown(), shownBefore, dry.shown))
            broken += " a control shows a value the encoder does not hold;";
        if (action.position) {
            const QString text = Form1->Edit1->text();
            if (text != "before" && text != "? ? ?" && text != dry.position)
                broken += " position " + text.toStdString() + " shown, the encoder is at " + dry.position.toStdString() + ";";
        }
        if (stepFailed && Form1->Memo3->Lines().isEmpty())
            broken += " a driver step failed and the log says nothing;";
        // A connection that failed says so on the status line (checked below).
        if (action.mark != nullptr && action.name != "connect" && !Shows(Form1->*action.mark, Form1->Image2) &&
            Form1->Memo3->Lines().isEmpty())
            broken += " no tick and the log says nothing;";
        if (action.name == "connect" && !Shows(Form1->Image8, Form1->Image2) && Form1->Timer1->Enabled())
            broken += " the position display runs on after a failed connection;";
        if (action.name == "connect" && !Shows(Form1->Image8, Form1->Image2) &&
            !Form1->StatusLine->text().contains(QStringLiteral("The encoder does not answer")))
            broken += " the connection failed and the status line says " + Form1->StatusLine->text().toStdString() + ";";

        // Cleared, the same action does what it means.
        clearFault(targetList);
        action.run();
        const Truth again = truth();
        if (action.mark != nullptr && !Shows(Form1->*action.mark, Form1->Image2))
            broken += " no tick once the fault is cleared;";
        if (const std::string missing = Missing(again, intended); !missing.empty() && fault != Fault::ForgetsAtPowerCycle)
            broken += " once cleared, " + missing + ";";
        if (action.readBack && !(Shown().resolution == dry.shown.resolution &&
                                 Shown().direction == dry.shown.direction &&
                                 Shown().indexLength == dry.shown.indexLength))
            broken += " once cleared, the page shows " + Describe(Shown()) + " instead of " + Describe(dry.shown) + ";";
        if (action.position && Form1->Edit1->text() != dry.position)
            broken += " once cleared, the position is not shown;";
        endCase();
        return broken;
    }

    std::vector<Action> actionsOf() const
    {
        const bool onLine = family == Family::Line;
        auto pick = [onLine](int line, int reg) { return onLine ? line : reg; };
        std::vector<Action> actions;
        // Connecting again while the position display runs.
        actions.push_back({"connect", false, true, false, &TForm1::Image8,
                           [] {
                               Form1->Image9Click(Form1->Image9);
                               Form1->Button2Click(Form1->Button2);
                           },
                           {}});
        actions.push_back({"read-back", false, true, false, nullptr,
                           [onLine] {
                               if (onLine)
                                   ReadLineConfiguration(Form1->Button6);
                               else
                                   ReadRegisterConfiguration(Form1->Button6);
                           },
                           {}});
        actions.push_back({"position display", false, false, true, nullptr,
                           [] {
                               Form1->Image9Click(Form1->Image9);
                               Form1->Timer1Timer(Form1->Timer1);
                               Form1->Image28Click(Form1->Image28);
                           },
                           {}});
        actions.push_back(
            {"status read", false, false, false, nullptr, [] { Form1->Button4Click(Form1->Button4); }, {}});
        actions.push_back({"error clearing", true, false, false, nullptr,
                           [] { Form1->Button5Click(Form1->Button5); },
                           onLine ? std::vector<int>{addr::kSpErrors, addr::kSpErrors + 1, addr::kEeErrors,
                                                     addr::kEeErrors + 1}
                                  : std::vector<int>{23}});
        actions.push_back({"resolution", true, false, false, &TForm1::Image10,
                           [] {
                               Form1->Edit2->setText(QStringLiteral("1500"));
                               ApplyResolution(Form1->Edit2);
                           },
                           onLine ? std::vector<int>{addr::kResolution, addr::kResolution + 1}
                                  : std::vector<int>{15, 16, 17}});
        // Entries other than the encoder's own, which the page shows.
        actions.push_back({"count direction", true, false, false, &TForm1::Image11,
                           [] { Choose(Form1->ComboBox3, 1); }, {pick(addr::kDirection, 7)}});
        actions.push_back({"index length", true, false, false, &TForm1::Image12,
                           [] { Choose(Form1->ComboBox4, 1); },
                           onLine ? std::vector<int>{addr::kIndexLength, addr::kDirection} : std::vector<int>{14}});
        // The register family keeps the index where no register shows it.
        actions.push_back({"index position", true, false, false, &TForm1::Image13, [] { Form1->Button3->click(); },
                           onLine ? std::vector<int>{addr::kIndexPosition, addr::kIndexPosition + 1}
                                  : std::vector<int>{}});
        if (!onLine)
            actions.push_back({"output circuit", true, false, false, &TForm1::Image17,
                               [] { Choose(Form1->ComboBox5, 1); }, {22}});
        const int speedEntry = pick(0, 1);
        actions.push_back({"max speed", true, false, false, &TForm1::Image18,
                           [speedEntry] { Choose(Form1->ComboBox6, speedEntry); }, {pick(addr::kDivider, 14)}});
        return actions;
    }

    // "Forgets at power cycle" strikes within the action, before its commit,
    // where reading the byte back after the commit sees it lost. A byte lost
    // at a power cycle after the action cannot be seen by any tool until it
    // reads the encoder again, so no case waits for one.
    std::vector<Strike> strikesFor(Fault fault, const DryRun &dry) const
    {
        if (!everyPosition)
            return {FirstStrike, MiddleStrike, LastStrike};
        const std::size_t count = StrikesAtARead(fault) ? dry.reads : dry.transactionWrites.size();
        std::vector<Strike> strikes;
        for (std::uint32_t position = 0; position < std::max<std::size_t>(count, 1); ++position)
            strikes.push_back({Strike::Kind::Position, position});
        return strikes;
    }

    void sweep()
    {
        int tried = 0;
        int held = 0;
        for (const Action &action : actionsOf()) {
            const DryRun dry = dryRun(action);
            for (Fault fault : FaultsOf(family)) {
                for (Strike strike : strikesFor(fault, dry)) {
                    ++tried;
                    const std::string broken = runCase(action, dry, fault, strike);
                    if (broken.empty())
                        ++held;
                    else
                        ADD_FAILURE() << action.name << PaceName(pace) << " / " << FaultName(fault) << " / "
                                      << StrikeName(strike) << " transaction:" << broken;
                }
            }
        }
        std::printf("fault sweep%s, %s, %s family%s: %d cases tried, %d held\n", everyPosition ? " at every position" : "",
                    BuildName(), family == Family::Line ? "line" : "register", PaceName(pace), tried, held);
    }
};

TEST_F(FaultSweep, LineFamilyActionsStayTruthful)
{
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Line;
    sweep();
}

TEST_F(FaultSweep, RegisterFamilyActionsStayTruthful)
{
    if (!ToolVariant)
        GTEST_SKIP() << "the register family is offered by the programming-tool build only";
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Register;
    sweep();
}

// The same sweep with an encoder that takes as long over its busy and store
// times as the tool's polls and quiet windows allow, and with a quick one.
class PacedFaultSweep : public FaultSweep, public testing::WithParamInterface<Pace> {};

TEST_P(PacedFaultSweep, LineFamilyActionsStayTruthful)
{
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Line;
    pace = GetParam();
    sweep();
}

TEST_P(PacedFaultSweep, RegisterFamilyActionsStayTruthful)
{
    if (!ToolVariant)
        GTEST_SKIP() << "the register family is offered by the programming-tool build only";
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Register;
    pace = GetParam();
    sweep();
}

INSTANTIATE_TEST_SUITE_P(Encoders, PacedFaultSweep, testing::Values(Pace::Slow, Pace::Quick),
                         [](const auto &info) { return std::string(info.param == Pace::Slow ? "Slow" : "Quick"); });

// Every transaction of every action struck in turn by every fault: too long
// for the quick suite, run by CI under its own label (tests/faults/CMakeLists.txt).

TEST_F(FaultSweep, EveryPositionLineFamilyActionsStayTruthful)
{
    if (!EveryPositionAsked())
        GTEST_SKIP() << "run by its own CTest label";
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Line;
    everyPosition = true;
    sweep();
}

TEST_F(FaultSweep, EveryPositionRegisterFamilyActionsStayTruthful)
{
    if (!EveryPositionAsked() || !ToolVariant)
        GTEST_SKIP() << "run by its own CTest label, in the programming-tool builds";
    allowBusMessFromInjectedFault("every driver call of every action fails in turn: transactions are cut short");
    family = Family::Register;
    everyPosition = true;
    sweep();
}

} // namespace
