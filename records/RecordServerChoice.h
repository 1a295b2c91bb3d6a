#pragma once
// Which records server this workstation uses: `--records URL` on the command line,
// otherwise the "records/server" entry of the settings file
// (~/.config/encoder-setup/encoder-setup.conf), otherwise none (the workstation's
// own file only).
#include "records/ServerAddress.h"

#include <QString>

#include <optional>

struct RecordServerChoice {
    std::optional<ServerAddress> server;
    QString error;   // a URL was given but is refused (the server is then not used)
};

RecordServerChoice ChooseRecordServer(const QString &givenUrl);
// The URL from --records, kept by the entry for the series window.
void SetRecordsCommandLineUrl(const QString &url);
QString RecordsCommandLineUrl();
// The settings entry's key.
constexpr const char *RecordServerSettingKey = "records/server";
