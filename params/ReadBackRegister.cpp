// Reads the register family's configuration into the main page.
#include "app/Form1.h"
#include "kit/Sleep.h"
#include "link/Wire.h"
#include "params/Params.h"

#include <algorithm>

namespace {
constexpr std::uint8_t LastConfigurationRegister = 18;
constexpr std::uint8_t DirectionRegister = 7;
constexpr std::uint8_t IndexLengthRegister = 14;
constexpr std::uint8_t OutputCircuitRegister = 22;
constexpr int ClearedBufferEntries = 255;

void FillRegisterSpeedList()
{
    const QStringList entries = RegisterSpeedEntries(static_cast<std::uint32_t>(RegisterResolution));
    Form1->ComboBox6->Clear();
    for (const QString &entry : entries)
        Form1->ComboBox6->AddItem(entry);
    const int chosen = RegisterSpeedEntryFor(WireReadBuffer[IndexLengthRegister], Form1->ComboBox6->count());
    if (chosen >= 0)
        Form1->ComboBox6->SetItemIndex(chosen);
}
} // namespace

void ReadRegisterConfiguration(QObject *Sender)
{
    if (!WireSelect(0)) {
        ReadBackActive = false;
        return;
    }
    // Setting the controls raises their change events; the parameter handlers
    // see this flag and write nothing back.
    ReadBackActive = true;
    SleepMilliseconds(2);
    // A register whose read fails then decodes as 0.
    std::fill_n(WireReadBuffer, ClearedBufferEntries, std::uint8_t{0});
    for (std::uint8_t reg = 0; reg <= LastConfigurationRegister; ++reg) {
        WireSelect(reg);
        WireReadByte(reg);
    }
    SleepMilliseconds(2);

    RegisterResolution = RegisterResolutionOf(WireReadBuffer[15], WireReadBuffer[16], WireReadBuffer[17]);
    Form1->Edit2->setText(QString::number(RegisterResolution));
    Form1->ComboBox3->SetItemIndex((WireReadBuffer[DirectionRegister] & 0x20) != 0 ? 0 : 1);
    Form1->ComboBox4->SetItemIndex((WireReadBuffer[IndexLengthRegister] & 0x10) != 0 ? 0 : 1);

    Form1->Memo1->Clear();
    Form1->Button4Click(Sender);

    if (RegisterResolution != 0)
        ComputeRegisterPositionScale(4 * static_cast<std::uint32_t>(RegisterResolution));

    if (WireSelect(OutputCircuitRegister)) {
        WireReadByte(OutputCircuitRegister);
        Form1->ComboBox5->SetItemIndex(WireReadBuffer[OutputCircuitRegister] == 0 ? 0 : 1);
    }

    FillRegisterSpeedList();
    ReadBackActive = false;
}
