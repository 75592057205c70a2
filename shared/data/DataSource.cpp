/*
 * Moves a browsing table into edit state if AutoEdit allows; a closed table is refused.
 */
#include "shared/data/DataSource.h"

#include "shared/data/Table.h"

bool TDataSource::Edit() {
    if (!dataSet_.Active())
        return false;
    if (dataSet_.State() == DataSetState::Browse && AutoEdit)
        dataSet_.Edit();
    return dataSet_.State() == DataSetState::Edit || dataSet_.State() == DataSetState::Insert;
}
