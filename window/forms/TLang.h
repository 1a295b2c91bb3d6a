#pragma once
// The window's translation component: a language code and one table of
// key=translation rows per language. Changing the code runs the translation
// pass over every text-bearing control of its owner window (app/Language.cpp).
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

class TLang : public QObject {
    Q_OBJECT
public:
    TLang(const QString &name, QWidget *owner);

    const QString &Lang() const { return lang_; }
    // Selects the table whose name matches the code regardless of letter case
    // and runs the pass; a code with no table only changes the code.
    void SetLang(const QString &code);
    // Called once the window is built: the design code gives way to the
    // system's language, whose table is applied if there is one.
    void Loaded();

    // Table name -> rows "key=translation", in table order.
    std::map<QString, QStringList> Tables;

private:
    QWidget *owner_;
    QString lang_;
    QString tableInForce_;
};
