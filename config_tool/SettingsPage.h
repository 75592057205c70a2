#pragma once
// The page "Konfiguration": the controls of the one config record, in
// their places and tab order, bound through one mapper.
#include <QWidget>
#include <memory>

class TDataMapper;
class TDataSource;
class TDBCheckBox;
class TDBSpinEdit;
class TDBTextEdit;
class QLabel;

class TSettingsPage : public QWidget {
    Q_OBJECT

  public:
    explicit TSettingsPage(QWidget* parent);
    ~TSettingsPage() override;

    void SetDataSource(TDataSource* dataSource);
    TDataMapper& Mapper() const { return *mapper_; }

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

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // A check box or label takes the width of its caption in the font
    // that it has now.
    void fitCaptions();
    std::unique_ptr<TDataMapper> mapper_;
};
