#pragma once
// The few behaviours of the original forms library that the handlers rely on,
// on top of Qt Widgets:
// - a control's Visible is its own flag (Qt's isVisible() also depends on the
//   parents), so every control is shown or hidden explicitly and read back with
//   IsShown();
// - a combo box raises its change event whenever its index changes, also by code,
//   is at -1 after emptying and does not select an item when one is added;
// - an image mark shows a bitmap copied from the picture holder, and knows which
//   one, so tests and handlers can tell the tick from the cross;
// - a memo is a list of lines;
// - an edit reports key-down (with a replaceable character) and exit.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

class QPainter;

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>

using THandler = std::function<void()>;

// Where an event comes from: the user (clicks, keys, choices, leaving a
// field), a timer's tick, or the window's own creation and destruction.
// Key: a user's key whose control still takes its character after the
// handler; the control drops the queued clicks itself once it has.
enum class EventSource { User, Timer, Window, Key };

// Runs an event handler. A conversion error escaping the outermost handler is
// shown after the handler has returned (as the original runtime's dialog did);
// nested handlers let it pass to the outermost one, so it ends the whole
// operation at that point.
// The window does not repaint while a handler talks to the encoder: user and
// window handlers show the wait cursor for their whole length, and the
// clicks the user gave meanwhile are dropped when a user's handler ends, so
// nothing fires afterwards that the user did not see coming. Keys typed
// meanwhile are kept, in order: a serial typed or scanned ahead arrives whole.
// Timer ticks are short and frequent: they change neither.
void RunEventHandler(const THandler &handler, EventSource source = EventSource::User);
// After a key's handler and its character: the clicks queued meanwhile are
// dropped (outside any handler only).
void DropQueuedClicksAfterKey();
// The message of the last error shown that way (empty when none, always in
// English): for tests and for the log of the bench window.
QString LastShownErrorMessage();
// Shows an error that escaped a handler; the window installs its dialog.
void SetHandlerErrorPresenter(std::function<void(const std::exception *error)> presenter);

// A text that does not convert, as the runtime reports it; keeps the text.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &text)
        : std::runtime_error(("'" + text + "' is not a valid integer value").toStdString()), text_(text)
    {
    }
    const QString &Text() const { return text_; }

private:
    QString text_;
};

bool IsShown(const QWidget *control);

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(const QString &name, const QString &text, QWidget *parent);
};

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(const QString &name, const QString &text, QWidget *parent);
    void SetTextColour(const QColor &colour);
};

class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(const QString &name, const QString &text, QWidget *parent);
};

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(const QString &name, const QString &text, QWidget *parent);
    // Key code 13 for Enter; the handler may replace the character or set both to 0.
    std::function<void(std::uint16_t &key, QChar &keyChar, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void()> OnExit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(const QString &name, const QStringList &items, QWidget *parent);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    void Clear();
    void AddItem(const QString &text);
    QStringList Items() const;
    // Replaces an item's text without touching the selection (translation).
    void SetItemText(int index, const QString &text);
    std::function<void()> OnChange;

private:
    void indexChanged();
    bool silent_ = false;
};

class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(const QString &name, QWidget *parent);
    void SetPicture(const QPixmap &picture);
    // Copies the bitmap of a picture-holder image and remembers where it came from.
    void AssignBitmapOf(const TImage *source);
    const TImage *BitmapSource() const { return bitmapSource_; }
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    const TImage *bitmapSource_ = nullptr;
};

// A filled, optionally rounded rectangle (button backgrounds, banner, page backgrounds).
class TRectangle : public QFrame {
    Q_OBJECT
public:
    explicit TRectangle(const QString &name, QWidget *parent);
    void SetFillColour(const QColor &colour);
    void SetFillNone();
    void SetFillPicture(const QPixmap &picture);
    // A picture drawn into the rectangle's whole area whenever it paints.
    using FillPainter = std::function<void(QPainter &painter, const QRectF &area)>;
    void SetFillPainter(FillPainter painter);
    void CopyFillOf(const TRectangle *source);
    bool HasFill() const { return hasFill_; }
    QColor FillColor() const { return fill_; }
    const QPixmap &FillPicture() const { return picture_; }
    void SetCornerRadius(int radius) { radius_ = radius; update(); }
    // The picture holder's rectangle whose fill this one took (banner), if any.
    const TRectangle *FillSource() const { return fillSource_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool hasFill_ = false;
    QColor fill_;
    QPixmap picture_;
    FillPainter painter_;
    int radius_ = 0;
    const TRectangle *fillSource_ = nullptr;
};

class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(const QString &name, QWidget *parent);
};

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(const QString &name, QWidget *parent);
    void Append(const QString &line);
    void Clear();
    const QStringList &Lines() const { return lines_; }
    void GoToTextEnd();
    // Told of every line appended (the message log echoes them).
    std::function<void(const QString &line)> OnAppend;

private:
    QStringList lines_;
};

class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TProgressBar(const QString &name, QWidget *parent);
};

class TTimer : public QTimer {
    Q_OBJECT
public:
    TTimer(const QString &name, int intervalMs, QObject *parent);
    bool Enabled() const { return isActive(); }
    void SetEnabled(bool enabled);
    std::function<void()> OnTimer;
};
