#include "AndroidWIFIForm.h"

#include "android/workers/AndroidConnectWithWiFiThread.h"

#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/RunWorker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

AndroidWIFIForm::AndroidWIFIForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), movable(this) {
    setObjectName(QStringLiteral("AndroidWIFIForm"));
    setWindowTitle(tr("通过WiFi连接安卓手机"));
    setFixedSize(404, 226);

    label_2 = new QLabel(tr("通过WiFi连接安卓手机"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setGeometry(20, 10, 271, 16);

    label = new QLabel(tr("在安卓手机上运行Quillobarte Data Sync，点击连接按钮获取WiFi连接信息，然后将该信息输入到下面的文本框中。"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(40, 40, 341, 61);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);

    txtWifiSocket = new QLineEdit(this);
    txtWifiSocket->setObjectName(QStringLiteral("txtWifiSocket"));
    txtWifiSocket->setGeometry(40, 110, 331, 20);

    btnConnect = new QPushButton(tr("连接"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setGeometry(100, 140, 75, 23);

    btnClose = new QPushButton(tr("取消"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(230, 140, 75, 23);

    lbTipsDownloadWifiConnection = new QLabel(
        tr("如果您还没有在安卓手机上安装Quillobarte Data Sync，请在安卓手机上打开电子市场（Google Play）搜索Quillobarte Data Sync下载并安装。"),
        this);
    lbTipsDownloadWifiConnection->setObjectName(QStringLiteral("lbTipsDownloadWifiConnection"));
    lbTipsDownloadWifiConnection->setGeometry(0, 190, 401, 31);
    lbTipsDownloadWifiConnection->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbTipsDownloadWifiConnection->setWordWrap(true);
    lbTipsDownloadWifiConnection->setOpenExternalLinks(true);

    setStyleSheet(appStyleSheet() +
                  QStringLiteral(" #lbTipsDownloadWifiConnection { font-size:9px; color:#767B7C; margin:0 10px;}"));
    // With wider fonts than the design's the tip wraps into more lines: it
    // grows upward, keeping its bottom edge, into the free band under the buttons.
    lbTipsDownloadWifiConnection->ensurePolished();
    const QRect tip = lbTipsDownloadWifiConnection->geometry();
    const int tipHeight = std::clamp(lbTipsDownloadWifiConnection->heightForWidth(tip.width()), tip.height(),
                                     tip.bottom() - btnConnect->geometry().bottom() - 4);
    lbTipsDownloadWifiConnection->setGeometry(tip.x(), tip.bottom() + 1 - tipHeight, tip.width(), tipHeight);
    connect(btnConnect, &QPushButton::pressed, this, &AndroidWIFIForm::onBtnConnect);
    connect(btnClose, &QPushButton::pressed, this, &QDialog::reject);
}

AndroidWIFIForm::~AndroidWIFIForm() = default;

void AndroidWIFIForm::onBtnConnect() {
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})$"));
    const QRegularExpressionMatch m = dotted.match(txtWifiSocket->text().trimmed());
    if (!m.hasMatch()) {
        showWarningBox(tr("IDS_WIFI_SOCK_WRONG_FOR_EXAMPLE"));
        return;
    }
    ProgressForm progress(tr("IDS_CONNECTING_ANDROID_DEVICE"), this);
    AndroidConnectWithWiFiThread thread(m.captured(1), &progress, this);
    if (runWorker(progress, thread)) {
        device = thread.device;
        accept();
    }
}
