#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

class BoundedNetworkAccess;
class QLineEdit;
class QNetworkReply;
class QTimer;
class QWebView;

// The "Device Configuration" page: the engineer types the test device's address and
// presses Enter; one HTTP request probes the device and, when it answers, its own web
// pages are shown here. Until then a built-in page tells how to connect the device,
// and after a failed probe that it was not found. Links to the device's "current"
// pages open in the desktop's browser. Whatever comes from the address is bounded: the
// probe has one time limit as a whole, each answer (probe or page) a byte limit and one
// for its header, and a page load as a whole (the page, its frames and all they fetch)
// a byte limit too.
class DeviceConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceConfigWidget(QWidget *parent = nullptr);

    // The built-in page for a device host (empty: none typed yet).
    static QString instructionsPage(const QString &host, bool notFound);
    // How long the whole probe may take before the device counts as not found.
    void setProbeTimeLimit(int milliseconds);
    int probeTimeLimit() const;
    // How many bytes one answer of the device (the probe or a page) may bring.
    void setAnswerByteLimit(qint64 bytes);
    qint64 answerByteLimit() const;
    // How many bytes a page load may bring, all its answers together.
    void setLoadByteLimit(qint64 bytes);
    qint64 loadByteLimit() const;

    static constexpr int defaultProbeTimeLimit = 10000;
    static constexpr qint64 defaultAnswerByteLimit = 16 * 1024 * 1024;
    // Far above any real header (servers refuse to take one of more than tens of KiB).
    static constexpr qint64 headerByteLimit = 256 * 1024;
    static constexpr qint64 defaultLoadByteLimit = 32 * 1024 * 1024;

private slots:
    void onUrlChanged();
    void onLinkClicked(const QUrl &url);
    void onNetworkReply(QNetworkReply *reply);
    void onLoadLimitReached();

private:
    void showInstructions(const QString &host, bool notFound);

    QLineEdit *m_address;
    QWebView *m_view;
    BoundedNetworkAccess *m_network;
    // The probe whose answer is awaited; answers to earlier ones are dropped.
    QPointer<QNetworkReply> m_probe;
    QTimer *m_probeTimer;
    QString m_probeHost;
};
