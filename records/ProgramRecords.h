#pragma once
// The running tool's records: one store for its windows (the local file, the
// server of the settings or --records) and, with a server, one courier that
// sends the waiting records in the background for as long as the tool runs,
// whichever window is open, and for a command-line run.
#include <QString>

class OutboxCourier;
class RecordStore;

// Starts the courier when a server is configured (nothing otherwise). Safe to
// call more than once.
void StartProgramRecordDelivery();
// Null without a server.
OutboxCourier *ProgramRecordCourier();
// The store, made on first use and handing its records to the courier. It is
// not opened here: the caller opens it and tells the technician what failed.
RecordStore &ProgramRecordStore();
// A server URL that was given but refused; "" when none.
QString ProgramRecordServerProblem();
// Ends the courier after the record in hand and closes the store.
void StopProgramRecords();
