// Finding the kit among the driver's devices, opening it, setting up its MPSSE
// engine, and the table of device slots that every bus step draws its handle from.
#include "kit/Kit.h"

#include "window/Form1.h"
#include "window/MessageLog.h"
#include "window/StatusLine.h"
#include "kit/Mpsse.h"

#include <algorithm>
#include <array>
#include <cstring>

FtDeviceListInfoNode KitInfoList[KitInfoListSize];
std::uint32_t KitInfoCount = 0;
KitDeviceSlot KitDeviceTable[KitSlotCount];
std::int32_t ActiveKitIndex = 0;
bool KitConnected = false;
FtStatus DriverStatus = 0;
std::string ChosenKitSerial;

namespace {

// A kit's description begins with one of these (letter case aside); the channel
// letter after the blank is part of what is compared.
constexpr std::array<const char *, 5> AcceptedKitDescriptions = {
    "KIT_RM/RN40 B", "KIT_RM/RN40 USB", "HTP40_PROG_TOOL B", "HTP40-PROG-TOOL SV", "QC7T A",
};

// ASCII only: the process locale (set by Qt) must not change which devices are kits.
char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool BeginsWithIgnoringCase(const char *text, const char *prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (AsciiUpper(*text) != AsciiUpper(*prefix))
            return false;  // also where the text ends early
    }
    return true;
}

bool SlotInRange(int slot)
{
    return slot >= 0 && slot < KitSlotCount;
}

// Clock grade for the selected encoder entry; 0 when none is selected.
int ClockGradeForEncoderEntry(int itemIndex)
{
    if (itemIndex == 1)
        return 1;
    if (itemIndex == 0)
        return 2;
    return 0;
}

void ReportListFailure(FtStatus status, const char *label)
{
    DriverStatus = status;
    ReportDriverStatus(status, label);
}

// What the last attempt met, for the words beside the marks.
struct AttemptOutcome {
    bool kitListed = false;
    bool openRefused = false;
    bool chosenMissing = false; // kits are listed, the chosen one is not among them
};

std::string SerialOf(const FtDeviceListInfoNode &node)
{
    return std::string(node.SerialNumber, strnlen(node.SerialNumber, sizeof node.SerialNumber));
}

// Opens every kit of the list in turn; the last one opened becomes the active kit.
void OpenListedKits(int clockGrade, AttemptOutcome &outcome)
{
    const std::uint32_t listed = std::min<std::uint32_t>(KitInfoCount, KitInfoListSize);
    std::uint32_t filled = listed;
    const FtStatus status = Driver().GetDeviceInfoList(KitInfoList, &filled);
    if (status != ft::Ok) {
        ReportListFailure(status, "FT_GetDeviceInfoList");
        return;
    }
    // The slot table has ten slots: later list positions are not considered.
    const std::uint32_t positions = std::min<std::uint32_t>({filled, listed, KitSlotCount});
    bool chosenListed = false;
    for (std::uint32_t position = 0; position < positions; ++position)
        chosenListed = chosenListed || (IsKitDescription(KitInfoList[position].Description) &&
                                        SerialOf(KitInfoList[position]) == ChosenKitSerial);
    for (std::uint32_t position = 0; position < positions; ++position) {
        const int slot = static_cast<int>(position);
        if (!IsKitDescription(KitInfoList[position].Description))
            continue;
        // A chosen kit is the only one: another kit would be used without a word.
        if (!ChosenKitSerial.empty() && SerialOf(KitInfoList[position]) != ChosenKitSerial) {
            outcome.chosenMissing = !chosenListed;
            continue;
        }
        outcome.kitListed = true;
        // Releases a device whose set-up failed last time; fails harmlessly otherwise.
        CloseKitDevice(slot);
        if (!OpenKitDevice(slot)) {
            outcome.openRefused = true;
            continue;
        }
        ActiveKitIndex = slot;
        if (clockGrade != 0)
            KitDeviceTable[slot].open = InitMpsse(KitDeviceTable[slot].handle, clockGrade) == 1;
        else
            CloseKitDevice(slot);
    }
}

// Labels of the connection's own steps: their failures are the connection's
// outcome, not a kit lost in use.
bool IsConnectionStep(const char *label)
{
    for (const char *step : {"FT_CreateDeviceInfoList", "FT_GetDeviceInfoList", "FT_OpenEx", "FT_Close"})
        if (std::strcmp(label, step) == 0)
            return true;
    return false;
}

// A driver step failed on the connected kit: when the kit is no longer on the
// bus it is lost.
void NoteBusStepFailure(const char *label)
{
    if (!KitConnected || label == nullptr || IsConnectionStep(label) || CurrentKitState() != KitState::Connected)
        return;
    if (!ActiveKitIsListed())
        ShowKitLost();
}
} // namespace

bool IsKitDescription(const char *description)
{
    if (description == nullptr)
        return false;
    return std::any_of(AcceptedKitDescriptions.begin(), AcceptedKitDescriptions.end(),
                       [description](const char *accepted) { return BeginsWithIgnoringCase(description, accepted); });
}

bool OpenKitDevice(int slot)
{
    if (!SlotInRange(slot))
        return false;
    char serial[sizeof KitInfoList[slot].SerialNumber + 1] = {};
    std::memcpy(serial, KitInfoList[slot].SerialNumber, sizeof KitInfoList[slot].SerialNumber);
    FtHandle handle = 0;
    DriverStatus = Driver().OpenEx(serial, ft::OpenBySerialNumber, &handle);
    if (DriverStatus != ft::Ok) {
        ReportDriverStatus(DriverStatus, "FT_OpenEx");
        // The advice goes to the kit mark's tooltip and stderr, not the message
        // log, which keeps one line per failed step.
        ShowKitOpenAdvice(Driver().OpenFailureHint());
        return false;
    }
    KitDeviceTable[slot].handle = handle;
    KitDeviceTable[slot].handleHeld = true;
    return true;
}

bool CloseKitDevice(int slot)
{
    if (!SlotInRange(slot))
        return false;
    KitDeviceSlot &device = KitDeviceTable[slot];
    const FtStatus status = Driver().Close(device.handle);
    if (status == ft::Ok) {
        DriverStatus = status;
        device.handleHeld = false;
        return true;
    }
    if (!device.handleHeld)
        return false;  // nothing of ours was open: the refusal is no error
    DriverStatus = status;
    ReportDriverStatus(DriverStatus, "FT_Close");
    return false;
}

void CloseAllKitDevices()
{
    for (int slot = 0; slot < KitSlotCount; ++slot) {
        if (KitDeviceTable[slot].open && CloseKitDevice(slot))
            KitDeviceTable[slot].open = false;
    }
}

bool ActiveKitIsListed()
{
    if (!SlotInRange(ActiveKitIndex))
        return false;
    // A list that cannot be had tells nothing: the kit counts as there.
    std::uint32_t count = 0;
    if (Driver().CreateDeviceInfoList(&count) != ft::Ok)
        return true;
    FtDeviceListInfoNode list[KitInfoListSize] = {};
    std::uint32_t filled = std::min<std::uint32_t>(count, KitInfoListSize);
    if (filled != 0 && Driver().GetDeviceInfoList(list, &filled) != ft::Ok)
        return true;
    const char *serial = KitInfoList[ActiveKitIndex].SerialNumber;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(filled, KitInfoListSize); ++i)
        if (std::strncmp(list[i].SerialNumber, serial, sizeof list[i].SerialNumber) == 0)
            return true;
    return false;
}

std::vector<ListedKit> ListPluggedKits()
{
    std::vector<ListedKit> kits;
    std::uint32_t count = 0;
    if (Driver().CreateDeviceInfoList(&count) != ft::Ok || count == 0)
        return kits;
    FtDeviceListInfoNode list[KitInfoListSize] = {};
    std::uint32_t filled = std::min<std::uint32_t>(count, KitInfoListSize);
    if (Driver().GetDeviceInfoList(list, &filled) != ft::Ok)
        return kits;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(filled, KitInfoListSize); ++i)
        if (IsKitDescription(list[i].Description))
            kits.push_back({SerialOf(list[i]), std::string(list[i].Description,
                                                           strnlen(list[i].Description, sizeof list[i].Description))});
    return kits;
}

FtHandle ActiveKitHandle()
{
    return SlotInRange(ActiveKitIndex) ? KitDeviceTable[ActiveKitIndex].handle : 0;
}

void TForm1::Button1Click(QObject *)
{
    WatchDriverFailures(NoteBusStepFailure);
    Image7->setVisible(false);
    Image8->setVisible(false);
    Panel1->setVisible(false);
    Panel2->setVisible(false);
    Image7->AssignBitmapOf(Image3);
    Image7->setToolTip(QString());  // advice belongs to the attempt that gave it
    // A failure on the way is this attempt's outcome, not a kit lost in use.
    ShowKitState(KitState::NotTried);
    KitConnected = false;
    AttemptOutcome outcome;

    if (ComboBox2->ItemIndex() == 0) {
        KitDeviceSlot &active = KitDeviceTable[ActiveKitIndex];
        if (active.open) {
            CloseKitDevice(ActiveKitIndex);
            active.open = false;
        }

        const FtStatus status = Driver().CreateDeviceInfoList(&KitInfoCount);
        if (status != ft::Ok)
            ReportListFailure(status, "FT_CreateDeviceInfoList");
        if (KitInfoCount != 0)
            OpenListedKits(ClockGradeForEncoderEntry(ComboBox1->ItemIndex()), outcome);

        if (KitDeviceTable[ActiveKitIndex].open) {
            KitConnected = true;
            Image7->AssignBitmapOf(Image2);
            Button2->setEnabled(true);
            SetGpioBit2();
        } else {
            Button2->setEnabled(false);
        }
    }

    if (KitConnected)
        ShowKitState(KitState::Connected);
    else if (outcome.chosenMissing)
        ShowKitState(KitState::ChosenKitMissing, QString::fromStdString(ChosenKitSerial));
    else if (outcome.openRefused)
        ShowKitState(KitState::OpenRefused, Image7->toolTip());
    else if (outcome.kitListed)
        ShowKitState(KitState::NotResponding);
    else if (ComboBox2->ItemIndex() == 0)
        ShowKitState(KitState::NoKitFound);
    Image7->setVisible(true);
}

