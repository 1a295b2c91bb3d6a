#include "app/ErrorDialog.h"
#include "window/Language.h"

#include "window/Form1.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {
QPointer<QMessageBox> openDialog;

QString MessageOf(const std::exception *error)
{
    if (const auto *conversion = dynamic_cast<const EConvertError *>(error)) {
        const QString quoted = QLatin1Char('\'') + conversion->Text() + QLatin1Char('\'');
        return ItalianSelected() ? quoted + QStringLiteral(" non è un valore intero valido") : QString::fromUtf8(error->what());
    }
    return error != nullptr ? QString::fromUtf8(error->what()) : QString();
}

void Present(const QString &message)
{
    if (Form1 == nullptr)
        return;
    const QString title = ItalianSelected() ? QStringLiteral("Errore") : QStringLiteral("Error");
    if (openDialog == nullptr) {
        // Modeless, so nothing waits on it; a dialog of the window, so it
        // stays over it and goes with it.
        openDialog = new QMessageBox(QMessageBox::Critical, title, message, QMessageBox::Ok, Form1);
        openDialog->setObjectName(QStringLiteral("ErrorDialog"));
        openDialog->setAttribute(Qt::WA_DeleteOnClose);
        openDialog->setModal(false);
    } else {
        openDialog->setWindowTitle(title);
        openDialog->setText(message);
    }
    openDialog->show();
    openDialog->raise();
}
} // namespace

void InstallErrorDialog(TForm1 *form)
{
    (void)form;
    SetHandlerErrorPresenter([](const std::exception *error) {
        if (Form1 == nullptr)
            return;
        const QString message = MessageOf(error);
        // Shown once the handler has returned, as the original runtime did.
        QTimer::singleShot(0, Form1, [message] { Present(message); });
    });
}
