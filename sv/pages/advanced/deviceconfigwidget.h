#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QWebView;

// The "Device Configuration" page: the engineer types the test device's address and
// presses Enter; one HTTP request probes the device and, when it answers, its own web
// pages are shown here. Until then a built-in page tells how to connect the device,
// and after a failed probe that it was not found. Links to the device's "current"
// pages open in the desktop's browser.
class DeviceConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceConfigWidget(QWidget *parent = nullptr);

    // The built-in page for a device host (empty: none typed yet).
    static QString instructionsPage(const QString &host, bool notFound);
    // How long the probe may wait for the device before it counts as not found.
    void setProbeTimeLimit(int milliseconds) { m_probeTimeLimit = milliseconds; }
    int probeTimeLimit() const { return m_probeTimeLimit; }

private slots:
    void onUrlChanged();
    void onLinkClicked(const QUrl &url);
    void onNetworkReply(QNetworkReply *reply);

private:
    void showInstructions(const QString &host, bool notFound);

    QLineEdit *m_address;
    QWebView *m_view;
    QNetworkAccessManager *m_network;
    // The probe whose answer is awaited; answers to earlier ones are dropped.
    QPointer<QNetworkReply> m_probe;
    QString m_probeHost;
    int m_probeTimeLimit = 10000;
};
