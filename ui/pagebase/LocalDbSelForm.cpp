/*
 * Builds the database chooser with fixed geometry and fills its editable combo with the folders
 * under localDatabasesDir. On OK it checks the trimmed text with refusal, then creates the folder
 * if needed and accepts. refusedRun is the one pattern both helpers use: refusal rejects a name
 * with any match, and proposedNameFor strips every match.
 */
#include "LocalDbSelForm.h"

#include "core/FileUtils.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QRegularExpression& refusedRun() {
    // Matches runs of backslash, slash, colon, star, question mark, double quote, angle brackets,
    // pipe, the control characters 0x00 to 0x1F, and 0x7F. It is built once, on first use.
    static const QRegularExpression re(QStringLiteral("[\\\\/:\\*\\?\"<>|\\x00-\\x1F\\x7F]+"));
    return re;
}

}  // namespace

LocalDbSelForm::LocalDbSelForm(QWidget* parent, const QString& proposedName)
    : QDialog(parent), movable_(this) {
    setObjectName(QStringLiteral("LocalDbSelForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(appStyleSheet());
    setFixedSize(423, 156);
    setWindowTitle(tr("选择要备份到哪个数据库"));

    label = new QLabel(tr("选择或输入新的数据库名称:"), this);
    label->setGeometry(10, 20, 401, 16);
    cbLocalDbNames = new QComboBox(this);
    cbLocalDbNames->setGeometry(10, 40, 401, 22);
    cbLocalDbNames->setEditable(true);
    cbLocalDbNames->setToolTip(tr("选择现有的数据库会将短信息附加到里面,输入新的名字会创建新的本地数据库."));

    auto* layoutWidget = new QWidget(this);
    layoutWidget->setGeometry(100, 120, 211, 25);
    auto* row = new QHBoxLayout(layoutWidget);
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    btnOK = new QPushButton(tr("确定"), layoutWidget);
    btnClose = new QPushButton(tr("取消"), layoutWidget);
    row->addWidget(btnOK);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(btnClose);
    connect(btnOK, &QPushButton::pressed, this, &LocalDbSelForm::onBtnOkPress);
    connect(btnClose, &QPushButton::pressed, this, &QDialog::reject);

    // Hidden too: a name with a leading dot is hidden only on this platform.
    const QStringList names =
        localDatabasesDir().entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // The blank first item lets the list offer no choice. Together with setCurrentIndex(-1), the
    // edit starts empty unless proposedName fills it.
    cbLocalDbNames->addItem(QString());
    for (const QString& name : names)
        cbLocalDbNames->addItem(name);
    cbLocalDbNames->setCurrentIndex(-1);
    if (!proposedName.isEmpty())
        cbLocalDbNames->setEditText(proposedName);
}

QString LocalDbSelForm::refusal(const QString& name) {
    if (name.isEmpty())
        return tr("IDS_PLEASE_SELECT_DATABASE_OR_INPUT_NEW_NAME");
    // "." and ".." would name the databases folder itself or its parent.
    if (refusedRun().match(name).hasMatch() || name == QLatin1String(".") || name == QLatin1String(".."))
        return tr("IDS_INVALID_LOCALDB_NAME");
    return {};
}

QString LocalDbSelForm::proposedNameFor(const QString& displayName) {
    QString name = displayName;
    // Removes whole runs: "Phone/A:1" becomes "PhoneA1" and then "PhoneA1-backup".
    name.remove(refusedRun());
    return name + QStringLiteral("-backup");
}

void LocalDbSelForm::onBtnOkPress() {
    // Trimmed before refusal, which expects trimmed text, so " x " and "x" name the same folder.
    const QString name = cbLocalDbNames->currentText().trimmed();
    const QString refused = refusal(name);
    if (!refused.isEmpty()) {
        showWarningBox(refused);
        return;
    }
    // name is a single path segment here, because the separators and "." and ".." were refused.
    dbDir = QDir(localDatabasesDir().absoluteFilePath(name));
    if (!dbDir.exists())
        QDir().mkpath(dbDir.absolutePath());
    QDialog::accept();
}
