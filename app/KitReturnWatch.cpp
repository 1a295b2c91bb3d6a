#include "app/KitReturnWatch.h"

#include "kit/Driver.h"
#include "kit/KitReturn.h"
#include "window/Form1.h"
#include "window/StatusLine.h"

void WatchForReturnedKit()
{
    // Arrivals are taken at every tick, so that one seen while a kit was in
    // hand does not count later.
    const bool arrived = Driver().WatchesArrivals() && Driver().ArrivalSeen();
    if (KitInHand())
        return;
    if (Driver().WatchesArrivals() && !arrived)
        return;
    ConnectReturnedKit();
}

void StartKitReturnWatch(TForm1 *form)
{
    // The window's own timer kind: it waits while a handler runs and its
    // queued input is dropped, so no bus work slips in between.
    const int interval = Driver().WatchesArrivals() ? KitArrivalWatchMilliseconds : KitReturnWatchMilliseconds;
    auto *watch = new TTimer(QStringLiteral("KitReturnWatch"), interval, form);
    watch->OnTimer = WatchForReturnedKit;
    watch->SetEnabled(true);
}
