// A set file is read whole, so its size is checked first: a few hundred bytes
// is what a set takes, and a path to a device or a huge file must not take the
// tool's memory (or its time) before the parse refuses it.
#include "sets/ParameterSet.h"

#include <QFile>

SetFileReadResult ReadParameterSetFile(const QString &path)
{
    SetFileReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        return result;
    }
    // One byte more than the limit tells a file that is too large, also one
    // whose size the file system does not know (a pipe, a device).
    QByteArray text = file.read(ParameterSetFileLimit + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
        return result;
    }
    if (text.size() > ParameterSetFileLimit) {
        result.error = QStringLiteral("Refused \"%1\": larger than %2 KiB, it is not a parameter set")
                           .arg(path)
                           .arg(ParameterSetFileLimit / 1024);
        return result;
    }
    result.text = std::move(text);
    return result;
}
