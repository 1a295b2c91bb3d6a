#pragma once
// The tool started on the virtual bench as `encoder-setup --bench` starts it,
// with the bench window beside it, but on the virtual clock alone: the
// bench's real-time following is switched off, so waits pass at once.
#include "app/BenchMode.h"
#include "window/Form1.h"
#include "window/MessageLog.h"
#include "bench/window/BenchWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

class BenchModeFixture : public ::testing::Test {
protected:
    ~BenchModeFixture() override
    {
        if (Form1 != nullptr)
            DestroyForm1();
        // The tool kept the encoder's timing contract, unless the test made it not.
        if (window_ != nullptr && !quietViolationsExpected) {
            EXPECT_EQ(session().decodedLog().quietViolations(), std::vector<std::string>{})
                << "transactions inside the encoder's quiet windows";
        }
        StopVirtualBench();
    }

    bool quietViolationsExpected = false;

    // StartVirtualBench as the entry runs it; the bench then stays on virtual time.
    bool startBench(const ToolOptions &options, QString *error = nullptr)
    {
        QString message;
        if (!StartVirtualBench(options, &message)) {
            if (error != nullptr)
                *error = message;
            return false;
        }
        window_ = findWindow();
        if (window_ == nullptr)
            return false;
        startedInRealTime = window_->session().realTime();
        window_->session().setRealTime(false);
        return true;
    }
    void startBench()
    {
        ToolOptions options;
        options.bench = true;
        ASSERT_TRUE(startBench(options));
    }

    TForm1 &startTool()
    {
        CreateForm1();
        return *Form1;
    }
    TForm1 &startAndConnect()
    {
        startTool();
        Form1->Button2Click(Form1->Button2);
        return *Form1;
    }

    bench::BenchWindow &window() { return *window_; }
    bench::BenchSession &session() { return window_->session(); }
    void advanceMs(std::uint64_t ms) { session().bench().clock().advanceBy(ms * bench::kNanosPerMilli); }

    // The text of a row of the live memory table, by its location ("0x8046", "reg 23").
    QString memoryValue(const QString &location)
    {
        window().refresh();
        QTableWidget *table = window().memoryTable;
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == location)
                return table->item(row, 2)->text();
        return QString();
    }
    QStringList shownTransactions()
    {
        window().refresh();
        return window().transactions->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QString failureLine(std::uint32_t status)
    {
        return QString::fromLatin1(DriverStatusText(status)) + QStringLiteral(" using ");
    }
    // Whether some line of Memo3 reports this driver status.
    static bool logged(std::uint32_t status)
    {
        for (const QString &line : Form1->Memo3->Lines())
            if (line.startsWith(failureLine(status)))
                return true;
        return false;
    }

    bool startedInRealTime = false;

private:
    static bench::BenchWindow *findWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<bench::BenchWindow *>(widget))
                return found;
        return nullptr;
    }

    bench::BenchWindow *window_ = nullptr;
};
