#pragma once

#include <QSize>
#include <QString>

#include <vector>

namespace dorvane {

// The window sizes every picture is taken at: the window's default size
// first, a small laptop screen, where space is tightest, and a common
// larger screen.
inline const std::vector<QSize>& screenshotSizes() {
    static const std::vector<QSize> sizes{QSize(1286, 753), QSize(1024, 640), QSize(1600, 1000)};
    return sizes;
}

// "1286x753": the part of a picture's file name that tells its size.
inline QString sizeName(const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

}  // namespace dorvane
