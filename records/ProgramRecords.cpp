/*
 * Keeps the tool's one server choice, courier and store as file-level singletons, each made on
 * first need and all torn down together.
 */
#include "records/ProgramRecords.h"

#include "records/OutboxCourier.h"
#include "records/RecordServerChoice.h"
#include "records/RecordStore.h"

#include <memory>
#include <optional>

namespace {
std::optional<RecordServerChoice> programServerChoice;
std::unique_ptr<OutboxCourier> programCourier;
std::unique_ptr<RecordStore> programRecordStore;

const RecordServerChoice &ServerChoice()
{
    // The result, its error included, is cached until StopProgramRecords.
    if (!programServerChoice)
        programServerChoice = ChooseRecordServer(RecordsCommandLineUrl());
    return *programServerChoice;
}
} // namespace

void StartProgramRecordDelivery()
{
    if (programCourier || !ServerChoice().server)
        return;
    programCourier = std::make_unique<OutboxCourier>(RecordStore::defaultLocalPath(), *ServerChoice().server);
    programCourier->start();
}

OutboxCourier *ProgramRecordCourier()
{
    return programCourier.get();
}

RecordStore &ProgramRecordStore()
{
    if (!programRecordStore) {
        StartProgramRecordDelivery();
        // With no server, the store has no courier to deliver through.
        programRecordStore = std::make_unique<RecordStore>(RecordStore::defaultLocalPath(), ServerChoice().server);
        if (programCourier)
            programRecordStore->deliverThrough(programCourier.get());
    }
    return *programRecordStore;
}

QString ProgramRecordServerProblem()
{
    return ServerChoice().error;
}

void StopProgramRecords()
{
    // The store goes before the courier it hands records to, and clearing the choice makes the
    // next use read the URL again.
    programRecordStore.reset();
    programCourier.reset();
    programServerChoice.reset();
}
