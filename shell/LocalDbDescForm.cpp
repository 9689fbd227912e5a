#include "LocalDbDescForm.h"

#include "core/FileUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

}  // namespace

LocalDbDescForm::LocalDbDescForm(const QDir& dir, const std::array<qint64, 7>& counts, QWidget* parent)
    : AbsMainForm(parent) {
    setObjectName(QStringLiteral("LocalDbDescForm"));
    resize(688, 403);
    setWindowTitle(QStringLiteral("Form"));

    auto* verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->addItem(new QSpacerItem(20, 141, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* widget_2 = new QWidget(this);
    auto* horizontalLayout = new QHBoxLayout(widget_2);
    horizontalLayout->addItem(new QSpacerItem(250, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* widget = new QWidget(widget_2);
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* verticalLayout = new QVBoxLayout(widget);
    lbDbName = new QLabel(widget);
    lbDbName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont italic = lbDbName->font();
    italic.setItalic(true);
    lbDbName->setFont(italic);
    lbDbName->setStyleSheet(QStringLiteral("font-size:28px; font-style:italic; "));
    lbDbName->setAlignment(Qt::AlignCenter);
    lbDbName->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lbDbName->setTextFormat(Qt::PlainText);
    lbDbName->setText(dir.dirName());
    infoArea = new QWidget(widget);
    infoArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    infoArea->setStyleSheet(QString());
    verticalLayout->addWidget(lbDbName);
    verticalLayout->addWidget(infoArea);
    horizontalLayout->addWidget(widget);
    horizontalLayout->addItem(new QSpacerItem(250, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(widget_2);
    verticalLayout_2->addItem(new QSpacerItem(20, 140, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* grid = new QGridLayout(infoArea);
    grid->setSpacing(15);
    grid->setContentsMargins(10, 25, 10, 10);
    grid->setColumnMinimumWidth(1, 120);
    grid->setColumnMinimumWidth(3, 120);

    // (caption, index into counts) in grid order, row by row, left pair first.
    const struct {
        QString caption;
        int count;
    } cells[] = {
        {tr("<b style=\"font-style:italic;\">SMS:</b>"), 0},
        {tr("<b style=\"font-style:italic;\">Contacts:</b>"), 1},
        {tr("<b style=\"font-style:italic;\">Calendar:</b>"), 2},
        {tr("<b style=\"font-style:italic;\">Notes:</b>"), 3},
        {tr("<b style=\"font-style:italic;\">Call History:</b>"), 5},
        {tr("<b style=\"font-style:italic;\">Playlists:</b>"), 6},
        {tr("<b style=\"font-style:italic;\">Bookmarks:</b>"), 4},
    };
    int cell = 0;
    for (const auto& c : cells) {
        const int row = cell / 2, col = (cell % 2) * 2;
        QLabel* cap = caption(c.caption, infoArea);
        if (cell == 0)
            cap->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* value = new QLabel(QString::number(counts[c.count]), infoArea);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        countLabels[c.count] = value;
        grid->addWidget(cap, row, col);
        grid->addWidget(value, row, col + 1);
        ++cell;
    }
    grid->addWidget(caption(tr("<b style=\"font-style:italic;\">Path:</b>"), infoArea), 3, 2);
    const QString path = dir.absolutePath();
    lbPath = new QLabel(infoArea);
    lbPath->setTextFormat(Qt::RichText);
    lbPath->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(path.toHtmlEscaped(), dir.dirName().toHtmlEscaped()));
    lbPath->setToolTip(path);
    lbPath->setMaximumWidth(300);
    connect(lbPath, &QLabel::linkActivated, this, &LocalDbDescForm::openDbFolder);
    grid->addWidget(lbPath, 3, 3);
}

void LocalDbDescForm::openDbFolder(const QString& path) { openInExplorer(path); }
