#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace dorvane {

// One worksheet of an xlsx workbook: its name and its cells row by row.
// Rows may differ in length; a null QVariant is an empty cell.
struct XlsxSheet {
    QString name;
    std::vector<std::vector<QVariant>> rows;
};

}  // namespace dorvane
