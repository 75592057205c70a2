#include "SettingsPage.h"

#include "DBCheckBox.h"
#include "DBSpinEdit.h"
#include "DBTextEdit.h"
#include "DataMapper.h"

#include "Placement.h"
#include "shared/data/Schema.h"
#include "shared/data/ValueLimits.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <utility>

TSettingsPage::TSettingsPage(QWidget* parent)
    : QWidget(parent), mapper_(std::make_unique<TDataMapper>()) {
    TDataMapper& m = *mapper_;
    cxDBCheckBox6 =
        place(new TDBCheckBox("Anderes OCR Programm verwenden", m, "UseExOCR", this), 16, 98);
    cxDBSpinEdit2 = place(new TDBSpinEdit(m, "WaitForNextRun", this), 16, 14, 57);
    cxDBSpinEdit3 = place(new TDBSpinEdit(m, "WaitFoNextFile", this), 16, 41, 57);
    cxDBSpinEdit2->SetLimits(*LimitsOf(schema::ConfigTableName, "WaitForNextRun"));
    cxDBSpinEdit3->SetLimits(*LimitsOf(schema::ConfigTableName, "WaitFoNextFile"));
    cxDBTextEdit1 = place(new TDBTextEdit(m, "OcrAppName", this), 16, 123, 241);
    cxDBTextEdit2 = place(new TDBTextEdit(m, "OcrAppPath", this), 16, 150, 241);
    cxDBTextEdit3 = place(new TDBTextEdit(m, "OcrAppParam", this), 16, 199, 521);
    cxLabel5 = labelFor(cxDBSpinEdit2, "Zeit Interval bis zum nächsten Lauf (Sec)", this, 79);
    cxLabel6 =
        labelFor(cxDBSpinEdit3, "Wartezeit bis zur nächsten Dateiverarbeitung (Sec)", this, 79);
    cxLabel7 = labelFor(cxDBTextEdit1, "OCR Programm", this, 263);
    cxLabel8 = labelFor(cxDBTextEdit2, "OCR Programm Verzeichnis", this, 263);
    cxLabel9 = label("OCR Programm Parameter: (Variablen {Source}, {Destination}, {Filename})",
                     this, 16, 177);

    const std::pair<QWidget*, const char*> names[] = {{cxDBCheckBox6, "cxDBCheckBox6"},
                                                      {cxDBSpinEdit2, "cxDBSpinEdit2"},
                                                      {cxDBSpinEdit3, "cxDBSpinEdit3"},
                                                      {cxDBTextEdit1, "cxDBTextEdit1"},
                                                      {cxDBTextEdit2, "cxDBTextEdit2"},
                                                      {cxDBTextEdit3, "cxDBTextEdit3"},
                                                      {cxLabel5, "cxLabel5"},
                                                      {cxLabel6, "cxLabel6"},
                                                      {cxLabel7, "cxLabel7"},
                                                      {cxLabel8, "cxLabel8"},
                                                      {cxLabel9, "cxLabel9"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(name);

    QWidget* order[] = {cxDBCheckBox6, cxDBSpinEdit2, cxDBSpinEdit3,
                        cxDBTextEdit1, cxDBTextEdit2, cxDBTextEdit3};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

TSettingsPage::~TSettingsPage() = default;

void TSettingsPage::SetDataSource(TDataSource* dataSource) {
    mapper_->SetDataSource(dataSource);
}

void TSettingsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaptions();
}

void TSettingsPage::fitCaptions() {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLabel*>(child) || qobject_cast<QCheckBox*>(child))
            child->adjustSize();
    for (QLabel* caption : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        alignToBuddy(caption);
}
