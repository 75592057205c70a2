#include "StopWatch.h"

#include "platform/StopSignal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

// How often a stop looks again whether the program is back in its main
// loop: the boxes it closed return to their handlers first.
constexpr int retryMilliseconds = 10;

int loopLevel() {
    return QThread::currentThread()->loopLevel();
}

void closeBoxes() {
    // A box may open another; each closed one gives way to the next.
    QWidget* last = nullptr;
    while (QWidget* box = QApplication::activeModalWidget()) {
        if (box == last)
            break; // it refuses to close; the next try asks again
        last = box;
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->reject();
        else
            box->close();
    }
}

} // namespace

TStopWatch::TStopWatch(std::function<int()> stop, QObject* parent)
    : QObject(parent), stop_(std::move(stop)) {
    const int stops = platform::stopSignalPipe();
    if (stops < 0) {
        std::perror("ScandorConfig: no watch for SIGTERM, SIGHUP and SIGINT");
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(stops, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TStopWatch::onSignal);
}

TStopWatch::~TStopWatch() = default;

void TStopWatch::MainLoopStarts() {
    // Runs as the loop's first work, before any handler.
    QTimer::singleShot(0, this, [this] {
        mainLoopLevel_ = loopLevel();
        if (requested_)
            tryStop();
    });
}

void TStopWatch::onSignal() {
    if (platform::takeStopSignal(notifier_->socket()) == 0)
        return;
    // One stop is enough; later ones find it under way.
    notifier_->setEnabled(false);
    requested_ = true;
    tryStop();
}

void TStopWatch::tryStop() {
    if (done_)
        return;
    closeBoxes();
    if (mainLoopLevel_ > 0 && loopLevel() == mainLoopLevel_ && !QApplication::activeModalWidget()) {
        done_ = true;
        QCoreApplication::exit(stop_());
        return;
    }
    QTimer::singleShot(retryMilliseconds, this, &TStopWatch::tryStop);
}
