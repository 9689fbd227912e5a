#include "DeviceInfoGrid.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace deviceinfo {

Parts build(QWidget* page, const QString& name, const QString& logoHtml,
            const std::array<std::pair<QString, QString>, 5>& cells, const QString& cacheCaption,
            const QString& cacheDir, int topSpacer, int bottomSpacer) {
    Parts parts;
    page->resize(480, 640);
    auto* vertical = new QVBoxLayout(page);
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->addItem(new QSpacerItem(20, topSpacer, QSizePolicy::Minimum, QSizePolicy::Expanding));

    parts.lbDeviceName = new QLabel(page);
    parts.lbDeviceName->setObjectName(QStringLiteral("lbDeviceName"));
    QFont italic = parts.lbDeviceName->font();
    italic.setItalic(true);
    parts.lbDeviceName->setFont(italic);
    parts.lbDeviceName->setStyleSheet(QStringLiteral("font-size:28px; font-style:italic; "));
    parts.lbDeviceName->setAlignment(Qt::AlignCenter);
    parts.lbDeviceName->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    parts.lbDeviceName->setTextFormat(Qt::PlainText);  // a device name is the device's, not markup
    parts.lbDeviceName->setText(name);
    vertical->addWidget(parts.lbDeviceName);

    auto* row = new QWidget(page);
    auto* horizontal = new QHBoxLayout(row);
    horizontal->setContentsMargins(horizontal->contentsMargins().left(), 30, horizontal->contentsMargins().right(),
                                   horizontal->contentsMargins().bottom());
    horizontal->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    parts.lbLogo = new QLabel(row);
    parts.lbLogo->setObjectName(QStringLiteral("lbLogo"));
    parts.lbLogo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    parts.lbLogo->setTextFormat(Qt::RichText);
    parts.lbLogo->setText(logoHtml);
    horizontal->addWidget(parts.lbLogo);
    parts.infoArea = new QWidget(row);
    parts.infoArea->setObjectName(QStringLiteral("infoArea"));
    parts.infoArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    parts.infoArea->setStyleSheet(QString());
    horizontal->addWidget(parts.infoArea);
    horizontal->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addWidget(row);
    vertical->addItem(new QSpacerItem(20, bottomSpacer, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* grid = new QGridLayout(parts.infoArea);
    grid->setSpacing(10);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(1, 120);
    grid->setColumnMinimumWidth(3, 120);
    const auto addCaption = [&](const QString& text, int r, int c) {
        auto* l = new QLabel(text, parts.infoArea);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, r, c);
    };
    for (int i = 0; i < 5; ++i) {
        const int r = i / 2, c = (i % 2) * 2;
        addCaption(cells[i].first, r, c);
        auto* value = new QLabel(parts.infoArea);
        value->setTextFormat(Qt::PlainText);
        value->setText(cells[i].second);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, r, c + 1);
        parts.values[i] = value;
    }
    addCaption(cacheCaption, 2, 2);
    auto* link = new QLabel(parts.infoArea);
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                      .arg(cacheDir.toHtmlEscaped(), QDir(cacheDir).dirName().toHtmlEscaped()));
    link->setToolTip(cacheDir);
    link->setMaximumWidth(250);
    grid->addWidget(link, 2, 3);
    parts.values[5] = link;
    return parts;
}

}  // namespace deviceinfo
