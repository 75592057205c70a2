/*
 * Writes a user's tick to the bound field at once, and shows the field again when that does not
 * succeed.
 */
#include "DBCheckBox.h"

#include "DataMapper.h"
#include "HandleException.h"

TDBCheckBox::TDBCheckBox(const QString& caption, TDataMapper& mapper, const QString& fieldName,
                         QWidget* parent)
    : QCheckBox(caption, parent), mapper_(mapper) {
    mapper_.Bind(*this, fieldName);
    connect(this, &QCheckBox::clicked, this, &TDBCheckBox::onClicked);
}

void TDBCheckBox::ShowValue(const QVariant& value) {
    QSignalBlocker block(this);
    setChecked(!value.isNull() && value.toBool());
}

void TDBCheckBox::onClicked() {
    // Stays false when edit mode is refused or either call throws; the box has already toggled by
    // then, so Revert undoes it.
    bool changed = false;
    Guarded([&] {
        if (mapper_.BeginChange(*this)) {
            mapper_.Commit(*this);
            changed = true;
        }
    });
    if (changed)
        emit Click();
    else
        mapper_.Revert(*this);
}
