#include "kit/KitReturn.h"

#include "kit/Kit.h"
#include "window/Form1.h"
#include "window/StatusLine.h"

#include <algorithm>

bool AnyKitIsListed()
{
    const std::vector<ListedKit> kits = ListPluggedKits();
    if (ChosenKitSerial.empty())
        return !kits.empty();
    return std::any_of(kits.begin(), kits.end(), [](const ListedKit &kit) { return kit.serial == ChosenKitSerial; });
}

bool KitInHand()
{
    return KitConnected && CurrentKitState() == KitState::Connected;
}

bool ConnectReturnedKit()
{
    if (KitInHand())
        return true;
    const KitState state = CurrentKitState();
    // A kit that opens but does not set up, or that another program holds,
    // needs the user: it is not tried again and again.
    if (state != KitState::Lost && state != KitState::NoKitFound && state != KitState::ChosenKitMissing)
        return false;
    if (Form1 == nullptr || !AnyKitIsListed())
        return false;
    RunEventHandler([] { Form1->Button1Click(Form1->Button1); }, EventSource::Timer);
    return KitInHand();
}
