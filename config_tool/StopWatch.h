#pragma once
// The tool asked to end from outside (SIGTERM, SIGHUP, SIGINT: a logout, a
// shutdown, Ctrl+C) ends at any moment, also while a box waits for an
// answer: a box nobody answers would hold the logout until SIGKILL.
//
// A stop closes every box that shows, as if it had been closed without an
// answer ("Nein", "Abbrechen", OK), and any box that opens after it, until
// the program is back in its main loop with no handler running; there the
// closing steps for a stop run and the loop ends with their exit code. A
// stop that comes before the main loop (while a start-up error box shows)
// is taken up as soon as the loop runs.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

class TStopWatch : public QObject {
    Q_OBJECT

  public:
    // Watches for stops from now on; `stop` runs the closing steps and
    // returns the exit code of the program.
    explicit TStopWatch(std::function<int()> stop, QObject* parent = nullptr);
    ~TStopWatch() override;

    // False when the signals cannot be watched (said on standard error).
    bool Watching() const { return notifier_ != nullptr; }
    // To be called right before the main loop runs.
    void MainLoopStarts();
    // A stop has come.
    bool Requested() const { return requested_; }

  private:
    void onSignal();
    // Closes the boxes that show; ends the main loop once it is back in it.
    void tryStop();

    std::function<int()> stop_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool requested_ = false;
    bool done_ = false;
    int mainLoopLevel_ = 0; // 0: the main loop does not run yet
};
