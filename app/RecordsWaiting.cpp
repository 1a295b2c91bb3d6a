/*
 * Puts a right-aligned label on the main form showing how many records the courier still holds for
 * the server. The label is refreshed on each change of that count and hidden at zero.
 */
#include "app/RecordsWaiting.h"

#include "records/OutboxCourier.h"
#include "records/ProgramRecords.h"
#include "window/Form1.h"

#include <QLabel>
#include <QString>

QString RecordsWaitingText(int count)
{
    // Zero and negative counts give an empty text, which the label pairs with being hidden.
    if (count <= 0)
        return QString();
    return count == 1 ? QStringLiteral("1 record waiting for the server")
                      : QStringLiteral("%1 records waiting for the server").arg(count);
}

void ShowRecordsWaiting(TForm1 *form)
{
    OutboxCourier *courier = ProgramRecordCourier();
    if (courier == nullptr)
        return;
    auto *line = new QLabel(form);
    line->setObjectName(QStringLiteral("RecordsWaiting"));
    line->setGeometry(20, 538, form->width() - 40, 18);
    line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->setPalette(form->StatusLine->palette());
    line->setFont(form->StatusLine->font());
    const auto show = [line](int count) {
        line->setText(RecordsWaitingText(count));
        line->setVisible(count > 0);
    };
    // Set from the current count first, so the line is right before any change is signalled. With
    // the label as the connection's context, the connection ends when the label is destroyed.
    show(courier->waiting());
    QObject::connect(courier, &OutboxCourier::waitingChanged, line, show);
}
