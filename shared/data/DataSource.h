#pragma once
// Links bound controls to a table: a control that changes a field asks
// the data source for edit state first.
class TTable;

class TDataSource {
  public:
    explicit TDataSource(TTable& dataSet) : dataSet_(dataSet) {}
    TTable& DataSet() const { return dataSet_; }
    bool AutoEdit = true;
    // Puts the table into edit state when AutoEdit is on (starts a new
    // record on an empty table). False when the table cannot take a change.
    bool Edit();

  private:
    TTable& dataSet_;
};
