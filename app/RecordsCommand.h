#pragma once
// `encoder-setup --cli records`: the production records for scripts, raw
// values, from the plant's server while it answers (else this workstation's
// file), filtered by time, batch, serial and result; as lines, JSON or CSV.
#include "app/CommandLine.h"
#include "records/ProductionRecord.h"

class QIODevice;
class RecordStore;

// The filter the request's --from, --to, --batch, --serial and --result make;
// false with a usage message. A date alone means that whole local day (--to
// takes it in); a time without a zone is local time.
bool RecordsFilterFromRequest(const CommandLineRequest &request, RecordFilter *filter, QString *error);

// Writes the records to `output` (lines or --json) or to the --csv file.
// Standard error gets where they came from.
CommandLineResult RunRecordsCommand(const CommandLineRequest &request, RecordStore &store, QIODevice &output);
