/*
 * Runs the kit check and shows its report in one dialog that is built on first use and reused
 * afterwards. ShowKitCheck collects the serials of kits the window already has open. It runs the
 * doctor either over the driver's list (bench driver) or against checkSystem, and stores the
 * result in lastReport. RetranslateKitCheckViewer then writes the action text, the button captions
 * and the report text from lastReport in the current language. A language switch can therefore
 * re-word the open report without checking again. The dialog's "check again" button reruns
 * ShowKitCheck.
 */
#include "app/KitCheckViewer.h"
#include "app/TextDialog.h"

#include "window/Form1.h"
#include "window/Language.h"
#include "kit/BenchDriver.h"
#include "kit/Kit.h"

#include <QAction>
#include <QDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <cstring>
#include <optional>

namespace {
// QPointer turns null once its object is destroyed, so the null checks below rebuild or skip the
// viewer rather than use a deleted one.
QPointer<QAction> checkAction;
QPointer<QDialog> checkViewer;
// Empty until the first check; kept afterwards so that re-wording renders the same findings again.
std::optional<DoctorReport> lastReport;
DoctorSystem checkSystem;

QString KitCheckText(const char *english, const char *italian)
{
    return QString::fromUtf8(ItalianSelected() ? italian : english);
}

QDialog *BuildKitCheckViewer()
{
    const TextDialog frame = BuildTextDialog(Form1, QStringLiteral("KitCheck"), 760, 420);
    // The findings' columns line up only in a fixed-pitch font.
    frame.text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    frame.text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QObject::connect(AddTextDialogButton(frame, QStringLiteral("KitCheckAgain")), &QPushButton::clicked, frame.dialog,
                     ShowKitCheck);
    return frame.dialog;
}

// The serials of the kits the window has open and set up.
std::vector<std::string> KitsOpenInWindow()
{
    std::vector<std::string> open;
    // The loop stops at the smaller of the two counts, so neither table is read past its counted
    // entries; for example, 3 kit infos and 8 slots visit slots 0 to 2.
    for (std::uint32_t slot = 0; slot < std::min<std::uint32_t>(KitInfoCount, KitSlotCount); ++slot) {
        // The serial's length is bounded by the field size, so a serial that fills the field
        // without a terminator is still read only up to the field's end.
        if (KitDeviceTable[slot].open)
            open.emplace_back(KitInfoList[slot].SerialNumber,
                              strnlen(KitInfoList[slot].SerialNumber, sizeof KitInfoList[slot].SerialNumber));
    }
    return open;
}
} // namespace

void InstallKitCheckViewer(TForm1 *form)
{
    checkAction = new QAction(form);
    checkAction->setObjectName(QStringLiteral("ShowKitCheck"));
    QObject::connect(checkAction, &QAction::triggered, form, ShowKitCheck);
    form->addAction(checkAction);
    form->setContextMenuPolicy(Qt::ActionsContextMenu);
    RetranslateKitCheckViewer();
}

void ShowKitCheck()
{
    if (Form1 == nullptr)
        return;
    DoctorRequest request;
    request.openHere = KitsOpenInWindow();
    // The bench has no USB level: its kits are checked through the driver alone.
    const bool onBench = dynamic_cast<BenchDriver *>(&Driver()) != nullptr;
    // The report is stored before the viewer is built and re-worded, because
    // RetranslateKitCheckViewer fills the text from lastReport.
    lastReport = onBench ? RunKitDoctorOnDriverList(request) : RunKitDoctor(request, checkSystem);
    if (checkViewer == nullptr)
        checkViewer = BuildKitCheckViewer();
    RetranslateKitCheckViewer();
    checkViewer->show();
    checkViewer->raise();
    checkViewer->activateWindow();
}

void RetranslateKitCheckViewer()
{
    if (checkAction != nullptr)
        checkAction->setText(KitCheckText("Kit check…", "Verifica del kit…"));
    if (checkViewer == nullptr)
        return;
    checkViewer->setWindowTitle(KitCheckText("Kit check", "Verifica del kit"));
    // The buttons and the text box are found by object name, so these names must match the ones
    // used where the dialog is built.
    checkViewer->findChild<QPushButton *>(QStringLiteral("KitCheckAgain"))->setText(KitCheckText("Check again", "Ripeti la verifica"));
    checkViewer->findChild<QPushButton *>(QStringLiteral("KitCheckClose"))->setText(KitCheckText("Close", "Chiudi"));
    if (lastReport)
        checkViewer->findChild<QPlainTextEdit *>(QStringLiteral("KitCheckText"))
            ->setPlainText(DoctorReportText(*lastReport, ItalianSelected()));
}

void UseKitCheckSystem(const DoctorSystem &system)
{
    checkSystem = system;
}
