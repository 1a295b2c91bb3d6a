/*
 * Keeps the --records URL in a file-level string for later callers. A server is chosen from the
 * given URL, otherwise from the settings entry, otherwise not at all; ParseServerUrl's refusal
 * text goes into choice.error.
 */
#include "records/RecordServerChoice.h"

#include <QSettings>

namespace {
QString commandLineUrl;
} // namespace

void SetRecordsCommandLineUrl(const QString &url) { commandLineUrl = url; }

QString RecordsCommandLineUrl() { return commandLineUrl; }

RecordServerChoice ChooseRecordServer(const QString &givenUrl)
{
    RecordServerChoice choice;
    QString url = givenUrl;
    if (url.isEmpty()) {
        const QSettings settings(QStringLiteral("encoder-setup"), QStringLiteral("encoder-setup"));
        url = settings.value(QLatin1String(RecordServerSettingKey)).toString();
    }
    if (url.isEmpty())
        return choice;
    choice.server = ParseServerUrl(url, &choice.error);
    return choice;
}
