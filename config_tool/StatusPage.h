#pragma once
// The page "Status": the figures of `ScandorRun --status` (per task the
// files waiting and the oldest one's age, OCR jobs running and failed
// lately, the active runner and its last pass), in German, read-only, read again every few seconds
// while the page shows and never while it is hidden.
//
// The figures are read through a data module of the page's own, on its own
// connection: reading them reopens the tables, which must not touch the
// window's records and their pending edits. A failure to read is shown on
// the page instead of a box, since it would come back with every refresh.
#include <QWidget>
#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QTimer;
class TDM;

class TStatusPage : public QWidget {
    Q_OBJECT

  public:
    static constexpr int RefreshMilliseconds = 5000;

    explicit TStatusPage(QWidget* parent);
    ~TStatusPage() override;

    // The folder that holds Data/ (empty: no database, nothing to read).
    void SetProgramDir(const QString& programDir);
    // Reads the figures now and shows them.
    void Refresh();
    // Ends the page's own connection (the tool is closing); a later
    // Refresh connects again.
    void Disconnect();

    QLabel* StandLabel;
    QPlainTextEdit* StatusText;
    QTimer* RefreshTimer;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QString readFigures();
    QString programDir_;
    std::unique_ptr<TDM> dm_;
    // What the page's data module said during the read in hand.
    std::string messages_;
};
