#pragma once
// A kit that left the bus (or was never found) is taken up again as soon as
// it is listed once more, without the user pressing Connect: the window's
// watch and the series poll the device list while no kit is open.

// Whether the driver lists a kit now (the chosen one, when one is chosen). Reports nothing.
bool AnyKitIsListed();
// Whether the kit in use is open and still counts as on the bus.
bool KitInHand();
// While the kit is lost or none was found: once one is listed, the kit's
// connection runs as its Connect button runs it (a kit that was found but
// would not open or set up waits for the user's Connect). True when a kit is
// in hand afterwards.
bool ConnectReturnedKit();
