/*
 * Shows a status text that is read from the database again every 5 seconds while the page is
 * visible. showEvent reads at once and starts the timer, and hideEvent stops it. Refresh calls
 * readFigures, which opens or reuses the data module in dm_ and returns either the report or the
 * collected problems as text. A new program folder and Disconnect both drop the module, so the
 * next read opens a new one.
 */
#include "StatusPage.h"

#include "StatusReport.h"

#include "shared/data/Data.h"
#include "site/Status.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>
#include <functional>
#include <utility>

TStatusPage::TStatusPage(QWidget* parent) : QWidget(parent) {
    StandLabel = new QLabel(this);
    StandLabel->setObjectName("StandLabel");
    StatusText = new QPlainTextEdit(this);
    StatusText->setObjectName("StatusText");
    StatusText->setReadOnly(true);
    StatusText->setLineWrapMode(QPlainTextEdit::NoWrap);
    StatusText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->addWidget(StandLabel);
    layout->addWidget(StatusText);

    RefreshTimer = new QTimer(this);
    RefreshTimer->setObjectName("RefreshTimer");
    RefreshTimer->setInterval(RefreshMilliseconds);
    connect(RefreshTimer, &QTimer::timeout, this, &TStatusPage::Refresh);
}

TStatusPage::~TStatusPage() = default;

void TStatusPage::SetProgramDir(const QString& programDir) {
    if (programDir == programDir_)
        return;
    programDir_ = programDir;
    // The open module was made for the former folder; without the reset readFigures would go on
    // using it while it is connected.
    dm_.reset();
}

void TStatusPage::Disconnect() {
    RefreshTimer->stop();
    dm_.reset();
}

QString TStatusPage::readFigures() {
    // The data module's messages and errors become text for the page
    // instead of boxes.
    std::string& problems = messages_;
    problems.clear();
    // The module can outlast this call, so its sinks write to the member and not to a local string
    // that would be gone by the next read.
    const auto collect = [this](const std::string& message) { messages_ += message + "\n"; };
    try {
        if (!dm_ || !dm_->myDatabase.Connected())
            dm_ = std::make_unique<TDM>(programDir_.toStdString(), TMessageSink{collect, collect});
        if (dm_->myDatabase.Connected())
            return GermanStatusText(CollectStatus(*dm_, std::time(nullptr)));
    } catch (const std::exception& error) {
        // An EAbort adds no text of its own, but messages collected before it still reach the
        // page.
        if (!dynamic_cast<const EAbort*>(&error))
            problems += std::string(error.what()) + "\n";
    }
    // A failed read starts on a fresh connection next time.
    dm_.reset();
    return QString::fromStdString(problems);
}

void TStatusPage::Refresh() {
    if (programDir_.isEmpty()) {
        StandLabel->setText("Keine Datenbank verbunden");
        StatusText->clear();
        return;
    }
    const QString figures = readFigures();
    StandLabel->setText(QString("Stand %1, erneuert alle %2 Sekunden")
                            .arg(QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm:ss"))
                            .arg(RefreshMilliseconds / 1000));
    // Only a changed text is set again, so that a reader's scroll position
    // and selection stay.
    if (StatusText->toPlainText() != figures)
        StatusText->setPlainText(figures);
}

void TStatusPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The timer's first tick comes only after a full interval, so the page is filled here.
    Refresh();
    RefreshTimer->start();
}

void TStatusPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    RefreshTimer->stop();
}
