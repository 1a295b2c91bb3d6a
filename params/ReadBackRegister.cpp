// Reads the register family's configuration into the main page.
#include "window/Form1.h"
#include "window/StatusLine.h"
#include "kit/Sleep.h"
#include "link/EncoderMap.h"
#include "link/Wire.h"
#include "link/WireChain.h"
#include "params/OutputParameters.h"
#include "params/Params.h"

#include <algorithm>
#include <bitset>

std::bitset<WireBufferSize> RegistersRead;

namespace {
constexpr int ClearedBufferEntries = 255;

bool ReadRegister(std::uint8_t reg)
{
    // A byte an encoder reset cut short is shown only once a second read
    // agrees with it.
    RegistersRead[reg] = WireReadRegister(reg) && SecondReadAgrees(reg);
    return RegistersRead[reg];
}

void FillRegisterSpeedList(bool speedBitsRead)
{
    const QStringList entries = RegisterSpeedEntries(static_cast<std::uint32_t>(RegisterResolution));
    Form1->ComboBox6->Clear();
    for (const QString &entry : entries)
        Form1->ComboBox6->AddItem(entry);
    if (!speedBitsRead)
        return;  // no entry is chosen rather than one the encoder may not hold
    const int chosen = RegisterSpeedEntryFor(WireReadBuffer[IndexAndSpeedRegister], Form1->ComboBox6->count());
    if (chosen >= 0)
        Form1->ComboBox6->SetItemIndex(chosen);
}

// The encoder stopped answering during the read-back: nothing it gave counts,
// the connection mark shows the cross and the status is unreadable.
void NoteEncoderLost()
{
    RegisterEncoderLost = true;
    RegistersRead.reset();
    Form1->Image8->AssignBitmapOf(Form1->Image3);
    Form1->Image14->AssignBitmapOf(Form1->Image3);
    Form1->Memo1->Clear();
    ShowEncoderState(EncoderState::NotAnswering);
}

// The last register of 0..18 really read, if any.
int LastBlockRegisterRead()
{
    for (int reg = ReadBackRegisterCount - 1; reg >= 0; --reg) {
        if (RegistersRead[static_cast<std::size_t>(reg)])
            return reg;
    }
    return -1;
}
} // namespace

bool ReadBackRegisterHolds(std::uint8_t reg, std::uint8_t value)
{
    return RegistersRead[reg] && WireReadBuffer[reg] == value;
}

void ReadRegisterConfiguration(QObject *Sender)
{
    RegistersRead.reset();
    RegisterEncoderLost = false;
    if (!WireSelect(FirstRegister)) {
        ReadBackActive = false;
        return;
    }
    // Setting the controls raises their change events; the parameter handlers
    // see this flag and write nothing back.
    ReadBackActive = true;
    SleepMilliseconds(2);
    std::fill_n(WireReadBuffer, ClearedBufferEntries, std::uint8_t{0});
    for (std::uint8_t reg = 0; reg < ReadBackRegisterCount; ++reg)
        ReadRegister(reg);
    SleepMilliseconds(2);
    if (const int last = LastBlockRegisterRead();
        last >= 0 && !RegisterEncoderStillAnswers(WireReadBuffer[last])) {
        NoteEncoderLost();
        ReadBackActive = false;
        return;
    }

    // Each control takes only what was really read: a failed read leaves the
    // control, the resolution and the position scale as they were.
    const bool resolutionRead = RegistersRead[ResolutionLowRegister] && RegistersRead[ResolutionMiddleRegister] &&
                                RegistersRead[ResolutionHighRegister];
    if (resolutionRead) {
        RegisterResolution =
            RegisterResolutionOf(WireReadBuffer[ResolutionLowRegister], WireReadBuffer[ResolutionMiddleRegister],
                                 WireReadBuffer[ResolutionHighRegister]);
        Form1->Edit2->setText(QString::number(RegisterResolution));
    }
    if (RegistersRead[DirectionRegister])
        Form1->ComboBox3->SetItemIndex((WireReadBuffer[DirectionRegister] & StandardDirectionBit) != 0 ? 0 : 1);
    if (RegistersRead[IndexAndSpeedRegister])
        Form1->ComboBox4->SetItemIndex((WireReadBuffer[IndexAndSpeedRegister] & NinetyDegreesIndexBit) != 0 ? 0 : 1);

    Form1->Memo1->Clear();
    Form1->Button4Click(Sender);

    if (resolutionRead && RegisterResolution != 0)
        ComputeRegisterPositionScale(4 * static_cast<std::uint32_t>(RegisterResolution));

    // The tool only ever writes 0 or 1 here: 0xFF is the released line.
    RegistersRead[OutputCircuitRegister] =
        WireReadRegister(OutputCircuitRegister) && ReadAgainIfReleasedLine(OutputCircuitRegister);
    if (RegistersRead[OutputCircuitRegister] && !RegisterEncoderStillAnswers(WireReadBuffer[OutputCircuitRegister]))
        NoteEncoderLost();
    else if (RegistersRead[OutputCircuitRegister])
        Form1->ComboBox5->SetItemIndex(WireReadBuffer[OutputCircuitRegister] == 0 ? 0 : 1);

    if (resolutionRead)
        FillRegisterSpeedList(RegistersRead[IndexAndSpeedRegister]);
    ReadBackActive = false;
}
