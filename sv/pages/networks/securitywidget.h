#pragma once

#include "document/network.h"

#include <QWidget>

class QGridLayout;
class QLineEdit;

// The "Security" group of a network profile: the authentication method, then the
// encryption and key types it admits, and the credential page that the combination
// needs. Keys and passwords are masked. Every field is read back, also those of the
// pages not shown.
class SecurityWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SecurityWidget(QWidget *parent = nullptr);

    SecurityData security() const;
    void setSecurity(const SecurityData &security);

signals:
    void authenticationMethodChanged(QString method);
    void encryptionTypeChanged(QString type);
    void typeChanged(QString type);
    void wepAsciiKeyEnableChanged(bool enabled);
    void pskAsciiSharedKeyEnableChanged(bool enabled);

private slots:
    void eapTlsRootCertificateBrowseButtonClicked();
    void eapTlsClientCertificateBrowseButtonClicked();
    void eapTlsPrivateKeyBrowseButtonClicked();
    void eapTtlsPeapMschapv2RootCertificateBrowseButtonClicked();

private:
    QWidget *createWepKeyPage();
    QWidget *createSharedKeyPage();
    QWidget *createEapTlsPage();
    QWidget *createEapTtlsPeapPage();
    QWidget *createLeapEapFastPage();
    struct KeyFieldNames
    {
        const char *ascii;
        const char *hex;
        const char *key;
    };
    // The ASCII and hexadecimal buttons in `row` and the key field below them.
    void addKeyFields(QGridLayout *grid, int row, const KeyFieldNames &names,
                      void (SecurityWidget::*asciiChanged)(bool));
    // Offers only PEM files, or every certificate format.
    void browseCertificate(const char *fieldName, bool pemOnly);

    template <typename T>
    T *child(const char *objectName) const
    {
        return findChild<T *>(QLatin1String(objectName));
    }
    QString text(const char *objectName) const;
    void setText(const char *objectName, const QString &text);
};
