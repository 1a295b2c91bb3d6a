// Takes screenshots of the window on the virtual bench: a kit with an encoder
// of the variant's family, the start-up as the entry runs it, then the main
// page after pressing the encoder's "Connect", the diagnostics page and, in
// service builds, the configuration page; each in English and Italian.
//
//     screenshot_tool_<variant> <folder> <name prefix>
#include "window/BuildSettings.h"
#include "window/Form1.h"
#include "bench/Bench.h"
#include "bench/encoders/LineEncoder.h"
#include "bench/encoders/RegisterEncoder.h"
#include "kit/BenchDriver.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <memory>

namespace {
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool Save(const QString &folder, const QString &name)
{
    Settle();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!Form1->grab().save(path)) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << "\n";
    return true;
}

// Both languages of what is shown now; ends in English.
bool SaveBothLanguages(const QString &folder, const QString &name)
{
    Form1->Image15Click(Form1->Image15);
    const bool italian = Save(folder, name + QStringLiteral("-it"));
    Form1->Image1Click(Form1->Image1);
    return Save(folder, name + QStringLiteral("-en")) && italian;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 3) {
        QTextStream(stderr) << "usage: " << argv[0] << " <folder> <name prefix>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);

    bench::Bench bench;
    bench.addKit();
    bench::RegisterEncoder *registerEncoder = nullptr;
    bench::LineEncoder *lineEncoder = nullptr;
    if (ToolVariant) {
        auto encoder = std::make_unique<bench::RegisterEncoder>();
        registerEncoder = encoder.get();
        bench.wires().attach(std::move(encoder), bench.now());
    } else {
        auto encoder = std::make_unique<bench::LineEncoder>();
        lineEncoder = encoder.get();
        bench.wires().attach(std::move(encoder), bench.now());
    }
    InstallBenchDriver(bench);

    CreateForm1();
    Form1->show();
    Settle();

    bool ok = SaveBothLanguages(folder, prefix + QStringLiteral("-startup"));
    Form1->Button2->click();
    ok = SaveBothLanguages(folder, prefix + QStringLiteral("-main")) && ok;
    Form1->Button6->click();
    ok = SaveBothLanguages(folder, prefix + QStringLiteral("-diagnostics")) && ok;
    Form1->Button7->click();

    // Errors reported by the encoder: the status row's warning, the decoded
    // list and the support hint on the diagnostics page.
    if (ToolVariant) {
        registerEncoder->poke(bench::wire_register::kControllerErrors, 0x05);
    } else {
        lineEncoder->pokeWord(0x809A, 0x0005);
        lineEncoder->pokeWord(0x809C, 0x0002);
    }
    Form1->Button4->click();
    ok = SaveBothLanguages(folder, prefix + QStringLiteral("-main-errors")) && ok;
    Form1->Button6->click();
    ok = SaveBothLanguages(folder, prefix + QStringLiteral("-diagnostics-errors")) && ok;
    Form1->Button7->click();

    // The register family disables the entry to the configuration page.
    if (ServiceMode && Form1->Button11->isEnabled()) {
        Form1->Button11->click();
        ok = SaveBothLanguages(folder, prefix + QStringLiteral("-configuration")) && ok;
        // The two prompts of the configuration page, over it.
        Form1->Panel4->setVisible(true);
        ok = SaveBothLanguages(folder, prefix + QStringLiteral("-power-cycle-prompt")) && ok;
        Form1->Panel4->setVisible(false);
        Form1->Panel7->setVisible(true);
        ok = SaveBothLanguages(folder, prefix + QStringLiteral("-serial-prompt")) && ok;
        Form1->Panel7->setVisible(false);
        Form1->Button15->click();
    }

    DestroyForm1();
    RemoveBenchDriver();
    return ok ? 0 : 1;
}
