#pragma once
// The page "Konfiguration": the controls of the one config record, in
// their places and tab order, bound through one mapper.
#include <QWidget>
#include <memory>
#include <vector>

class TDataMapper;
class TDataSource;
class TDBCheckBox;
class TDBSpinEdit;
class TDBTextEdit;
class QGroupBox;
class QLabel;

class TSettingsPage : public QWidget {
    Q_OBJECT

  public:
    explicit TSettingsPage(QWidget* parent);
    ~TSettingsPage() override;

    void SetDataSource(TDataSource* dataSource);
    TDataMapper& Mapper() const { return *mapper_; }
    // Every number edit of the page, in tab order; each has its limits.
    std::vector<TDBSpinEdit*> NumberEdits() const;

    TDBCheckBox* cxDBCheckBox6;
    TDBSpinEdit* cxDBSpinEdit2;
    TDBSpinEdit* cxDBSpinEdit3;
    TDBTextEdit* cxDBTextEdit1;
    TDBTextEdit* cxDBTextEdit2;
    TDBTextEdit* cxDBTextEdit3;
    // The runner's limits and the job history, below the OCR program.
    TDBSpinEdit* cxDBSpinEdit5; // PageTimeLimit
    TDBSpinEdit* cxDBSpinEdit6; // OcrTimeLimit
    TDBSpinEdit* cxDBSpinEdit7; // JobRetentionDays
    TDBSpinEdit* cxDBSpinEdit8; // MaxOcrJobs
    QLabel* cxLabel5;
    QLabel* cxLabel6;
    QLabel* cxLabel7;
    QLabel* cxLabel8;
    QLabel* cxLabel9;
    QLabel* cxLabel10;
    QLabel* cxLabel11;
    QLabel* cxLabel12;
    QLabel* cxLabel13;
    // How the configured OCR program gets its pages, beside its choice.
    TDBCheckBox* cxDBCheckBox7; // NativePages
    // The rendering of a document, and the settings that matter where
    // several runners share the folders and the server, in two groups
    // below the limits.
    QGroupBox* cxGroupBox1 = nullptr; // Verarbeitung
    QGroupBox* cxGroupBox2 = nullptr; // Mehrere Rechner
    TDBSpinEdit* cxDBSpinEdit9;       // RenderTimeLimit
    TDBSpinEdit* cxDBSpinEdit10;      // RenderMemoryLimit
    TDBSpinEdit* cxDBSpinEdit11;      // LeftoverQuietSeconds
    TDBSpinEdit* cxDBSpinEdit12;      // ReconnectSeconds
    QLabel* cxLabel14;
    QLabel* cxLabel15;
    QLabel* cxLabel16;
    QLabel* cxLabel17;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // A check box or label takes the width of its caption in the font
    // that it has now.
    void fitCaptions();
    std::unique_ptr<TDataMapper> mapper_;
};
