// Writes the tool's icon as PNG files of the hicolor theme's sizes, drawn by
// the same routine the window uses:
//     write_icons <folder>   ->   <folder>/<n>x<n>/apps/encoder-setup.png
#include "window/Icons.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_icons <folder>\n");
        return 2;
    }
    for (int size : {32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        const QString file = folder + QStringLiteral("/encoder-setup.png");
        if (!QDir().mkpath(folder) || !AppIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "write_icons: cannot write %s\n", file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
