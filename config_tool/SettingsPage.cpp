/*
 * Builds a fixed layout of input controls, bound to named columns through one shared TDataMapper,
 * and keeps the captions fitted when the font changes. The constructor makes the edits first, then
 * the labels that align to them, and last sets object names and tab order. It supplies column
 * names only; the data source reaches the mapper later, through SetDataSource. A font change
 * arrives in changeEvent, which has fitCaptions resize and realign the captions.
 */
#include "SettingsPage.h"

#include "DBCheckBox.h"
#include "DBSpinEdit.h"
#include "DBTextEdit.h"
#include "DataMapper.h"

#include "Placement.h"
#include "shared/data/Schema.h"
#include "shared/data/ValueLimits.h"
#include "site/SiteSettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <utility>

namespace {

// Makes a numeric edit 57 wide at the left margin of 16, with the range that the schema sets for
// the same column. The column needs an entry in LimitsOf, as the result is dereferenced directly.
TDBSpinEdit* limitedEdit(TDataMapper& mapper, const char* column, QWidget* parent, int top) {
    auto* edit = place(new TDBSpinEdit(mapper, column, parent), 16, top, 57);
    edit->SetLimits(*LimitsOf(schema::ConfigTableName, column));
    return edit;
}

} // namespace

TSettingsPage::TSettingsPage(QWidget* parent)
    : QWidget(parent), mapper_(std::make_unique<TDataMapper>()) {
    TDataMapper& m = *mapper_;
    cxDBCheckBox6 =
        place(new TDBCheckBox("Anderes OCR Programm verwenden", m, "UseExOCR", this), 16, 98);
    // Edits on neighbouring lines are 27 apart, the edit height of 21 and a gap of 6: here from 14
    // to 41.
    cxDBSpinEdit2 = limitedEdit(m, "WaitForNextRun", this, 14);
    cxDBSpinEdit3 = limitedEdit(m, "WaitFoNextFile", this, 41);
    cxDBTextEdit1 = place(new TDBTextEdit(m, "OcrAppName", this), 16, 123, 241);
    cxDBTextEdit2 = place(new TDBTextEdit(m, "OcrAppPath", this), 16, 150, 241);
    cxDBTextEdit3 = place(new TDBTextEdit(m, "OcrAppParam", this), 16, 199, 521);
    cxDBSpinEdit5 = limitedEdit(m, "PageTimeLimit", this, 234);
    cxDBSpinEdit6 = limitedEdit(m, "OcrTimeLimit", this, 261);
    cxDBSpinEdit7 = limitedEdit(m, "JobRetentionDays", this, 288);
    cxDBSpinEdit8 = limitedEdit(m, "MaxOcrJobs", this, 315);
    // The edits must be placed before their labels, which take the baseline from them. Left 79 is
    // 16 + 57 + CaptionGap 6; beside the text edits 16 + 241 + 6 gives 263.
    cxLabel5 = labelFor(cxDBSpinEdit2, "Zeit Interval bis zum nächsten Lauf (Sec)", this, 79);
    cxLabel6 =
        labelFor(cxDBSpinEdit3, "Wartezeit bis zur nächsten Dateiverarbeitung (Sec)", this, 79);
    cxLabel7 = labelFor(cxDBTextEdit1, "OCR Programm", this, 263);
    cxLabel8 = labelFor(cxDBTextEdit2, "OCR Programm Verzeichnis", this, 263);
    cxLabel9 = label("OCR Programm Parameter: (Variablen {Source}, {Destination}, {Filename})",
                     this, 16, 177);
    // The runner's defaults, in its own terms: a time per document and one
    // more per page.
    const RunnerSettings defaults;
    // Zero pages give the time per document, and the difference to one page gives the time per
    // page. If the two results were 600 and 720 seconds, the caption would name 10 and 2 minutes;
    // the integer division drops odd seconds.
    const long ocrBase = OcrTimeLimitSeconds(defaults, 0);
    cxLabel10 = labelFor(
        cxDBSpinEdit5,
        QString("Zeitlimit für das Rendern einer Seite (Sec, 0 = %1)").arg(defaults.pageTimeLimit),
        this, 79);
    cxLabel11 = labelFor(cxDBSpinEdit6,
                         QString("Zeitlimit für einen OCR Lauf (Sec, 0 = %1 Min. und %2 Min. je "
                                 "Seite)")
                             .arg(ocrBase / 60)
                             .arg((OcrTimeLimitSeconds(defaults, 1) - ocrBase) / 60),
                         this, 79);
    cxLabel12 =
        labelFor(cxDBSpinEdit7, "Erledigte Jobs aufbewahren (Tage, 0 = unbegrenzt)", this, 79);
    cxLabel13 = labelFor(cxDBSpinEdit8, "OCR Programme gleichzeitig (0 = eines je Prozessorkern)",
                         this, 79);
    // Runs after the labels are made, so that the numeric edits get the finished text with the
    // default values filled in.
    for (auto [edit, caption] :
         {std::pair{cxDBSpinEdit2, cxLabel5}, std::pair{cxDBSpinEdit3, cxLabel6},
          std::pair{cxDBSpinEdit5, cxLabel10}, std::pair{cxDBSpinEdit6, cxLabel11},
          std::pair{cxDBSpinEdit7, cxLabel12}, std::pair{cxDBSpinEdit8, cxLabel13}})
        edit->SetCaption(caption->text());

    const std::pair<QWidget*, const char*> names[] = {
        {cxDBCheckBox6, "cxDBCheckBox6"}, {cxDBSpinEdit2, "cxDBSpinEdit2"},
        {cxDBSpinEdit3, "cxDBSpinEdit3"}, {cxDBTextEdit1, "cxDBTextEdit1"},
        {cxDBTextEdit2, "cxDBTextEdit2"}, {cxDBTextEdit3, "cxDBTextEdit3"},
        {cxDBSpinEdit5, "cxDBSpinEdit5"}, {cxDBSpinEdit6, "cxDBSpinEdit6"},
        {cxDBSpinEdit7, "cxDBSpinEdit7"}, {cxLabel5, "cxLabel5"},
        {cxLabel6, "cxLabel6"},           {cxLabel7, "cxLabel7"},
        {cxLabel8, "cxLabel8"},           {cxLabel9, "cxLabel9"},
        {cxLabel10, "cxLabel10"},         {cxLabel11, "cxLabel11"},
        {cxLabel12, "cxLabel12"},         {cxDBSpinEdit8, "cxDBSpinEdit8"},
        {cxLabel13, "cxLabel13"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(name);

    QWidget* order[] = {cxDBCheckBox6, cxDBSpinEdit2, cxDBSpinEdit3, cxDBTextEdit1, cxDBTextEdit2,
                        cxDBTextEdit3, cxDBSpinEdit5, cxDBSpinEdit6, cxDBSpinEdit7, cxDBSpinEdit8};
    // Each call puts one control behind its predecessor, so the pairs must run from front to back:
    // 10 controls take 9 calls.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// Defined here, where DataMapper.h is included, because unique_ptr needs the complete TDataMapper
// to delete it.
TSettingsPage::~TSettingsPage() = default;

void TSettingsPage::SetDataSource(TDataSource* dataSource) {
    mapper_->SetDataSource(dataSource);
}

void TSettingsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaptions();
}

// Sizes come first, as the second pass positions each label by its new size. Only direct children
// are visited, so a label nested inside a control is left to that control.
void TSettingsPage::fitCaptions() {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLabel*>(child) || qobject_cast<QCheckBox*>(child))
            child->adjustSize();
    for (QLabel* caption : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        alignToBuddy(caption);
}
