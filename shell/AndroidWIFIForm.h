#pragma once
// Asks for a phone's IPv4 address and connects it over Wi-Fi under a progress
// dialog. After exec() returned 1, `device` holds the connected phone.
#include "android/AndroidDevice.h"
#include "gui/WinMovable.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class AndroidWIFIForm : public QDialog {
    Q_OBJECT
public:
    explicit AndroidWIFIForm(QWidget* parent);
    ~AndroidWIFIForm() override;

    AndroidDevice device;  // copied from the thread on success

public slots:
    void onBtnConnect();

private:
    WinMovable movable;
    QLabel* label_2;
    QLabel* label;
    QLineEdit* txtWifiSocket;
    QPushButton* btnConnect;
    QPushButton* btnClose;
    QLabel* lbTipsDownloadWifiConnection;
};
