// What a parameter row says when its change did not happen: a log line with
// the reason (unless a step already logged one), the status line, and the
// row's cross with the same words as its tooltip. The control keeps the
// user's choice; the cross marks it as not written.
#include "window/Form1.h"
#include "window/MessageLog.h"
#include "window/StatusLine.h"
#include "link/Handshake.h"
#include "params/OutputParameters.h"
#include "params/Params.h"

namespace {
// Each row's name in both languages: the English one goes into the log line, and both make up the
// status line and the mark's tooltip.
struct RowWords {
    const char *english;
    const char *italian;
};

RowWords WordsFor(ParameterRow row)
{
    switch (row) {
    case ParameterRow::Resolution: return {"Resolution", "Risoluzione"};
    case ParameterRow::Direction: return {"Count direction", "Direzione di conteggio"};
    case ParameterRow::IndexLength: return {"Index length", "Lunghezza indice"};
    case ParameterRow::IndexPosition: return {"Index position", "Posizione indice"};
    case ParameterRow::OutputCircuit: return {"Output circuit", "Circuito di uscita"};
    case ParameterRow::MaxSpeed: return {"Max speed", "Velocit\u00E0 massima"};
    }
    // A row value outside the switch still gets a generic name rather than no text.
    return {"Parameter", "Parametro"};
}

RowWords WorkWordsFor(ParameterRow row)
{
    switch (row) {
    case ParameterRow::Resolution:
        return {"Writing the resolution...", "Scrittura della risoluzione..."};
    case ParameterRow::Direction:
        return {"Writing the count direction...", "Scrittura della direzione di conteggio..."};
    case ParameterRow::IndexLength:
        return {"Writing the index length...", "Scrittura della lunghezza indice..."};
    case ParameterRow::IndexPosition:
        return {"Setting the index position...", "Impostazione della posizione indice..."};
    case ParameterRow::OutputCircuit:
        return {"Writing the output circuit...", "Scrittura del circuito di uscita..."};
    case ParameterRow::MaxSpeed:
        return {"Writing the maximum speed...", "Scrittura della velocit\u00E0 massima..."};
    }
    return {"Writing...", "Scrittura..."};
}
} // namespace

// Clears any earlier not-changed status and records how long the log is, so that EndRowChange can
// tell whether a step logged its own reason.
RowChange BeginRowChange()
{
    ShowChangeNotMade(QString(), QString());
    return RowChange{MessageLogHistory().size()};
}

void EndRowChange(const RowChange &change, TImage *mark, ParameterRow row)
{
    // Only a mark showing Image3's bitmap gets the not-changed words; any other mark has its
    // tooltip words cleared and nothing is logged.
    if (mark->BitmapSource() != Form1->Image3) {
        ShowMarkWords(mark, QString(), QString());
        return;
    }
    const RowWords words = WordsFor(row);
    const QString name = QString::fromUtf8(words.english);
    // An unchanged log length means no step explained the failure: for example, 12 lines before
    // and still 12 now appends one reason line.
    if (MessageLogHistory().size() == change.logLinesBefore) {
        // Nothing failed on the way that said so itself.
        const QString reason = FamilyLineRotary && LineCommandStatus != 0
                                   ? QStringLiteral("the encoder's microcontroller stayed busy, nothing was committed")
                                   : QStringLiteral("the encoder did not confirm it");
        AppendToMessageLog(name + QStringLiteral(" not changed: ") + reason);
    }
    const QString english = name + QStringLiteral(" not changed: see the message log (Ctrl+L).");
    const QString italian =
        QString::fromUtf8(words.italian) + QStringLiteral(" non modificata: vedere il registro messaggi (Ctrl+L).");
    ShowChangeNotMade(english, italian);
    ShowMarkWords(mark, english, italian);
    KeepCrossShown(mark);
}

// Starts the row change first, then shows the cross, visible or hidden as whileRunning asks, plus
// a work note for as long as the frame lives.
RowHandlerFrame::RowHandlerFrame(QObject *sender, TImage *mark, ParameterRow row, HandlerFrame::Marks marks,
                                 MarkWhileRunning whileRunning)
    : frame_(sender, marks), change_(BeginRowChange()), mark_(mark), row_(row)
{
    MarkCross(mark_);
    mark_->setVisible(whileRunning == MarkWhileRunning::Shown);
    const RowWords words = WorkWordsFor(row_);
    working_.emplace(QString::fromUtf8(words.english), QString::fromUtf8(words.italian));
}

RowHandlerFrame::~RowHandlerFrame()
{
    // The work note goes before anything else, and a frame that did not end normally leaves the
    // mark and log as they are.
    working_.reset();
    if (!frame_.EndsNormally())
        return;
    mark_->setVisible(true);
    EndRowChange(change_, mark_, row_);
}
