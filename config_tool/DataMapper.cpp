/*
 * Keeps one Binding per editor, whose typed flag tells which side holds the newer value. While it
 * is false, field values flow to the editor through show; BeginChange sets it once the data source
 * grants edit mode, and Commit then carries the editor's value to the field. Bind and
 * SetDataSource may come in either order, since both resolve fields.
 */
#include "DataMapper.h"

#include "BoundEditor.h"

#include "shared/data/DataSource.h"
#include "shared/data/Field.h"
#include "shared/data/Table.h"

#include <stdexcept>

TDataMapper::TDataMapper(QObject* parent) : QObject(parent) {}

TDataMapper::~TDataMapper() {
    for (auto& connection : connections_)
        disconnect(connection);
}

void TDataMapper::Bind(TBoundEditor& editor, const QString& fieldName) {
    bindings_.push_back(Binding{&editor, fieldName, nullptr, false, QVariant()});
    // The reference points into a vector, so it holds only until the next Bind.
    Binding& binding = bindings_.back();
    if (dataSource_)
        binding.field = dataSource_->DataSet().FindField(fieldName);
    editor.FieldBound(binding.field);
    show(binding,
         binding.field && dataSource_->DataSet().Active() ? binding.field->Value() : QVariant());
}

void TDataMapper::SetDataSource(TDataSource* dataSource, bool follow) {
    // Without this the former table would go on driving the editors.
    for (auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    dataSource_ = dataSource;
    for (auto& binding : bindings_) {
        binding.field = dataSource ? dataSource->DataSet().FindField(binding.fieldName) : nullptr;
        if (dataSource && !binding.field)
            throw std::logic_error("no field " + binding.fieldName.toStdString());
        binding.editor->FieldBound(binding.field);
    }
    if (dataSource && follow) {
        TTable* table = &dataSource->DataSet();
        connections_.push_back(
            connect(table, &TTable::dataSetChanged, this, &TDataMapper::onDataSetChanged));
        connections_.push_back(
            connect(table, &TTable::recordChanged, this, &TDataMapper::onRecordChanged));
    }
    Reload();
}

TField* TDataMapper::FieldOf(const TBoundEditor& editor) const {
    return bindingOf(editor).field;
}

std::vector<TField*> TDataMapper::BoundFields() const {
    std::vector<TField*> fields;
    for (const auto& binding : bindings_)
        if (binding.field)
            fields.push_back(binding.field);
    return fields;
}

TDataMapper::Binding& TDataMapper::bindingOf(const TBoundEditor& editor) {
    for (auto& binding : bindings_)
        if (binding.editor == &editor)
            return binding;
    throw std::logic_error("editor not bound");
}

const TDataMapper::Binding& TDataMapper::bindingOf(const TBoundEditor& editor) const {
    return const_cast<TDataMapper*>(this)->bindingOf(editor);
}

void TDataMapper::show(Binding& binding, const QVariant& value) {
    // Showing a value ends a pending entry: with typed cleared, a later Commit does nothing for
    // this editor.
    binding.typed = false;
    binding.shown = value;
    binding.editor->ShowValue(value);
}

bool TDataMapper::BeginChange(TBoundEditor& editor) {
    Binding& binding = bindingOf(editor);
    // Only the first keystroke asks for edit mode; later ones end here, without a second signal.
    if (binding.typed)
        return true;
    bool editing = false;
    if (dataSource_ && binding.field) {
        // The previous value is restored on success and on error, so a nested call leaves the
        // outer one's mark in place.
        const TBoundEditor* before = changing_;
        changing_ = &editor;
        try {
            editing = dataSource_->Edit();
        } catch (...) {
            changing_ = before;
            Revert(editor);
            throw;
        }
        changing_ = before;
    }
    // A mapper without a data source, or an editor without a field, counts as refused too.
    if (!editing) {
        Revert(editor);
        return false;
    }
    binding.typed = true;
    emit editingStarted();
    return true;
}

void TDataMapper::Commit(TBoundEditor& editor) {
    Binding& binding = bindingOf(editor);
    if (!binding.typed || !binding.field)
        return;
    QVariant value = editor.EditValue();
    if (const QString problem = editor.ValueProblem(value); !problem.isEmpty())
        throw ERefusedValue(problem.toStdString());
    // Set before SetValue, so that a recordChanged raised by it finds the value already shown and
    // leaves the editor alone. The typed flag falls only afterwards: if SetValue throws, the entry
    // is still pending.
    binding.shown = value;
    binding.field->SetValue(value);
    binding.typed = false;
    // The field may have cut the value (a text longer than the column).
    show(binding, binding.field->Value());
}

// The first error ends the loop: editors before it are committed, those after it keep their typed
// values.
void TDataMapper::UpdateRecord() {
    for (auto& binding : bindings_)
        if (binding.typed)
            Commit(*binding.editor);
}

bool TDataMapper::HasTypedValue(const TBoundEditor& editor) const {
    return bindingOf(editor).typed;
}

void TDataMapper::Revert(TBoundEditor& editor) {
    Binding& binding = bindingOf(editor);
    bool active = dataSource_ && dataSource_->DataSet().Active();
    show(binding, active && binding.field ? binding.field->Value() : QVariant());
}

void TDataMapper::Reload() {
    bool active = dataSource_ && dataSource_->DataSet().Active();
    for (auto& binding : bindings_)
        if (binding.editor != changing_)
            show(binding, active && binding.field ? binding.field->Value() : QVariant());
}

void TDataMapper::ShowRow(int row) {
    bool active = dataSource_ && dataSource_->DataSet().Active();
    for (auto& binding : bindings_)
        show(binding, active && binding.field ? binding.field->ValueAt(row) : QVariant());
}

void TDataMapper::onDataSetChanged() {
    Reload();
}

void TDataMapper::onRecordChanged() {
    for (auto& binding : bindings_) {
        if (binding.editor == changing_ || !binding.field)
            continue;
        QVariant value = binding.field->Value();
        // Comparing with the value last shown, not with the editor's text, protects a pending
        // entry. With 5 shown and 7 typed, a change to another field leaves the 7; if this field
        // itself becomes 9, the 9 replaces it.
        if (value != binding.shown)
            show(binding, value);
    }
}
