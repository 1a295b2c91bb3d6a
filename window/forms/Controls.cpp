/*
 * Implements the form controls on top of Qt widgets, together with the single entry point through
 * which their events run handlers. RunEventHandler tracks nesting in a file-wide depth counter, so
 * only the outermost call shows the wait cursor and catches escaping exceptions. Caught errors go
 * to the installed presenter, or else to a deferred non-modal message box. After a user handler,
 * the event queue is drained through a lazily installed application filter that swallows clicks
 * and TTimer ticks. Controls route their Qt signals or overridden events into that entry point;
 * TComboBox and TEdit adjust Qt's own behaviour around it with a silent flag and character
 * replacement.
 */
#include "window/forms/Controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Nesting count of RunEventHandler: 0 means no handler is running, and only a call that finds 0
// catches errors, shows the cursor and drops input.
int handlerDepth = 0;
QString lastShownError;
std::function<void(const std::exception *)> errorPresenter;

void ShowErrorAfterHandler(const std::exception *error)
{
    // Recorded before either presenter runs, so LastShownErrorMessage holds it with a custom
    // presenter too; an exception not derived from std::exception records an empty string.
    lastShownError = error != nullptr ? QString::fromUtf8(error->what()) : QString();
    if (errorPresenter) {
        errorPresenter(error);
        return;
    }
    const QString message = lastShownError;
    // A zero-delay timer shows the box once control is back in the event loop; the message is
    // captured by value because lastShownError may change before then.
    QTimer::singleShot(0, [message] {
        auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Error"), message);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
}

// A click given while a handler blocked would fire something the user did
// not see coming; typed keys are text, kept and taken in order.
bool IsClick(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// Swallows the clicks that queued up while a handler blocked. The
// window's timers wait for their next tick meanwhile, so that no encoder
// traffic slips in between a handler and what follows it.
class QueuedInputDrop : public QObject {
public:
    void dropQueuedInput()
    {
        // While dropping_ is set, processEvents delivers everything already queued, and the filter
        // below consumes clicks and TTimer ticks while keys and paints pass through.
        dropping_ = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        dropping_ = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!dropping_)
            return false;
        // Returning true consumes the event; timer events are delivered to the TTimer object
        // itself, hence the cast on watched.
        return IsClick(event->type()) || (event->type() == QEvent::Timer && qobject_cast<TTimer *>(watched));
    }

private:
    bool dropping_ = false;
};

void DropQueuedInput()
{
    // Created on first use and parented to the application object; with no application there is no
    // queue to drain.
    static QueuedInputDrop *drop = nullptr;
    if (QCoreApplication::instance() == nullptr)
        return;
    if (drop == nullptr) {
        drop = new QueuedInputDrop;
        drop->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(drop);
    }
    drop->dropQueuedInput();
}

// The wait cursor for the length of one outermost handler.
class WaitCursor {
public:
    // The override cursor needs a GUI application, so under a plain QCoreApplication nothing is
    // shown or restored.
    explicit WaitCursor(bool wanted) : shown_(wanted && qobject_cast<QApplication *>(QCoreApplication::instance()))
    {
        if (shown_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool shown_;
};

void Name(QObject *object, const QString &name) { object->setObjectName(name); }
} // namespace

void RunEventHandler(const THandler &handler, EventSource source)
{
    // A nested call runs without try, so its exception propagates to the outermost call.
    if (handlerDepth > 0) {
        handler();
        return;
    }
    // Raised before the handler runs, so handlers it triggers synchronously (a combo's
    // setCurrentIndex raising OnChange) see depth above 0.
    ++handlerDepth;
    {
        // The inner block ends the cursor's lifetime, so the cursor is restored before queued
        // input is drained.
        const WaitCursor cursor(source != EventSource::Timer);
        try {
            handler();
        } catch (const std::exception &error) {
            ShowErrorAfterHandler(&error);
        } catch (...) {
            ShowErrorAfterHandler(nullptr);
        }
    }
    --handlerDepth;
    // Key sources rely on TEdit calling DropQueuedClicksAfterKey once the character is inserted;
    // Timer and Window sources drop nothing.
    if (source == EventSource::User)
        DropQueuedInput();
}

void DropQueuedClicksAfterKey()
{
    // Inside an outer handler, the outer call drops queued input when it ends.
    if (handlerDepth == 0)
        DropQueuedInput();
}

void SetHandlerErrorPresenter(std::function<void(const std::exception *error)> presenter)
{
    errorPresenter = std::move(presenter);
}

QString LastShownErrorMessage() { return lastShownError; }

// Reads the widget's own hidden flag, so a control shown explicitly under a hidden parent still
// counts as shown.
bool IsShown(const QWidget *control) { return !control->isHidden(); }

TLabel::TLabel(const QString &name, const QString &text, QWidget *parent) : QLabel(text, parent)
{
    Name(this, name);
}

TButton::TButton(const QString &name, const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    Name(this, name);
}

void TButton::SetTextColour(const QColor &colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, colour);
    setPalette(palette);
}

TCheckBox::TCheckBox(const QString &name, const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    Name(this, name);
}

TEdit::TEdit(const QString &name, const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    Name(this, name);
}

void TEdit::keyPressEvent(QKeyEvent *event)
{
    if (!OnKeyDown) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The low 16 bits of the Qt key code are kept, e.g. Key_A stays 65; Return and Enter are both
    // mapped to 13.
    std::uint16_t key = static_cast<std::uint16_t>(event->key() & 0xFFFF);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = 13;
    const QString text = event->text();
    // Only single-character text gives a character; arrows and other keys with no text get a null
    // one.
    QChar keyChar = text.size() == 1 ? text.at(0) : QChar();
    const QChar typed = keyChar;
    // The key's own character goes in before anything queued behind it is
    // looked at: the keys typed ahead follow it, in order.
    RunEventHandler([&] { OnKeyDown(key, keyChar, event->modifiers()); }, EventSource::Key);
    // The handler cleared both, so the key is swallowed and QLineEdit never sees it.
    if (key == 0 && keyChar.isNull()) {
        DropQueuedClicksAfterKey();
        return;
    }
    // A replaced character goes in through a synthetic event with the same key and modifiers; a
    // character nulled with the key kept passes the untouched event, so navigation keys still
    // work.
    if (keyChar != typed && !keyChar.isNull()) {
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(keyChar));
        QLineEdit::keyPressEvent(&replaced);
    } else {
        QLineEdit::keyPressEvent(event);
    }
    DropQueuedClicksAfterKey();
}

void TEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Another window taking the focus (a dialog, another program, a popup)
    // does not leave the field; only moving to another control does.
    const bool fieldLeft = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (OnExit && fieldLeft)
        RunEventHandler(OnExit);
}

TComboBox::TComboBox(const QString &name, const QStringList &items, QWidget *parent) : QComboBox(parent)
{
    Name(this, name);
    // Filling and selecting the first item under silent_ raises no OnChange; an empty list starts
    // at -1.
    silent_ = true;
    addItems(items);
    setCurrentIndex(items.isEmpty() ? -1 : 0);
    silent_ = false;
    // Every index change, from code or user, reaches indexChanged, which drops it only while
    // silent_ is set.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { indexChanged(); });
}

void TComboBox::indexChanged()
{
    if (!silent_ && OnChange)
        RunEventHandler(OnChange);
}

void TComboBox::SetItemIndex(int index)
{
    // -1 clears the selection; other out-of-range values are ignored, e.g. with 3 items, 3 does
    // nothing.
    if (index < -1 || index >= count())
        return;
    setCurrentIndex(index);
}

void TComboBox::Clear()
{
    // Emptying runs silently, then raises one OnChange only if something was selected; clearing an
    // empty combo raises nothing.
    const bool hadSelection = currentIndex() != -1;
    silent_ = true;
    clear();
    silent_ = false;
    if (hadSelection)
        indexChanged();
}

void TComboBox::AddItem(const QString &text)
{
    // Qt selects the first item added to an empty list; the original does not.
    const int before = currentIndex();
    // E.g. on an empty list, before is -1, addItem selects 0, and restoring -1 under silent_ keeps
    // it unselected without an event.
    silent_ = true;
    addItem(text);
    setCurrentIndex(before);
    silent_ = false;
}

QStringList TComboBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TComboBox::SetItemText(int index, const QString &text)
{
    silent_ = true;
    setItemText(index, text);
    silent_ = false;
}

TImage::TImage(const QString &name, QWidget *parent) : QLabel(parent)
{
    Name(this, name);
    setScaledContents(true);
}

void TImage::SetPicture(const QPixmap &picture)
{
    setPixmap(picture);
    // Cleared so BitmapSource reports null for a picture not taken from a holder.
    bitmapSource_ = nullptr;
}

void TImage::AssignBitmapOf(const TImage *source)
{
    setPixmap(source->pixmap());
    // Stored without ownership, only to be compared or read back.
    bitmapSource_ = source;
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    // The base handler runs first; only a left press on an enabled image raises OnClick.
    if (OnClick && isEnabled() && event->button() == Qt::LeftButton)
        RunEventHandler(OnClick);
}

TRectangle::TRectangle(const QString &name, QWidget *parent) : QFrame(parent)
{
    Name(this, name);
    // Clicks pass through to the widgets beneath, such as a button drawn over this background.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TRectangle::SetFillColour(const QColor &colour)
{
    // Each fill setter resets the other fill kinds, so exactly one of colour, picture or painter
    // applies.
    hasFill_ = true;
    fill_ = colour;
    picture_ = QPixmap();
    painter_ = nullptr;
    fillSource_ = nullptr;
    update();
}

void TRectangle::SetFillNone()
{
    hasFill_ = false;
    picture_ = QPixmap();
    painter_ = nullptr;
    fillSource_ = nullptr;
    update();
}

void TRectangle::SetFillPicture(const QPixmap &picture)
{
    hasFill_ = true;
    picture_ = picture;
    painter_ = nullptr;
    fillSource_ = nullptr;
    update();
}

void TRectangle::SetFillPainter(FillPainter painter)
{
    hasFill_ = true;
    picture_ = QPixmap();
    painter_ = std::move(painter);
    fillSource_ = nullptr;
    update();
}

void TRectangle::CopyFillOf(const TRectangle *source)
{
    // Copies every fill field, including the painter function, but not the corner radius.
    hasFill_ = source->hasFill_;
    fill_ = source->fill_;
    picture_ = source->picture_;
    painter_ = source->painter_;
    fillSource_ = source;
    update();
}

void TRectangle::paintEvent(QPaintEvent *)
{
    if (!hasFill_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Precedence is painter, then picture, then colour; the radius rounds only the colour fill.
    if (painter_) {
        painter_(painter, QRectF(rect()));
        return;
    }
    if (!picture_.isNull()) {
        painter.drawPixmap(rect(), picture_);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawRoundedRect(rect(), radius_, radius_);
}

TPanel::TPanel(const QString &name, QWidget *parent) : QFrame(parent) { Name(this, name); }

TMemo::TMemo(const QString &name, QWidget *parent) : QPlainTextEdit(parent)
{
    Name(this, name);
    setReadOnly(true);
}

void TMemo::Append(const QString &line)
{
    // Lines returns exactly the appended strings; OnAppend hears each line after it is displayed.
    lines_ << line;
    appendPlainText(line);
    if (OnAppend)
        OnAppend(line);
}

void TMemo::Clear()
{
    // Clearing does not notify OnAppend.
    lines_.clear();
    clear();
}

void TMemo::GoToTextEnd()
{
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}

TProgressBar::TProgressBar(const QString &name, QWidget *parent) : QProgressBar(parent)
{
    Name(this, name);
    setTextVisible(false);
}

TTimer::TTimer(const QString &name, int intervalMs, QObject *parent) : QTimer(parent)
{
    Name(this, name);
    setInterval(intervalMs);
    connect(this, &QTimer::timeout, this, [this] {
        // Ticks run as Timer source: no wait cursor and no input drop, and while input is being
        // dropped the filter swallows them.
        if (OnTimer)
            RunEventHandler(OnTimer, EventSource::Timer);
    });
}

void TTimer::SetEnabled(bool enabled)
{
    // Calling start() on a running timer would restart its countdown, so an unchanged state does
    // nothing.
    if (enabled == isActive())
        return;
    if (enabled)
        start();
    else
        stop();
}
