/*
 * Builds the page that edits the settings record and keeps its captions beside their edits. Each
 * editor gets the page's one data mapper and a column name, so a single SetDataSource call binds
 * them together. The constructor makes the edits before their captions, since a caption takes its
 * place from the finished edit, and then uses the finished widgets for tips, names and tab order.
 * When the font changes later, changeEvent runs fitCaptions, which sizes and places the captions
 * again, on the page and in its two groups.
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
#include <QGroupBox>
#include <QLabel>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// A number edit's width at the design size; it grows to show its limits.
constexpr int NumberEditWidth = 57;

// The limits are looked up by the same column name the edit is bound to. The result is
// dereferenced without a check, so the column must have limits for the configuration table.
TDBSpinEdit* limitedEdit(TDataMapper& mapper, const char* column, QWidget* parent, int top,
                         int left = 16) {
    // The design width is given before the limits; placing the edit afterwards would put it back
    // to 57 pixels, whatever width the limits had led to.
    auto* edit = place(new TDBSpinEdit(mapper, column, parent), left, top, NumberEditWidth);
    edit->SetLimits(*LimitsOf(schema::ConfigTableName, column));
    return edit;
}

// The two groups below the limits share the page's width; their rows keep
// the page's spacing of 27.
constexpr int GroupTop = 344;
// Both groups and the 15 pixels between them reach from 16 to 16 + 390 + 15 + 390 = 811.
constexpr int GroupWidth = 390;
// Room for two rows: the second edit ends at 24 + 27 + 21 = 72, 12 pixels above the lower edge. A
// third row would end at 99 and needs a higher box.
constexpr int GroupHeight = 84;
constexpr int GroupRowTop = 24;
// Counted from the box's own corner, because the edits in a group are children of the box.
constexpr int GroupEditLeft = 10;
constexpr int RowSpacing = 27;

QGroupBox* group(const QString& title, QWidget* parent, int left) {
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(left, GroupTop, GroupWidth, GroupHeight);
    return box;
}

// The edit and its caption get the same tip, so it shows wherever of the two the pointer rests.
void setToolTips(const QString& tip, std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets)
        widget->setToolTip(tip);
}

} // namespace

TSettingsPage::TSettingsPage(QWidget* parent)
    : QWidget(parent), mapper_(std::make_unique<TDataMapper>()) {
    TDataMapper& m = *mapper_;
    // Without a width, place() sizes the check box to its caption; the text edits below pass one
    // and become 21 pixels high.
    cxDBCheckBox6 =
        place(new TDBCheckBox("Anderes OCR Programm verwenden", m, "UseExOCR", this), 16, 98);
    cxDBSpinEdit2 = limitedEdit(m, "WaitForNextRun", this, 14);
    cxDBSpinEdit3 = limitedEdit(m, "WaitFoNextFile", this, 41);
    cxDBTextEdit1 = place(new TDBTextEdit(m, "OcrAppName", this), 16, 123, 241);
    cxDBTextEdit2 = place(new TDBTextEdit(m, "OcrAppPath", this), 16, 150, 241);
    cxDBTextEdit3 = place(new TDBTextEdit(m, "OcrAppParam", this), 16, 199, 521);
    cxDBSpinEdit5 = limitedEdit(m, "PageTimeLimit", this, 234);
    cxDBSpinEdit6 = limitedEdit(m, "OcrTimeLimit", this, 261);
    cxDBSpinEdit7 = limitedEdit(m, "JobRetentionDays", this, 288);
    cxDBSpinEdit8 = limitedEdit(m, "MaxOcrJobs", this, 315);
    // 79 is 16 + 57 + 6: the edit's left, its design width and the gap. It is only the least
    // value: an edit grown to 70 pixels ends at 86 and moves its caption to 92.
    cxLabel5 = labelFor(cxDBSpinEdit2, "Zeit Interval bis zum nächsten Lauf (Sec)", this, 79);
    cxLabel6 =
        labelFor(cxDBSpinEdit3, "Wartezeit bis zur nächsten Dateiverarbeitung (Sec)", this, 79);
    cxLabel7 = labelFor(cxDBTextEdit1, "OCR Programm", this, 263);
    cxLabel8 = labelFor(cxDBTextEdit2, "OCR Programm Verzeichnis", this, 263);
    // This caption stands above its edit, not beside it, so it is made without a buddy and
    // alignToBuddy leaves it in place.
    cxLabel9 = label("OCR Programm Parameter: (Variablen {Source}, {Destination}, {Filename})",
                     this, 16, 177);
    // The runner's defaults, in its own terms: a time per document and one
    // more per page.
    const RunnerSettings defaults;
    // The limit for no pages is the part per document; the limit for one page less this base is
    // the part per page.
    const long ocrBase = OcrTimeLimitSeconds(defaults, 0);
    cxLabel10 = labelFor(
        cxDBSpinEdit5,
        QString("Zeitlimit für das Rendern einer Seite (Sec, 0 = %1)").arg(defaults.pageTimeLimit),
        this, 79);
    // Both figures are whole-number divisions by 60, so a default that is not a full number of
    // minutes would be shown rounded down: 90 seconds as 1.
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
    // Whether a configured OCR program gets the pages as they were scanned
    // stands beside the choice of that program.
    cxDBCheckBox7 = place(
        new TDBCheckBox("Seiten in Originalauflösung übergeben", m, "NativePages", this), 263, 98);
    cxDBCheckBox7->setToolTip("Das andere OCR Programm bekommt jede Seite in ihrer eigenen "
                              "Auflösung und Kodierung statt als TIFF mit 300 dpi.\nGlyphon64 "
                              "bekommt die Seiten immer so.");

    cxGroupBox1 = group("Verarbeitung", this, 16);
    cxDBSpinEdit9 = limitedEdit(m, "RenderTimeLimit", cxGroupBox1, GroupRowTop, GroupEditLeft);
    cxDBSpinEdit10 =
        limitedEdit(m, "RenderMemoryLimit", cxGroupBox1, GroupRowTop + RowSpacing, GroupEditLeft);
    cxGroupBox2 = group("Mehrere Rechner", this, 16 + GroupWidth + 15);
    cxDBSpinEdit11 =
        limitedEdit(m, "LeftoverQuietSeconds", cxGroupBox2, GroupRowTop, GroupEditLeft);
    cxDBSpinEdit12 =
        limitedEdit(m, "ReconnectSeconds", cxGroupBox2, GroupRowTop + RowSpacing, GroupEditLeft);
    // A caption stands beside its edit, as on the page itself.
    const int groupCaptionLeft = cxDBSpinEdit9->x() + NumberEditWidth + CaptionGap;
    // groupCaptionLeft is 10 + 57 + 6 = 73 and serves both groups, whose edits start at the same
    // left.
    cxLabel14 = labelFor(cxDBSpinEdit9, "Renderzeit je Dokument (Sec, 0 = automatisch)",
                         cxGroupBox1, groupCaptionLeft);
    cxLabel15 = labelFor(cxDBSpinEdit10, "Renderspeicher (MiB, 0 = automatisch)", cxGroupBox1,
                         groupCaptionLeft);
    cxLabel16 = labelFor(cxDBSpinEdit11, "Reste entfernen nach (Sec ohne Änderung)", cxGroupBox2,
                         groupCaptionLeft);
    cxLabel17 =
        labelFor(cxDBSpinEdit12, "Frist zum Wiederverbinden (Sec)", cxGroupBox2, groupCaptionLeft);
    // The figures in this tip and the next are plain text, not taken from `defaults`, and have to
    // be kept in step with the runner by hand. By this text a document of 10 pages gets 60 + 20 =
    // 80 seconds, unless ten times the page limit is less.
    setToolTips("Sekunden, die das Rendern eines ganzen Dokuments dauern darf; ein Dokument "
                "darüber gilt als unlesbar.\n0 = automatisch: 60 Sec und 2 Sec je Seite, höchstens "
                "das Zeitlimit für das Rendern einer Seite mal die Seitenzahl.",
                {cxDBSpinEdit9, cxLabel14});
    setToolTips("Speicher (MiB), den das Rendern eines Dokuments belegen darf; ein Dokument, das "
                "mehr braucht, gilt als unlesbar.\n0 = automatisch: 2048 MiB und 256 MiB je "
                "Prozessorkern.",
                {cxDBSpinEdit10, cxLabel15});
    setToolTips(QString("Wo mehrere Rechner dieselben Verzeichnisse bearbeiten: so lange muss eine "
                        "halbe Kopie oder eine Cache-Datei unverändert liegen, bevor sie als Rest "
                        "eines beendeten Runners gilt und entfernt wird.\nStandard: %1 Sec.")
                    .arg(defaults.leftoverQuietSeconds),
                {cxDBSpinEdit11, cxLabel16});
    // The tip quotes the caption of cxDBSpinEdit2, so a new wording there belongs here too. With
    // an interval of 60 and a value of 30 it describes a wait of 2 × 60 + 30 = 150 seconds.
    setToolTips(
        QString("Ein Runner, der die Verbindung zum Server verloren hat, gilt erst nach 2 × "
                "Zeit Interval bis zum nächsten Lauf + diesem Wert als ausgefallen; dann "
                "übernehmen die anderen seine Jobs.\nStandard: %1 Sec.")
            .arg(defaults.reconnectSeconds),
        {cxDBSpinEdit12, cxLabel17});

    // Takes the text from the labels, so it must follow the last of them. A new number edit needs
    // a pair here and a place in NumberEdits.
    for (auto [edit, caption] :
         {std::pair{cxDBSpinEdit2, cxLabel5}, std::pair{cxDBSpinEdit3, cxLabel6},
          std::pair{cxDBSpinEdit5, cxLabel10}, std::pair{cxDBSpinEdit6, cxLabel11},
          std::pair{cxDBSpinEdit7, cxLabel12}, std::pair{cxDBSpinEdit8, cxLabel13},
          std::pair{cxDBSpinEdit9, cxLabel14}, std::pair{cxDBSpinEdit10, cxLabel15},
          std::pair{cxDBSpinEdit11, cxLabel16}, std::pair{cxDBSpinEdit12, cxLabel17}})
        edit->SetCaption(caption->text());

    // The table copies the pointers, so it has to stand after the last widget is created.
    const std::pair<QWidget*, const char*> names[] = {{cxDBCheckBox6, "cxDBCheckBox6"},
                                                      {cxDBSpinEdit2, "cxDBSpinEdit2"},
                                                      {cxDBSpinEdit3, "cxDBSpinEdit3"},
                                                      {cxDBTextEdit1, "cxDBTextEdit1"},
                                                      {cxDBTextEdit2, "cxDBTextEdit2"},
                                                      {cxDBTextEdit3, "cxDBTextEdit3"},
                                                      {cxDBSpinEdit5, "cxDBSpinEdit5"},
                                                      {cxDBSpinEdit6, "cxDBSpinEdit6"},
                                                      {cxDBSpinEdit7, "cxDBSpinEdit7"},
                                                      {cxLabel5, "cxLabel5"},
                                                      {cxLabel6, "cxLabel6"},
                                                      {cxLabel7, "cxLabel7"},
                                                      {cxLabel8, "cxLabel8"},
                                                      {cxLabel9, "cxLabel9"},
                                                      {cxLabel10, "cxLabel10"},
                                                      {cxLabel11, "cxLabel11"},
                                                      {cxLabel12, "cxLabel12"},
                                                      {cxDBSpinEdit8, "cxDBSpinEdit8"},
                                                      {cxLabel13, "cxLabel13"},
                                                      {cxDBCheckBox7, "cxDBCheckBox7"},
                                                      {cxGroupBox1, "cxGroupBox1"},
                                                      {cxGroupBox2, "cxGroupBox2"},
                                                      {cxDBSpinEdit9, "cxDBSpinEdit9"},
                                                      {cxDBSpinEdit10, "cxDBSpinEdit10"},
                                                      {cxDBSpinEdit11, "cxDBSpinEdit11"},
                                                      {cxDBSpinEdit12, "cxDBSpinEdit12"},
                                                      {cxLabel14, "cxLabel14"},
                                                      {cxLabel15, "cxLabel15"},
                                                      {cxLabel16, "cxLabel16"},
                                                      {cxLabel17, "cxLabel17"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(name);

    // The new check box follows the one it sits beside; the groups come
    // last, left before right.
    QWidget* order[] = {cxDBCheckBox6,  cxDBCheckBox7,  cxDBSpinEdit2, cxDBSpinEdit3,
                        cxDBTextEdit1,  cxDBTextEdit2,  cxDBTextEdit3, cxDBSpinEdit5,
                        cxDBSpinEdit6,  cxDBSpinEdit7,  cxDBSpinEdit8, cxDBSpinEdit9,
                        cxDBSpinEdit10, cxDBSpinEdit11, cxDBSpinEdit12};
    // Links neighbours, 14 links for 15 editors. Without them the focus would follow the order of
    // creation, and cxDBCheckBox7 would come only after cxDBSpinEdit8.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// The order is that of the tab chain, with the text edits and check boxes left out. The page keeps
// ownership of the edits.
std::vector<TDBSpinEdit*> TSettingsPage::NumberEdits() const {
    return {cxDBSpinEdit2, cxDBSpinEdit3, cxDBSpinEdit5,  cxDBSpinEdit6,  cxDBSpinEdit7,
            cxDBSpinEdit8, cxDBSpinEdit9, cxDBSpinEdit10, cxDBSpinEdit11, cxDBSpinEdit12};
}

// Deleting the mapper needs its complete type, which DataMapper.h gives here. The mapper goes
// first; the child widgets are deleted afterwards by QWidget's destructor.
TSettingsPage::~TSettingsPage() = default;

// The constructor sets no source, so the editors are bound to no record before this call.
void TSettingsPage::SetDataSource(TDataSource* dataSource) {
    mapper_->SetDataSource(dataSource);
}

void TSettingsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitCaptions();
}

// Each area is searched for direct children only, because the groups are visited on their own; a
// recursive search from the page would handle their captions twice.
void TSettingsPage::fitCaptions() {
    // The groups keep their places; what they hold is fitted like the rest.
    for (QWidget* area : {static_cast<QWidget*>(this), static_cast<QWidget*>(cxGroupBox1),
                          static_cast<QWidget*>(cxGroupBox2)}) {
        // Relies on the group pointers being null until the boxes exist. Captions made after such
        // a font change need no second fitting, as labelFor measures with the font they then have.
        if (!area) // a font given while the page is being built
            continue;
        // adjustSize keeps the top left corner and changes only the size, so a larger font does
        // not cut the text off. The edits are not resized here.
        for (QWidget* child : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (qobject_cast<QLabel*>(child) || qobject_cast<QCheckBox*>(child))
                child->adjustSize();
        // The place is worked out from the design left each time, not from the present one, so a
        // caption pushed right by a wide edit comes back when the edit shrinks.
        for (QLabel* caption : area->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            alignToBuddy(caption);
    }
}
