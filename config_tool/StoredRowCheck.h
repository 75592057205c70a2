#pragma once
// Two windows may have one task open at a time (on one machine, or on
// several with a shared server), and ScandorSetup may change it from a
// shell. A table writes its record without looking at what is stored, so
// before the window lets a change be stored it asks this check whether the
// stored row still holds what the window read when the change began.
//
// The row is remembered as the table enters edit state, and read again
// through a table object of the check's own on the same connection, so
// that the window's records, positions and pending change stay as they are.
//
// Not thread-safe: used on the window's thread, like the table.
#include "shared/data/Table.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <vector>

class TField;

enum class StoredRow {
    Unchanged, // as read: storing the change loses nothing
    Changed,   // a compared field was stored elsewhere meanwhile
    Deleted,   // the row is gone
};

enum class StoredRowKind {
    SameRow,        // the row read is the one compared (a task)
    FirstRowCounts, // the table's first row is the one that counts (config)
};

class TStoredRowCheck : public QObject {
    Q_OBJECT

  public:
    // `connectionName` is the connection the table reads from. With
    // FirstRowCounts a row gone from its place (written anew elsewhere) is
    // compared as the first row of the table; only no row is Deleted.
    TStoredRowCheck(TTable& table, QString connectionName, QObject* parent = nullptr,
                    StoredRowKind kind = StoredRowKind::SameRow);

    // True when the table holds a changed record that was read from the
    // database (an edit, not a new record): settling it would store it.
    bool Pending() const;
    // The stored row against the row as read, field by field over `fields`
    // (fields of the table). Unchanged when nothing is pending. Throws
    // EDataSetError when the table cannot be read.
    StoredRow Compare(const std::vector<TField*>& fields) const;

  private:
    void onStateChanged();

    TTable& table_;
    QString connectionName_;
    StoredRowKind kind_;
    bool remembered_ = false;
    TTable::Bookmark bookmark_ = 0;
    std::vector<QVariant> read_; // by field index
};
