#pragma once
// The running window's watch for a kit: while the kit is lost or none was
// found, a kit that appears is connected as its Connect button would connect
// it. The driver's hot-plug tells of arrivals where the platform has it (looked
// at four times a second, without touching the bus); otherwise the device
// list is looked at every second.
class TForm1;

// How often the list is looked at while no kit is in hand, without hot-plug.
constexpr int KitReturnWatchMilliseconds = 1000;
// How often the hot-plug's events are taken.
constexpr int KitArrivalWatchMilliseconds = 250;

void StartKitReturnWatch(TForm1 *form);
// One look (the watch's tick).
void WatchForReturnedKit();
