#pragma once
// The task's number on its panel, "Task 11": the ID by which the status
// page, the runner's lines and ScandorSetup name the task. Shown only; a
// task not yet stored has no number and shows nothing.
#include "BoundEditor.h"

#include <QLabel>

class TDataMapper;

class TDBTaskNumber : public QLabel, public TBoundEditor {
    Q_OBJECT

  public:
    TDBTaskNumber(TDataMapper& mapper, const QString& fieldName, QWidget* parent);

    void ShowValue(const QVariant& value) override;
    QVariant EditValue() const override { return {}; }
    QWidget* Widget() override { return this; }

    // "Task 11", the way the window names a task in its texts.
    static QString Caption(int id);
};
