#pragma once
// Binds editors to the fields of one data source, the way data-aware
// controls are bound: each editor shows its field of the current record;
// the user's first change asks the data source for edit mode (which starts
// a new record on an empty table); a typed value reaches its field when
// the editor is left, or when the form hands all typed values over
// (UpdateRecord) before it settles or saves the record.
//
// The mapper follows the table's signals: a move, reopen or save shows the
// current record afresh and drops typed values; a field changed by someone
// else (a folder pick, the blank-page default) is shown at once.
#include <QObject>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <vector>

class TBoundEditor;
class TDataSource;
class TField;

// An editor's value that its ValueProblem refuses; the message says why.
class ERefusedValue : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TDataMapper : public QObject {
    Q_OBJECT

  public:
    explicit TDataMapper(QObject* parent = nullptr);
    ~TDataMapper() override;

    // `fieldName` is a column of the data source's table.
    void Bind(TBoundEditor& editor, const QString& fieldName);
    // Resolves the fields on `dataSource` and shows its current record;
    // with `follow`, keeps the editors in step with the table's signals
    // (false for drawn copies, which show a row on request). nullptr
    // unbinds: the editors show nothing.
    void SetDataSource(TDataSource* dataSource, bool follow = true);
    TDataSource* DataSource() const { return dataSource_; }
    TField* FieldOf(const TBoundEditor& editor) const;
    // The fields that the editors show (those resolved on the data source).
    std::vector<TField*> BoundFields() const;

    // The user starts changing `editor`: puts the record into edit mode.
    // False when the data source refuses (the editor then shows its field
    // again). Throws what the data set throws.
    bool BeginChange(TBoundEditor& editor);
    // Hands the editor's value to its field when the user changed it.
    // Throws ERefusedValue when the editor refuses the value, and what the
    // field throws; the typed value stays either way.
    void Commit(TBoundEditor& editor);
    // Commit for every editor with a value not yet in its field.
    void UpdateRecord();
    bool HasTypedValue(const TBoundEditor& editor) const;
    // Shows the editor's field again, dropping what the user entered.
    void Revert(TBoundEditor& editor);

    // Shows the current record again, dropping typed values.
    void Reload();
    // Shows the values of `row` of the table (for a drawn copy of a panel).
    void ShowRow(int row);

  signals:
    // The user has started a change through one of the editors.
    void editingStarted();

  private:
    struct Binding {
        TBoundEditor* editor;
        QString fieldName;
        TField* field = nullptr;
        bool typed = false; // the user's value is not yet in the field
        QVariant shown;     // the field value last shown
    };
    Binding& bindingOf(const TBoundEditor& editor);
    const Binding& bindingOf(const TBoundEditor& editor) const;
    void show(Binding& binding, const QVariant& value);
    void onDataSetChanged();
    void onRecordChanged();

    std::vector<Binding> bindings_;
    TDataSource* dataSource_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
    // The editor whose change is asking for edit mode: a new record started
    // meanwhile must not wipe what the user is entering.
    const TBoundEditor* changing_ = nullptr;
};
