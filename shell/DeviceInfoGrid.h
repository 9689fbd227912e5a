#pragma once
// The shared layout of the device information pages: the device's name in
// large italic text, a picture of the device kind, and a grid of facts whose
// last cell links to the device's cache folder.
#include <QString>

#include <array>
#include <utility>

class QLabel;
class QWidget;

namespace deviceinfo {

struct Parts {
    QLabel* lbDeviceName = nullptr;
    QLabel* lbLogo = nullptr;
    QWidget* infoArea = nullptr;
    // The value labels in grid order (row by row, left before right); the
    // last is the cache folder link.
    std::array<QLabel*, 6> values{};
};

// Builds the page on page. cells: five (caption, value) pairs, then the
// caption of the cache folder link; cacheDir: the folder's absolute path.
// topSpacer and bottomSpacer: the design heights of the spacers.
Parts build(QWidget* page, const QString& name, const QString& logoHtml,
            const std::array<std::pair<QString, QString>, 5>& cells, const QString& cacheCaption,
            const QString& cacheDir, int topSpacer, int bottomSpacer);

}  // namespace deviceinfo
